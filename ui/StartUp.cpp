#include "ui/StartUp.h"

#include "files/PanelSettings.h"
#include "link/Connection.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "parameters/PanelMapping.h"
#include "ui/Callbacks.h"
#include "ui/Help.h"
#include "ui/pages/ConnectionPage.h"

namespace qv {

int LoadMainPanel(Context& ctx) {
    ctx.app.projectDir = ctx.system.projectDir();
    const std::string panelFile = ctx.system.dataDir() + "/" + kPanelFileName;
    ctx.app.mainPanel = ctx.ui.loadPanel(0, panelFile, MAINP);
    if (ctx.app.mainPanel < 0) {
        return -1;
    }
    ctx.ui.setPanelTitle(ctx.app.mainPanel, kPanelTitle);
    BindCallbacks(ctx);
    return 0;
}

void InitAll(Context& ctx) {
    ctx.link.tcpConnected = 0;
    ctx.app.memoryTarget = MemoryTarget::Ram;
    ctx.app.connectionPage =
        ctx.ui.tabPagePanel(ctx.app.mainPanel, MAINP_TABMAIN1, CONNECTION_PAGE_INDEX);
    ctx.app.parameterPage =
        ctx.ui.tabPagePanel(ctx.app.mainPanel, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
    ctx.app.projectDir = ctx.system.projectDir();
    ctx.app.settingsFilePath = ctx.app.projectDir + "/" + kSettingsFileName;
    ShowLogo(ctx);
    GetPanelValues(ctx);
    MakeAddressCombo(ctx);
    LoadPanelSettings(ctx);
    // Settings in English apply no language file (the panel file's texts are English), so the
    // tooltip is set here whatever the language.
    ShowSettingsLocation(ctx);

    ctx.ui.setActiveTabPage(ctx.app.mainPanel, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
    ctx.ui.setTabPageVisible(ctx.app.mainPanel, MAINP_TABMAIN1, SETTINGS_PAGE_INDEX, false);
    ctx.ui.displayPanel(ctx.app.mainPanel);

    GetConnectionSettingsFromFile(ctx);
    InitConnectPanel(ctx);
    OperationScope scope(ctx);
    SetButtonsDimmed(ctx, 1);
    TryToConnect(ctx);
    if (ctx.link.LinkOk == 1) {
        SetButtonsDimmed(ctx, 0);
    }
}

void ShutDown(Context& ctx) {
    CloseTcpLink(ctx);
    CloseSerialLink(ctx);
    ctx.serial.closeCom(ctx.linkSettings.comPort);
    if (ctx.app.mainPanel >= 0) {
        if (ctx.app.connectionPage > 0) {
            ctx.ui.discardCombo(ctx.app.connectionPage, CONNP_STRING_IP_ADRESS);
        }
        ctx.ui.discardPanel(ctx.app.mainPanel);
        ctx.app.mainPanel = -1;
    }
}

int CBF_MAINP(Context& ctx, int panel, int event) {
    switch (event) {
        case EVENT_CLOSE:
            StorePanelSettings(ctx);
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

int CBF_DATAP(Context& /*ctx*/, int /*panel*/, int /*event*/) {
    return 0;
}

int ShowInfoText(Context& ctx, const std::string& text, int withTooltip, int left, int top,
                 int pointSize, std::uint32_t backgroundColour, std::uint32_t textColour) {
    const int panel = ctx.app.mainPanel;
    const int control = ctx.ui.newTextMessage(panel, top, left);
    ctx.ui.setTextAppearance(panel, control, kTitleFont, backgroundColour, textColour, pointSize);
    if (withTooltip != 0) {
        ctx.ui.setTooltip(panel, control, kTitleTooltip);
    }
    return ctx.ui.setText(panel, control, text);
}

void ShowLogo(Context& ctx) {
    ShowInfoText(ctx, kPanelTitle, 1, 20, 15, 22, 0xFFFFFF, 0x000000);
}

}  // namespace qv
