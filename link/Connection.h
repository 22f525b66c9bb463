#pragma once

#include <string>

#include "core/BilingualText.h"
#include "core/Context.h"
#include "core/Version.h"

namespace qv {

// FirmwareId holds at most this many characters of the sensor's identity.
inline constexpr std::size_t kFirmwareIdLength = 72;
// SensorName holds at most this many characters (a 256-byte field with its terminator).
inline constexpr std::size_t kSensorNameLength = 255;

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

// The parts of a sensor identity such as "QUORVANE V1.0.5 B": the text up to the first dot,
// the text up to the second, a third part up to a blank (never shown), and the rest. A part that
// the text does not reach is empty.
struct FirmwareIdentity {
    std::string token1;
    std::string token2;
    std::string token3;
    std::string token4;

    std::string version() const { return token1 + "." + token2; }
    // What the status box shows: the version and the rest, without the third part.
    std::string shown() const { return version() + token4; }
};
FirmwareIdentity SplitFirmwareId(const std::string& identity);

// How a connection attempt ended. The window needs no more than LinkOk; a program without one
// tells its caller which step failed.
enum class ConnectResult {
    Connected,          // handshake and parameter read done; LinkOk is 1
    LinkNotOpened,      // the serial port or the TCP conversation could not be opened
    NoAnswer,           // the identity or the name and serial number did not come
    FirmwareRefused,    // the sensor's version is not the panel's
    ParametersNotRead,  // the handshake passed but the parameter read failed
};

// One connection attempt: closes what is open, takes `chosen` as the link settings, opens that
// link and runs the handshake (the window reads its connection controls into `chosen` right
// before). On failure the operator chooses between closing the program and working offline.
ConnectResult TryToConnect(Context& ctx, const LinkSettings& chosen);

// The handshake on an open link: firmware identity, name and serial number, then the
// parameters. Leaves LinkOk 1 and the link-dependent buttons usable only when all of it worked.
ConnectResult CheckComLine(Context& ctx);

// Closes the link and enters the offline state: FILE as the memory target, only connecting,
// sending, getting and the baud-rate choice usable.
void Disconnect(Context& ctx);

// The question after a failed attempt, `report` followed by kCloseOrOfflineText: button 1
// ("Close") ends the event loop, button 2 ("Offline") disconnects.
void CloseOrOffline(Context& ctx, const std::string& report);

}  // namespace qv
