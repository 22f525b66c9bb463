/*
 * Brings the program up before the event loop and takes it down after. LoadMainPanel loads the
 * panel file and binds the callbacks. InitAll then finds the tab pages and paths, applies the
 * stored settings in two stages around displaying the window, and makes one connection attempt.
 * ShutDown closes the links and the port and discards the combo box and panel. The order matters:
 * the address combo must exist before LoadPanelSettings fills it, and the connection settings are
 * read only after the window is shown.
 */
#include "ui/StartUp.h"

#include "link/Connection.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "ui/Callbacks.h"
#include "ui/ConnectionControls.h"
#include "ui/Controls.h"
#include "ui/OperationScope.h"
#include "ui/PanelMapping.h"
#include "ui/SettingsControls.h"

namespace qv {

int LoadMainPanel(PanelContext& ctx) {
    ctx.app.projectDir = ctx.system.projectDir();
    ctx.app.firstDialogDir = ctx.system.firstDialogDir();
    const std::string panelFile = ctx.system.dataDir() + "/" + kPanelFileName;
    ctx.panel.mainPanel = ctx.ui.loadPanel(0, panelFile, MAINP);
    // A negative handle means the panel file did not load; returning -1 lets the caller stop
    // before InitAll touches any control.
    if (ctx.panel.mainPanel < 0) {
        return -1;
    }
    ctx.ui.setPanelTitle(ctx.panel.mainPanel, kPanelTitle);
    BindCallbacks(ctx);
    return 0;
}

void InitAll(PanelContext& ctx) {
    ctx.link.tcpConnected = 0;
    ctx.memoryTarget = MemoryTarget::Ram;
    // The page handles must be known before the settings are applied, because LoadPanelSettings
    // and the connection controls write into the connection page.
    ctx.panel.connectionPage =
        ctx.ui.tabPagePanel(ctx.panel.mainPanel, MAINP_TABMAIN1, CONNECTION_PAGE_INDEX);
    ctx.panel.parameterPage =
        ctx.ui.tabPagePanel(ctx.panel.mainPanel, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
    ctx.app.projectDir = ctx.system.projectDir();
    // Set before LoadPanelSettings reads the file, and kept for the store that runs when the
    // window closes.
    ctx.app.settingsFilePath = ctx.app.projectDir + "/" + kSettingsFileName;
    ShowLogo(ctx);
    GetPanelValues(ctx);
    // LoadPanelSettings inserts the remembered addresses into this combo, so it has to exist
    // first.
    MakeAddressCombo(ctx);
    LoadPanelSettings(ctx);
    // Settings in English apply no language file (the panel file's texts are English), so the
    // tooltip is set here whatever the language.
    ShowSettingsLocation(ctx);

    ctx.ui.setActiveTabPage(ctx.panel.mainPanel, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
    ctx.ui.setTabPageVisible(ctx.panel.mainPanel, MAINP_TABMAIN1, SETTINGS_PAGE_INDEX, false);
    // Shown only after the stored geometry and language are applied, so the window first appears
    // with its remembered size and texts.
    ctx.ui.displayPanel(ctx.panel.mainPanel);

    GetConnectionSettingsFromFile(ctx);
    InitConnectPanel(ctx);
    // The scope lasts until InitAll returns and so spans the whole attempt. The buttons stay
    // dimmed unless the attempt leaves LinkOk at 1.
    OperationScope scope(ctx);
    SetButtonsDimmed(ctx, 1);
    // The window goes by LinkOk; the attempt has reported how it ended.
    (void)TryToConnect(ctx);
    if (ctx.link.LinkOk == 1) {
        SetButtonsDimmed(ctx, 0);
    }
}

void ShutDown(PanelContext& ctx) {
    CloseTcpLink(ctx);
    CloseSerialLink(ctx);
    ctx.serial.closeCom(ctx.linkSettings.comPort);
    // A second call finds mainPanel at -1 and leaves the panel and combo alone.
    if (ctx.panel.mainPanel >= 0) {
        if (ctx.panel.connectionPage > 0) {
            ctx.ui.discardCombo(ctx.panel.connectionPage, CONNP_STRING_IP_ADRESS);
        }
        ctx.ui.discardPanel(ctx.panel.mainPanel);
        ctx.panel.mainPanel = -1;
    }
}

int CBF_MAINP(PanelContext& ctx, int panel, int event) {
    switch (event) {
        case EVENT_CLOSE:
            ctx.closeRequested = true;
            // A failed write is reported, and the program ends all the same.
            StorePanelSettingsReporting(ctx);
            ctx.events.quitUserInterface(0);
            break;
        case EVENT_RIGHT_DOUBLE_CLICK:
            ctx.ui.setPanelSize(panel, kNominalPanelHeight, kNominalPanelWidth);
            ctx.ui.setPanelPos(panel, PANEL_AUTO_CENTER, PANEL_AUTO_CENTER);
            break;
        default:
            break;
    }
    return 0;
}

int CBF_DATAP(PanelContext& /*ctx*/, int /*panel*/, int /*event*/) {
    return 0;
}

int ShowInfoText(PanelContext& ctx, const std::string& text, int withTooltip, int left, int top,
                 int pointSize, std::uint32_t backgroundColour, std::uint32_t textColour) {
    const int panel = ctx.panel.mainPanel;
    // The control is created with top before left, the reverse of ShowInfoText's own parameter
    // order.
    const int control = ctx.ui.newTextMessage(panel, top, left);
    ctx.ui.setTextAppearance(panel, control, kTitleFont, backgroundColour, textColour, pointSize);
    if (withTooltip != 0) {
        ctx.ui.setTooltip(panel, control, kTitleTooltip);
    }
    return ctx.ui.setText(panel, control, text);
}

void ShowLogo(PanelContext& ctx) {
    // The title text at left 20, top 15, in 22 points, with the long-version tooltip.
    ShowInfoText(ctx, kPanelTitle, 1, 20, 15, 22, 0xFFFFFF, 0x000000);
}

}  // namespace qv
