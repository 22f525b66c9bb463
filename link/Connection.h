#pragma once

#include <optional>
#include <string>

#include "core/BilingualText.h"
#include "core/Context.h"
#include "core/Version.h"
#include "link/Handshake.h"
#include "link/OpenLink.h"

namespace qv {

inline constexpr BilingualText kTryToConnectText{"Verbindungsaufbau!\n", "Try to connect!\n"};
// The pop-up after a failed attempt: what failed, then what the operator may do now.
inline constexpr BilingualText kCouldNotConnectText{"Verbindung konnte nicht aufgebaut werden! ",
                                                    "Could not establish connection! "};
inline constexpr BilingualText kCloseOrOfflineText{
    "\nFenster schliessen oder im Offline-Modus arbeiten!",
    "\nClose window or work in offline mode!"};
inline constexpr BilingualText kFirmwareMismatchText{
    "Sensor-Firmware und Scope-Version stimmen nicht ueberein! \nFirmware des verbundenen "
    "Sensors ist: ",
    "Sensor firmware and scope version do not match! \nFirmware of connected sensor is: "};
inline constexpr const char* kSensorLabel = "Sensor: ";
inline constexpr BilingualText kSerialNumberLabel{"Seriennummer: ", "Serial number: "};
inline constexpr BilingualText kCloseButtonText{"Schliessen", "Close"};
inline constexpr BilingualText kOfflineButtonText{"Offline", "Offline"};
inline constexpr BilingualText kNoSensorConnectedText{"Kein Sensor verbunden!\n\n",
                                                      "No sensor connected!\n\n"};

// How a connection attempt ended. The window needs no more than LinkOk; a program without one
// tells its caller which step failed.
enum class ConnectResult {
    Connected,          // handshake and parameter read done; LinkOk is 1
    LinkNotOpened,      // the serial port or the TCP conversation could not be opened
    NoAnswer,           // the identity or the name and serial number did not come
    FirmwareRefused,    // the sensor's version is not the panel's
    ParametersNotRead,  // the handshake passed but the parameter read failed
};

struct [[nodiscard]] ConnectOutcome {
    ConnectResult result = ConnectResult::Connected;
    // Not empty when the attempt failed before the parameter read: what failed, for the front
    // end to show (the window with kCloseOrOfflineText after it, as the question whether to
    // close or to work offline). Everything else has been reported on the way.
    std::string report;
    // How opening the link went; with LinkNotOpened, why it failed.
    LinkOpenOutcome open;
    // With Connected: the parameters read (and shown).
    std::optional<ParameterSet> parameters;
};

// One connection attempt: closes what is open, opens the link `chosen` names (its tcpPort read
// from its portText) and runs the handshake, then reads the parameters from `readFrom` (the window
// reads its connection controls into `chosen` and passes its memory target).
[[nodiscard]] ConnectOutcome TryToConnect(Context& ctx, const LinkSettings& chosen,
                                          MemoryTarget readFrom);

// The handshake on `link`, the open link: firmware identity, name and serial number, then the
// parameters. Leaves LinkOk 1 and the link-dependent buttons usable only when all of it worked.
[[nodiscard]] ConnectOutcome CheckComLine(Context& ctx, Link& link, MemoryTarget readFrom);

// The two writers of LinkOk besides the link-error report: the handshake passed (or the known
// sensor is back), and the link was given up (offline, or its port taken for the rate search).
void SetLinkOk(Context& ctx);
void ClearLinkOk(Context& ctx);

// Closes the link and enters the offline state: only connecting, sending, getting and the
// baud-rate choice usable, the file the place parameters go to and come from.
void Disconnect(Context& ctx);

}  // namespace qv
