#pragma once

#include <string>
#include <string_view>

namespace qv {

// How the operator names a serial port: its device when one was given ("/dev/ttyUSB0"), else
// "COM" and the number the panel counts it by ("COM3").
[[nodiscard]] inline std::string SerialPortName(int number, std::string_view device = {}) {
    return device.empty() ? "COM" + std::to_string(number) : std::string(device);
}

}  // namespace qv
