#pragma once

#include <string>

#include "platform/SerialPorts.h"

namespace qv {

// The serial ports present, a line each, as quorvane-cli ports prints them: the number the panel
// uses (COM33), the device, description, maker, USB vendor:product id, serial number and stable
// /dev/serial/by-id name, tab-separated, "-" where the system knows nothing; for a USB port also
// its driver and FTDI's latency timer. For the support bundle, which the panel writes too.
[[nodiscard]] std::string PortListingText(SerialPorts& ports);

}  // namespace qv
