/*
 * Holds the connection-page helpers that the panel and its callbacks share. They cover the status
 * box, switching tab pages, dimming buttons, reading the link settings from the controls, showing
 * the protocol's controls and the address history. TryToConnect and ChangeBaudrate first store the
 * page's settings in ctx.linkSettings, then call the link layer's overloads. A failure report is
 * turned into the CloseOrOffline question. SetButtonsDimmed(ctx, 0) also calls ShowCompare, so
 * every operation that ends by undimming updates the compare table.
 */
#include "ui/ConnectionControls.h"

#include "ini/TextLimits.h"
#include "link/BaudRateChange.h"
#include "link/Connection.h"
#include "link/TcpLink.h"
#include "ui/CompareTable.h"
#include "ui/Controls.h"

namespace qv {

void appendToStatusBox(PanelContext& ctx, const std::string& text) {
    setText(ctx, CONNP_TEXTBOX_STATUS, text);
}

void clearStatusBox(PanelContext& ctx) {
    // Empties the status box by resetting it to an empty text.
    ctx.ui.resetTextBox(ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS, "");
}

void showConnectionPage(PanelContext& ctx) {
    // Switches the main tab control to the connection page's tab.
    ctx.ui.setActiveTabPage(ctx.panel.mainPanel, MAINP_TABMAIN1, CONNECTION_PAGE_INDEX);
}

void showParameterPage(PanelContext& ctx) {
    ctx.ui.setActiveTabPage(ctx.panel.mainPanel, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
}

void dimLinkDependentButtons(PanelContext& ctx) {
    setDimmed(ctx, CONNP_BUTTON_ACCEPT, true);
    setDimmed(ctx, CONNP_BUTTON_CHANGE_BAUDRATE, true);
    setDimmed(ctx, CONNP_BUTTON_GEN_HW_INFO_FILE, true);
}

void undimLinkDependentButtons(PanelContext& ctx) {
    setDimmed(ctx, CONNP_BUTTON_ACCEPT, false);
    setDimmed(ctx, CONNP_BUTTON_CHANGE_BAUDRATE, false);
    setDimmed(ctx, CONNP_BUTTON_GEN_HW_INFO_FILE, false);
}

// Any non-zero value dims the buttons, but only exactly 1 also dims the baud-rate and
// hardware-info buttons. Every other value, 2 included, takes the second branch and refreshes the
// compare table.
void SetButtonsDimmed(PanelContext& ctx, int dimmed) {
    const bool on = dimmed != 0;
    setDimmed(ctx, MAINP_BUTTON_RAM, on);
    setDimmed(ctx, MAINP_BUTTON_EEPROM, on);
    setDimmed(ctx, MAINP_BUTTON_FILE, on);
    setDimmed(ctx, MAINP_BUTTON_SEND, on);
    setDimmed(ctx, MAINP_BUTTON_GET, on);
    setDimmed(ctx, CONNP_BUTTON_TRY_TO_CONNECT, on);
    setDimmed(ctx, CONNP_BUTTON_DISCONNECT, on);
    setDimmed(ctx, CONNP_BUTTON_FIND_SENSOR, on);
    setDimmed(ctx, CONNP_EDIT_BAUDRATE, on);
    for (const ParameterPageControl compare :
         {PARAP_TABLE_COMPARE, PARAP_BUTTON_READ_RAM, PARAP_BUTTON_READ_EEPROM,
          PARAP_BUTTON_OPEN_FILE, PARAP_BUTTON_TAKE_ALL}) {
        // The compare controls are skipped when the parameter page does not contain them.
        if (ctx.ui.control(ctx.panel.parameterPage, compare) != nullptr) {
            setDimmed(ctx, compare, on);
        }
    }
    if (dimmed == 1) {
        // Undimming leaves these two buttons as they are; only undimLinkDependentButtons brings
        // them back.
        setDimmed(ctx, CONNP_BUTTON_CHANGE_BAUDRATE, true);
        setDimmed(ctx, CONNP_BUTTON_GEN_HW_INFO_FILE, true);
    } else {
        // An operation has ended: what it learnt of the sensor shows.
        ShowCompare(ctx);
    }
    // Lets the new button states be drawn before a long operation holds the event loop.
    ctx.events.processSystemEvents();
}

namespace {

// The longest texts the settings keep, in bytes.
constexpr std::size_t kMaxServerName = 255;
constexpr std::size_t kMaxPortText = 31;

}  // namespace

std::string ReadServerName(const PanelContext& ctx) {
    // Utf8Prefix limits the text to kMaxServerName bytes.
    return Utf8Prefix(getText(ctx, CONNP_STRING_IP_ADRESS), kMaxServerName);
}

LinkSettings ReadLinkSettings(const PanelContext& ctx) {
    // Starts from the stored settings so that fields the page does not show are kept. tcpPort is
    // left unchanged here; takeLinkSettings derives it.
    LinkSettings s = ctx.linkSettings;
    s.protocol = static_cast<LinkProtocol>(getValue(ctx, CONNP_EDIT_COM_PROTOCOL));
    s.comPort = static_cast<std::uint16_t>(getValue(ctx, CONNP_EDIT_COM_PORT));
    s.baudIndex = static_cast<std::uint16_t>(getValue(ctx, CONNP_EDIT_BAUDRATE));
    s.serverName = ReadServerName(ctx);
    s.portText = Utf8Prefix(getText(ctx, CONNP_STRING_PORT_NUMBER), kMaxPortText);
    return s;
}

namespace {

// A window closed while the attempt ran has its answer already: the program ends.
ConnectResult askIfFailed(PanelContext& ctx, const ConnectOutcome& outcome) {
    // An empty report means there is nothing to ask about.
    if (!outcome.report.empty() && !ctx.closeRequested) {
        CloseOrOffline(ctx, outcome.report);
    }
    return outcome.result;
}

// The page's settings become the window's record of the link it works with, the port number
// derived from its text as every attempt does.
LinkSettings takeLinkSettings(PanelContext& ctx) {
    LinkSettings chosen = ReadLinkSettings(ctx);
    chosen.tcpPort = TcpPortFromText(chosen.portText);
    // The settings are stored before the attempt, so they stay the window's record even when the
    // attempt fails.
    ctx.linkSettings = chosen;
    return chosen;
}

}  // namespace

ConnectResult TryToConnect(PanelContext& ctx) {
    const LinkSettings chosen = takeLinkSettings(ctx);
    // Calls the link layer's overload, which takes the settings and the memory target explicitly.
    return askIfFailed(ctx, TryToConnect(ctx, chosen, ctx.memoryTarget));
}

ConnectResult ChangeBaudrate(PanelContext& ctx) {
    const LinkSettings chosen = takeLinkSettings(ctx);
    return askIfFailed(ctx, ChangeBaudrate(ctx, chosen, ctx.memoryTarget));
}

void CloseOrOffline(PanelContext& ctx, const std::string& report) {
    const int choice =
        ctx.popups.twoButtonPopup(ctx.text(kPopupTitle), report + ctx.text(kCloseOrOfflineText),
                                  ctx.text(kCloseButtonText), ctx.text(kOfflineButtonText));
    // Only button 2 disconnects. Any other answer ends the user interface.
    if (choice == 2) {
        Disconnect(ctx);
    } else {
        ctx.events.quitUserInterface(0);
    }
}

void InitConnectPanel(PanelContext& ctx) {
    // The protocol control is read on every call, even while an operation runs.
    const auto protocol = static_cast<LinkProtocol>(getValue(ctx, CONNP_EDIT_COM_PROTOCOL));
    // The link of a running exchange must not change under it; the next connection attempt
    // reads the control again anyway.
    if (!ctx.app.operationRunning) {
        ctx.linkSettings.protocol = protocol;
    }
    const int page = ctx.panel.connectionPage;
    // Any protocol value other than these two leaves every control as it is.
    if (protocol == LINK_TCPIP || protocol == LINK_RS232) {
        const bool rs232 = protocol == LINK_RS232;
        if (!rs232) {
            setVisible(ctx, CONNP_BUTTON_FIND_COM_PORTS, false);
            setVisible(ctx, CONNP_BUTTON_FIND_SENSOR, false);
            setVisible(ctx, CONNP_TGBTN_RECONNECT, false);
            setVisible(ctx, CONNP_EDIT_COM_PORT, false);
            setVisible(ctx, CONNP_EDIT_BAUDRATE, false);
            setVisible(ctx, CONNP_BUTTON_CHANGE_BAUDRATE, false);
        } else {
            setVisible(ctx, CONNP_BUTTON_FIND_COM_PORTS, true);
            setVisible(ctx, CONNP_BUTTON_FIND_SENSOR, true);
            setVisible(ctx, CONNP_TGBTN_RECONNECT, true);
            setVisible(ctx, CONNP_EDIT_COM_PORT, true);
            setVisible(ctx, CONNP_EDIT_BAUDRATE, true);
            setVisible(ctx, CONNP_BUTTON_CHANGE_BAUDRATE, true);
        }
        // The address and port fields are shown only for TCP/IP; the address is set both as a
        // control and as a combo box.
        setVisible(ctx, CONNP_STRING_IP_ADRESS, !rs232);
        ctx.ui.setComboVisible(page, CONNP_STRING_IP_ADRESS, !rs232);
        setVisible(ctx, CONNP_STRING_PORT_NUMBER, !rs232);
    }
}

void MakeAddressCombo(PanelContext& ctx) {
    const int page = ctx.panel.connectionPage;
    ctx.ui.makeCombo(page, CONNP_STRING_IP_ADRESS);
    ctx.ui.setComboFrameColor(page, CONNP_STRING_IP_ADRESS, kAddressComboFrameColour);
}

void AddToAddressHistory(PanelContext& ctx, const std::string& text) {
    const int page = ctx.panel.connectionPage;
    // Removing an equal entry first keeps each address in the list only once.
    const int existing = ctx.ui.comboIndexOf(page, CONNP_STRING_IP_ADRESS, text);
    if (existing >= 0) {
        ctx.ui.deleteComboItems(page, CONNP_STRING_IP_ADRESS, existing, 1);
    }
    ctx.ui.insertComboItem(page, CONNP_STRING_IP_ADRESS, 0, text);
    // After the insert, every entry from position kAddressHistorySize onward is removed.
    if (ctx.ui.comboItemCount(page, CONNP_STRING_IP_ADRESS) > kAddressHistorySize) {
        ctx.ui.deleteComboItems(page, CONNP_STRING_IP_ADRESS, kAddressHistorySize, -1);
    }
}

std::string SettingsLocation(const PanelContext& ctx, int language) {
    // The explanation comes first, then the settings file's path on the next line.
    return std::string(kSettingsLocationText.in(language)) + "\n" + ctx.app.settingsFilePath;
}

void ShowSettingsLocation(PanelContext& ctx) {
    setTooltip(ctx, CONNP_BUTTON_ACCEPT, SettingsLocation(ctx, ctx.app.language));
}

}  // namespace qv
