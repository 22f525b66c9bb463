#include "files/PanelSettings.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/Controls.h"
#include "files/FileCommon.h"
#include "files/HwInfoFile.h"
#include "files/ParameterFile.h"
#include "ini/IniDocument.h"
#include "protocol/WireContract.h"
#include "ui/pages/ConnectionPage.h"
#include "ui/pages/Language.h"

namespace qv {

namespace {

constexpr const char* kPositionSection = "PANEL POSITION";
constexpr const char* kDirectoriesSection = "DIRECTORIES";
constexpr const char* kAddressesSection = "IP ADDRESSES";
constexpr const char* kLinkSection = "COMMUNICATION SETTINGS";

constexpr const char* kFullscreenTag = "MAINPANEL FULLSCREEN";
constexpr const char* kParameterFileTag = "PARAMETER FILE";
constexpr const char* kHwInfoFileTag = "HARDWARE INI FILE";
constexpr const char* kListItemsTag = "LIST ITEMS";
constexpr const char* kAddressTagPrefix = "IP ADDR ";
constexpr const char* kProtocolTag = "COMPROTOCOL";
constexpr const char* kComPortTag = "COMPORT";
constexpr const char* kBaudRateTag = "BAUDRATE";
constexpr const char* kServerNameTag = "IP ADRESS";
constexpr const char* kPortNumberTag = "PORT NUMBER";

// The sizes of the buffers the values are read into; a value is cut to one less.
constexpr std::size_t kTextBufferSize = 1024;
constexpr std::size_t kIdBufferSize = 100;
constexpr std::size_t kPathBufferSize = 260;
constexpr std::size_t kServerNameBufferSize = 256;
constexpr std::size_t kPortTextBufferSize = 32;

// The main panel's zoom state as stored: 2 maximised, 0 otherwise.
constexpr std::int32_t kZoomMaximised = 2;

struct GeometryItem {
    const char* tag;
    std::int32_t defaultValue;
};
constexpr GeometryItem kLeft{"MAINPANEL LEFT", 10};
constexpr GeometryItem kTop{"MAINPANEL TOP", 40};
constexpr GeometryItem kWidth{"MAINPANEL WIDTH", 386};
constexpr GeometryItem kHeight{"MAINPANEL HEIGHT", 690};

std::string addressTag(int number) {
    return kAddressTagPrefix + std::to_string(number);
}

// Cut to what a buffer of bufferSize bytes holds, never inside a UTF-8 sequence.
std::string cut(std::string text, std::size_t bufferSize) {
    if (text.size() >= bufferSize) {
        std::size_t end = bufferSize - 1;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        text.resize(end);
    }
    return text;
}

// Reads the settings file; false when it is missing, unreadable or of another type, and then
// none of its values may be used. An unreadable file is as good as a missing one.
bool readSettings(const Context& ctx, IniDocument& doc) {
    if (doc.readFromFile(ctx.app.settingsFilePath) != 0) {
        return false;
    }
    std::string fileType;
    doc.getStringIntoBuffer(kGeneralSection, kFileTypeTag, fileType, kTextBufferSize);
    return fileType == kPanelSettingsFileType;
}

std::int32_t intOr(const IniDocument& doc, const char* section, const char* tag,
                   std::int32_t defaultValue) {
    std::int32_t value = defaultValue;
    doc.getInt(section, tag, value);
    return value;
}

void restoreGeometry(Context& ctx, const IniDocument& doc) {
    std::int32_t zoom = 0;
    // Without the zoom item the panel file's geometry stands, whatever the other items say.
    if (doc.getInt(kPositionSection, kFullscreenTag, zoom) != INI_FOUND) {
        return;
    }
    const int panel = ctx.app.mainPanel;
    if (zoom == kZoomMaximised) {
        ctx.ui.setPanelZoomed(panel, true);
        return;
    }
    const auto value = [&](const GeometryItem& item) {
        return intOr(doc, kPositionSection, item.tag, item.defaultValue);
    };
    const std::int32_t left = value(kLeft);
    const std::int32_t top = value(kTop);
    const std::int32_t width = value(kWidth);
    const std::int32_t height = value(kHeight);
    ctx.ui.setPanelPos(panel, top, left);
    ctx.ui.setPanelSize(panel, height, width);
}

void restorePath(const IniDocument& doc, const char* tag, const std::string& projectDir,
                 std::string& path) {
    if (doc.getStringIntoBuffer(kDirectoriesSection, tag, path, kPathBufferSize) <= 0) {
        path = projectDir;
    }
}

void restoreAddressHistory(Context& ctx, const IniDocument& doc) {
    std::int32_t count = 0;
    if (doc.getInt(kAddressesSection, kListItemsTag, count) != INI_FOUND) {
        return;
    }
    count = std::min<std::int32_t>(count, kAddressHistorySize);
    int position = 0;
    for (int i = 1; i <= count; ++i) {
        std::string address;
        if (doc.getStringIntoBuffer(kAddressesSection, addressTag(i), address, kTextBufferSize) >
            0) {
            ctx.ui.insertComboItem(ctx.app.connectionPage, CONNP_STRING_IP_ADRESS, position++,
                                   address);
        }
    }
}

std::uint16_t low16(std::int32_t value) {
    return static_cast<std::uint16_t>(value);
}

}  // namespace

void LoadPanelSettings(Context& ctx) {
    AppState& app = ctx.app;
    app.parameterFilePath = JoinPath(app.projectDir, kParameterFileName);
    app.hwInfoFilePath = JoinPath(app.projectDir, kHwInfoFileName);
    std::string id;
    app.language = LANGUAGE_ENGLISH;

    IniDocument doc;
    if (readSettings(ctx, doc)) {
        doc.getStringIntoBuffer(kGeneralSection, "PANEL ID:", id, kIdBufferSize);
        std::int32_t language = LANGUAGE_ENGLISH;
        doc.getInt(kGeneralSection, "LANGUAGE", language);
        app.language = language;
        restoreGeometry(ctx, doc);
        restorePath(doc, kParameterFileTag, app.projectDir, app.parameterFilePath);
        restorePath(doc, kHwInfoFileTag, app.projectDir, app.hwInfoFilePath);
        restoreAddressHistory(ctx, doc);
    }

    setValue(ctx, CONNP_EDIT_LANGUAGE, app.language);
    // The panel file's texts are the English ones. Any other value ends up as whatever the
    // control took, so the program's texts and the control never disagree.
    if (app.language != LANGUAGE_ENGLISH) {
        InitLanguage(ctx);
    }
    setText(ctx, CONNP_STRING_ID, id);
}

void GetConnectionSettingsFromFile(Context& ctx) {
    LinkSettings& link = ctx.linkSettings;
    link.protocol = LINK_RS232;
    link.comPort = 1;
    link.baudIndex = kDefaultBaudIndex;
    link.serverName.clear();
    link.portText = "5000";

    IniDocument doc;
    if (readSettings(ctx, doc)) {
        const auto number = [&](const char* tag, std::uint16_t& field) {
            std::int32_t value = 0;
            if (doc.getInt(kLinkSection, tag, value) == INI_FOUND) {
                field = low16(value);
            }
        };
        number(kProtocolTag, link.protocol);
        number(kComPortTag, link.comPort);
        number(kBaudRateTag, link.baudIndex);
        doc.getStringIntoBuffer(kLinkSection, kServerNameTag, link.serverName,
                                kServerNameBufferSize);
        if (doc.getStringIntoBuffer(kLinkSection, kPortNumberTag, link.portText,
                                    kPortTextBufferSize) <= 0) {
            link.portText = "5000";
        }
    }

    setValue(ctx, CONNP_EDIT_COM_PROTOCOL, link.protocol);
    setValue(ctx, CONNP_EDIT_COM_PORT, link.comPort);
    setValue(ctx, CONNP_EDIT_BAUDRATE, link.baudIndex);
    setText(ctx, CONNP_STRING_IP_ADRESS, link.serverName);
    setText(ctx, CONNP_STRING_PORT_NUMBER, link.portText);
}

void StorePanelSettings(Context& ctx) {
    const AppState& app = ctx.app;
    IniDocument doc;

    doc.putString(kGeneralSection, kFileTypeTag, kPanelSettingsFileType);
    doc.putString(kGeneralSection, kVersionTag, kPanelVersion);
    doc.putString(kGeneralSection,
                  "PANEL ID:", cut(getText(ctx, CONNP_STRING_ID), kTextBufferSize));
    doc.putInt(kGeneralSection, "LANGUAGE",
               static_cast<std::int32_t>(getValue(ctx, CONNP_EDIT_LANGUAGE)));

    if (const PanelState* panel = ctx.ui.panel(app.mainPanel)) {
        doc.putInt(kPositionSection, kFullscreenTag, panel->zoomed ? kZoomMaximised : 0);
        doc.putInt(kPositionSection, kLeft.tag, panel->rect.left);
        doc.putInt(kPositionSection, kTop.tag, panel->rect.top);
        doc.putInt(kPositionSection, kWidth.tag, panel->rect.width);
        doc.putInt(kPositionSection, kHeight.tag, panel->rect.height);
    }

    doc.putString(kDirectoriesSection, kParameterFileTag, app.parameterFilePath);
    doc.putString(kDirectoriesSection, kHwInfoFileTag, app.hwInfoFilePath);

    const int page = app.connectionPage;
    const int count =
        std::clamp(ctx.ui.comboItemCount(page, CONNP_STRING_IP_ADRESS), 0, kAddressHistorySize);
    doc.putInt(kAddressesSection, kListItemsTag, count);
    for (int i = 0; i < count; ++i) {
        doc.putString(kAddressesSection, addressTag(i + 1),
                      cut(ctx.ui.comboItem(page, CONNP_STRING_IP_ADRESS, i), kTextBufferSize));
    }

    // What the controls show is stored and becomes the link settings, except while an exchange
    // runs (the window's close stays usable then): that exchange keeps the link it started on.
    LinkSettings shown = ctx.linkSettings;
    LinkSettings& link = shown;
    link.protocol = low16(static_cast<std::int32_t>(getValue(ctx, CONNP_EDIT_COM_PROTOCOL)));
    link.comPort = low16(static_cast<std::int32_t>(getValue(ctx, CONNP_EDIT_COM_PORT)));
    link.baudIndex = low16(static_cast<std::int32_t>(getValue(ctx, CONNP_EDIT_BAUDRATE)));
    link.serverName = cut(getText(ctx, CONNP_STRING_IP_ADRESS), kServerNameBufferSize);
    link.portText = cut(getText(ctx, CONNP_STRING_PORT_NUMBER), kPortTextBufferSize);
    doc.putInt(kLinkSection, kProtocolTag, link.protocol);
    doc.putInt(kLinkSection, kComPortTag, link.comPort);
    doc.putInt(kLinkSection, kBaudRateTag, link.baudIndex);
    doc.putString(kLinkSection, kServerNameTag, link.serverName);
    doc.putString(kLinkSection, kPortNumberTag, link.portText);
    if (!ctx.app.operationRunning) {
        ctx.linkSettings = shown;
    }

    // The write replaces the file atomically, so a failure leaves the older settings whole;
    // closing the window is no moment for a message.
    doc.writeToFile(app.settingsFilePath);
}

}  // namespace qv
