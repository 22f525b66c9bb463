#include "ui/SettingsControls.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "files/FileCommon.h"
#include "files/HwInfoFile.h"
#include "files/PanelSettings.h"
#include "files/ParameterFile.h"
#include "ini/TextLimits.h"
#include "platform/WindowPlacement.h"
#include "ui/ConnectionControls.h"
#include "ui/Controls.h"
#include "ui/Language.h"
#include "ui/TrafficMonitor.h"

namespace qv {

namespace {

// What the settings file's readers take of a text: the buffers they read into hold one byte
// less than their size.
constexpr std::size_t kTextBufferSize = 1024;

// Cut to what a buffer of bufferSize bytes holds, never inside a UTF-8 sequence.
std::string cut(const std::string& text, std::size_t bufferSize) {
    return Utf8Prefix(text, bufferSize - 1);
}

// A remembered place may be on a screen that is gone, or be anything at all: it is fitted to
// the screens there are now, never smaller than the panel file lays the panel out (at
// start-up the panel still has the panel file's size).
void applyGeometry(PanelContext& ctx, const PanelGeometry& g) {
    const int panel = ctx.panel.mainPanel;
    if (g.zoomed) {
        ctx.ui.setPanelZoomed(panel, true);
        return;
    }
    const PanelState* state = ctx.ui.panel(panel);
    if (state == nullptr) {
        return;
    }
    const WindowSize nominal{state->rect.width, state->rect.height};
    const WindowGeometry placed = PlaceWindow(WindowGeometry{g.left, g.top, g.width, g.height},
                                              nominal, ctx.ui.screenAreas());
    // Where the window system places windows itself, a remembered place means nothing.
    if (ctx.ui.windowPositionsSettable()) {
        ctx.ui.setPanelPos(panel, placed.top, placed.left);
    }
    ctx.ui.setPanelSize(panel, placed.height, placed.width);
}

WindowGeometry placeTrafficWindow(const PanelContext& ctx, const WindowPlace& w) {
    return PlaceWindow(WindowGeometry{w.left, w.top, w.width, w.height}, kTrafficWindowMinimumSize,
                       ctx.ui.screenAreas());
}

// Where the window system places windows itself, the program never learns where they are: the
// places in the file stay as they were (or the defaults, for a file without them); the sizes
// are stored.
void keepStoredPlaces(const std::string& path, PanelSettingsRecord& record) {
    PanelSettingsRecord stored;
    const bool read = ReadPanelSettings(path, stored);
    if (record.geometry) {
        const PanelGeometry before = read && stored.geometry ? *stored.geometry : PanelGeometry{};
        record.geometry->left = before.left;
        record.geometry->top = before.top;
    }
    if (record.trafficWindow) {
        const WindowPlace before =
            read && stored.trafficWindow ? *stored.trafficWindow : WindowPlace{};
        record.trafficWindow->left = before.left;
        record.trafficWindow->top = before.top;
    }
}

}  // namespace

void LoadPanelSettings(PanelContext& ctx) {
    AppState& app = ctx.app;
    PanelSettingsRecord record;
    const bool read = ReadPanelSettings(app.settingsFilePath, record);
    app.parameterFilePath = JoinPath(app.projectDir, kParameterFileName);
    app.hwInfoFilePath = JoinPath(app.projectDir, kHwInfoFileName);
    app.language = LANGUAGE_ENGLISH;
    if (read) {
        app.language = record.language;
        if (record.geometry) {
            applyGeometry(ctx, *record.geometry);
        }
        app.parameterFilePath = record.parameterFilePath.value_or(app.projectDir);
        app.hwInfoFilePath = record.hwInfoFilePath.value_or(app.projectDir);
        if (record.trafficWindow && ctx.trafficMonitor != nullptr) {
            ctx.trafficMonitor->restoreGeometry(placeTrafficWindow(ctx, *record.trafficWindow));
        }
        int position = 0;
        for (const std::string& address : record.addresses) {
            ctx.ui.insertComboItem(ctx.panel.connectionPage, CONNP_STRING_IP_ADRESS, position++,
                                   address);
        }
    }

    setValue(ctx, CONNP_EDIT_LANGUAGE, app.language);
    // The panel file's texts are the English ones. Any other value ends up as whatever the
    // control took, so the program's texts and the control never disagree.
    if (app.language != LANGUAGE_ENGLISH) {
        InitLanguage(ctx);
    }
    setText(ctx, CONNP_STRING_ID, record.panelId);
    app.reconnectSameSensor = record.reconnectSameSensor;
    setValue(ctx, CONNP_TGBTN_RECONNECT, app.reconnectSameSensor ? 1 : 0);
}

void GetConnectionSettingsFromFile(PanelContext& ctx) {
    PanelSettingsRecord record;
    ReadPanelSettings(ctx.app.settingsFilePath, record);
    LinkSettings& link = ctx.linkSettings;
    link.protocol = record.link.protocol;
    link.comPort = record.link.comPort;
    link.baudIndex = record.link.baudIndex;
    link.serverName = record.link.serverName;
    link.portText = record.link.portText;

    setValue(ctx, CONNP_EDIT_COM_PROTOCOL, link.protocol);
    setValue(ctx, CONNP_EDIT_COM_PORT, link.comPort);
    setValue(ctx, CONNP_EDIT_BAUDRATE, link.baudIndex);
    setText(ctx, CONNP_STRING_IP_ADRESS, link.serverName);
    setText(ctx, CONNP_STRING_PORT_NUMBER, link.portText);
}

int StorePanelSettings(PanelContext& ctx) {
    const AppState& app = ctx.app;
    PanelSettingsRecord record;
    record.panelId = cut(getText(ctx, CONNP_STRING_ID), kTextBufferSize);
    record.language = static_cast<std::int32_t>(getValue(ctx, CONNP_EDIT_LANGUAGE));

    if (const PanelState* panel = ctx.ui.panel(ctx.panel.mainPanel)) {
        record.geometry = PanelGeometry{panel->zoomed, panel->rect.left, panel->rect.top,
                                        panel->rect.width, panel->rect.height};
    }
    record.parameterFilePath = app.parameterFilePath;
    record.hwInfoFilePath = app.hwInfoFilePath;

    const int page = ctx.panel.connectionPage;
    const int count =
        std::clamp(ctx.ui.comboItemCount(page, CONNP_STRING_IP_ADRESS), 0, kAddressHistorySize);
    for (int i = 0; i < count; ++i) {
        record.addresses.push_back(
            cut(ctx.ui.comboItem(page, CONNP_STRING_IP_ADRESS, i), kTextBufferSize));
    }

    // What the controls show is stored and becomes the link settings, except while an exchange
    // runs (the window's close stays usable then): that exchange keeps the link it started on.
    record.link = ReadLinkSettings(ctx);
    record.reconnectSameSensor = getValue(ctx, CONNP_TGBTN_RECONNECT) != 0;
    if (ctx.trafficMonitor != nullptr) {
        if (const auto g = ctx.trafficMonitor->geometry()) {
            record.trafficWindow = WindowPlace{g->left, g->top, g->width, g->height};
        }
    }
    if (!ctx.ui.windowPositionsSettable()) {
        keepStoredPlaces(app.settingsFilePath, record);
    }
    if (!ctx.app.operationRunning) {
        ctx.linkSettings = record.link;
    }
    return WritePanelSettings(app.settingsFilePath, record);
}

void StorePanelSettingsReporting(PanelContext& ctx) {
    const int written = StorePanelSettings(ctx);
    if (written != 0) {
        ctx.popups.messagePopup(
            ctx.text(kPopupTitle),
            WriteFailureText(ctx.app.language, ctx.app.settingsFilePath, written));
    }
}

}  // namespace qv
