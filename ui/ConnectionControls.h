#pragma once

#include <string>

#include "core/BilingualText.h"
#include "files/PanelSettings.h"
#include "link/Connection.h"
#include "ui/PanelContext.h"

namespace qv {

// What the panel's Operator and the callbacks share of the connection page: the status box
// that every report goes to, bringing a page to the front, the dimming of the buttons that
// start an operation or need a working link, the protocol's controls and the address history.
// The callbacks of the page live in ui/ConnectionPage.cpp.

// Light grey frame of the server-address combo box.
inline constexpr std::uint32_t kAddressComboFrameColour = 0xE0E0E0;

// Appending never replaces earlier text and adds no line break of its own; only the operator
// clears the box.
void appendToStatusBox(PanelContext& ctx, const std::string& text);
void clearStatusBox(PanelContext& ctx);

void showConnectionPage(PanelContext& ctx);
void showParameterPage(PanelContext& ctx);

// The three buttons that only a successful handshake makes usable: accept, change baud rate,
// hardware info.
void dimLinkDependentButtons(PanelContext& ctx);
void undimLinkDependentButtons(PanelContext& ctx);

// 1 dims the action buttons (memory select, send, get, connect, disconnect, baud-rate ring) and
// the change-baud-rate and hardware-info buttons before a long operation; 0 undims the action
// buttons only. The accept button is never touched. Processes pending events, so the new states
// show at once.
void SetButtonsDimmed(PanelContext& ctx, int dimmed);

// The link settings as the operator chose them on the connection page, read right before an
// attempt and when the settings are stored: protocol, port number, rate index, server name (at
// most 255 bytes) and port text (at most 31), each cut before a character that does not fit
// whole. What the page does not show (LinkSettings::comDevice) is kept from ctx.linkSettings.
[[nodiscard]] LinkSettings ReadLinkSettings(const PanelContext& ctx);
// The server name as ReadLinkSettings reads it.
[[nodiscard]] std::string ReadServerName(const PanelContext& ctx);

// The window's connection attempt and baud-rate change: what the operator sees wins, so the
// connection page is read into the link settings right before, and the parameters are read from
// the memory target the window selects. An attempt that failed before the parameter read asks
// CloseOrOffline, unless the window was closed meanwhile.
[[nodiscard]] ConnectResult TryToConnect(PanelContext& ctx);
[[nodiscard]] ConnectResult ChangeBaudrate(PanelContext& ctx);

// The question after a failed attempt, `report` followed by kCloseOrOfflineText: button 1
// ("Close") ends the event loop, button 2 ("Offline") disconnects.
void CloseOrOffline(PanelContext& ctx, const std::string& report);

// Shows the controls of the protocol chosen in CONNP_EDIT_COM_PROTOCOL and hides the others;
// any value other than RS-232 or TCP/IP changes nothing.
void InitConnectPanel(PanelContext& ctx);

// Turns the server-address field into an editable drop-down list with its light grey frame.
void MakeAddressCombo(PanelContext& ctx);
// Puts `text` at the top of the address history, removing an equal entry and anything beyond
// the tenth.
void AddToAddressHistory(PanelContext& ctx, const std::string& text);

// Where the settings file is, in `language`: it depends on how the panel was installed, so the
// accept button tells it in its help and its tooltip.
inline constexpr BilingualText kSettingsLocationText{"Die Einstellungen werden gespeichert in:",
                                                     "The settings are kept in:"};
std::string SettingsLocation(const PanelContext& ctx, int language);
// Puts SettingsLocation in the current language into the accept button's tooltip.
void ShowSettingsLocation(PanelContext& ctx);

}  // namespace qv
