#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/BilingualText.h"
#include "core/Context.h"

namespace qv {

// Followed by the port: "COM" and its number, or the device the caller named.
inline constexpr BilingualText kScanStartText{"Suche Sensor an ", "Searching the sensor on "};
inline constexpr BilingualText kScanFoundText{"Sensor gefunden mit ", "Sensor found at "};
inline constexpr BilingualText kScanBaudText{" Baud: ", " baud: "};
inline constexpr BilingualText kScanNothingText{"Kein Sensor hat geantwortet.\n\n",
                                                "No sensor answered.\n\n"};

// Where a sensor answered.
struct ScanHit {
    std::string firmwareId;
    std::string sensorName;
    std::uint16_t serialNumber = 0;
    unsigned baudIndex = 0;
    long rate = 0;
};

// How long to wait for the answer to the identity request at `rate`: the request and the
// longest identity on the wire, and the sensor's time to turn round. A fraction of the 3.0 s
// an ordinary exchange waits.
double ScanWaitSeconds(long rate);

// Tries serial port `port` (the device `device`, or the one the number stands for when that is
// empty) at each rate of the baud-rate table, highest first: the identity request, then name and
// serial number at the rate that answered. Reports to the status box where the sensor answered,
// or that none did; a port that does not open is reported as the link's open errors are, without
// marking the link failed. Closes the port before the open link (if any) is used again: the
// caller has closed it.
std::optional<ScanHit> ScanSerialPort(Context& ctx, int port, const std::string& device);

}  // namespace qv
