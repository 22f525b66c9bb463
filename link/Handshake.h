#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Context.h"
#include "core/Link.h"
#include "protocol/DataExchange.h"

namespace qv {

// FirmwareId holds at most this many characters of the sensor's identity.
inline constexpr std::size_t kFirmwareIdLength = 72;
// SensorName holds at most this many characters (a 256-byte field with its terminator).
inline constexpr std::size_t kSensorNameLength = 255;

// The parts of a sensor identity such as "QUORVANE V1.0.5 B": the text up to the first dot,
// the text up to the second, a third part up to a blank (never shown), and the rest. A part that
// the text does not reach is empty.
struct FirmwareIdentity {
    std::string token1;
    std::string token2;
    std::string token3;
    std::string token4;

    [[nodiscard]] std::string version() const { return token1 + "." + token2; }
    // What the status box shows: the version and the rest, without the third part.
    [[nodiscard]] std::string shown() const { return version() + token4; }
};
[[nodiscard]] FirmwareIdentity SplitFirmwareId(const std::string& identity);

// Who answers on a link: the handshake's two requests. Connecting, the return of a known sensor
// and the search for a sensor's rate all ask this way; what each makes of the answers is its own.
struct NameAndSerial {
    std::string sensorName;
    std::uint16_t serialNumber = 0;
};
struct SensorIdentity {
    std::string firmwareId;
    std::string sensorName;
    std::uint16_t serialNumber = 0;
};

// ReadFirmwareId: the identity text, or nullopt when no valid answer came.
[[nodiscard]] std::optional<std::string> ReadFirmwareIdentity(Context& ctx, Link& link,
                                                              const ExchangeOptions& options = {});
// ReadSerialNumber: the sensor's name (its answer's text) and serial number (its parameter).
[[nodiscard]] std::optional<NameAndSerial> ReadNameAndSerial(Context& ctx, Link& link,
                                                             const ExchangeOptions& options = {});
// Both, in that order; nothing more is asked once one goes unanswered.
[[nodiscard]] std::optional<SensorIdentity> ReadSensorIdentity(Context& ctx, Link& link,
                                                               const ExchangeOptions& options = {});

}  // namespace qv
