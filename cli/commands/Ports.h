#pragma once

#include <optional>
#include <string>

#include "platform/SerialPorts.h"

namespace qv::cli {

// The stable name (the /dev/serial/by-id link) of the port whose device is `device`, as the
// ports' descriptions give it: `device` is compared with each listed port's device, or its
// stable name, as the same file. A device given by a stable name of that port keeps it. Nothing
// when no listed port is that device or the port has no stable name.
[[nodiscard]] std::optional<std::string> StableNameOfDevice(SerialPorts& ports,
                                                            const std::string& device);

}  // namespace qv::cli
