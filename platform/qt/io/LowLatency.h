#pragma once

#include <optional>

namespace qv {

// The driver's low-latency flag (ASYNC_LOW_LATENCY of Linux's serial_struct). On an FTDI
// adapter it also brings the latency timer, after which the adapter hands over a partly filled
// buffer, from 16 ms down to 1 ms.
inline constexpr int kDriverLowLatencyFlag = 1 << 13;

// The driver calls that read and set a serial device's flags (TIOCGSERIAL and TIOCSSERIAL on
// Linux). Tests replace them with a fake.
class SerialDriverCalls {
  public:
    virtual ~SerialDriverCalls() = default;
    // The flags of the open device `fd`; false when the driver has no such call (a
    // pseudo-terminal, a USB ACM port on some kernels).
    virtual bool getFlags(int fd, int& flags) = 0;
    // False when the driver refuses.
    virtual bool setFlags(int fd, int flags) = 0;
};

// The calls of this system; on a system without them every call is refused.
SerialDriverCalls& SystemSerialDriverCalls();

// Asks the driver of `fd` for low latency. Returns the flags to restore on close, or nothing
// when nothing was changed: the driver has no such mode, refused it, or had it on already.
std::optional<int> EnableLowLatency(SerialDriverCalls& calls, int fd);

// Puts the flags EnableLowLatency found back; a device that refuses is left as it is.
void RestoreDriverFlags(SerialDriverCalls& calls, int fd, int flags);

}  // namespace qv
