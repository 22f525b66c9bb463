#pragma once

#include <string>

#include "core/BilingualText.h"
#include "core/Context.h"

namespace qv {

// The connection page as every subsystem sees it: the status box that all link and protocol
// reports go to, bringing a page to the front, and the dimming of the buttons that start an
// operation or need a working link. The callbacks of the page live in ui/ConnectionPage.cpp.

// Light grey frame of the server-address combo box.
inline constexpr std::uint32_t kAddressComboFrameColour = 0xE0E0E0;
// The server-address history keeps this many entries, the most recent first.
inline constexpr int kAddressHistorySize = 10;

// Appending never replaces earlier text and adds no line break of its own; only the operator
// clears the box.
void appendToStatusBox(Context& ctx, const std::string& text);
void clearStatusBox(Context& ctx);

void showConnectionPage(Context& ctx);
void showParameterPage(Context& ctx);

// The three buttons that only a successful handshake makes usable: accept, change baud rate,
// hardware info.
void dimLinkDependentButtons(Context& ctx);
void undimLinkDependentButtons(Context& ctx);

// 1 dims the action buttons (memory select, send, get, connect, disconnect, baud-rate ring) and
// the change-baud-rate and hardware-info buttons before a long operation; 0 undims the action
// buttons only. The accept button is never touched. Processes pending events, so the new states
// show at once.
void SetButtonsDimmed(Context& ctx, int dimmed);

// Shows the controls of the protocol chosen in CONNP_EDIT_COM_PROTOCOL and hides the others;
// any value other than RS-232 or TCP/IP changes nothing.
void InitConnectPanel(Context& ctx);

// Turns the server-address field into an editable drop-down list with its light grey frame.
void MakeAddressCombo(Context& ctx);
// Puts `text` at the top of the address history, removing an equal entry and anything beyond
// the tenth.
void AddToAddressHistory(Context& ctx, const std::string& text);

// Where the settings file is, in `language`: it depends on how the panel was installed, so the
// accept button tells it in its help and its tooltip.
inline constexpr BilingualText kSettingsLocationText{"Die Einstellungen werden gespeichert in:",
                                                     "The settings are kept in:"};
std::string SettingsLocation(const Context& ctx, int language);
// Puts SettingsLocation in the current language into the accept button's tooltip.
void ShowSettingsLocation(Context& ctx);

}  // namespace qv
