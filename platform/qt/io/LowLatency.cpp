/*
 * Sets a serial driver's low-latency flag through a replaceable SerialDriverCalls and later puts
 * the earlier flags back. On Linux the calls read and write the flags with TIOCGSERIAL and
 * TIOCSSERIAL; elsewhere every call is refused. EnableLowLatency hands back the earlier flags only
 * when it changed them, and those are what RestoreDriverFlags takes.
 */
#include "platform/qt/io/LowLatency.h"

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace qv {

namespace {

#ifdef __linux__
// Stops the build if the header's flag differs from the kernel's.
static_assert(kDriverLowLatencyFlag == ASYNC_LOW_LATENCY);

class LinuxSerialDriverCalls : public SerialDriverCalls {
  public:
    bool getFlags(int fd, int& flags) override {
        serial_struct settings{};
        if (::ioctl(fd, TIOCGSERIAL, &settings) != 0) {
            return false;
        }
        flags = settings.flags;
        return true;
    }

    bool setFlags(int fd, int flags) override {
        // The other fields go back as the driver gave them.
        serial_struct settings{};
        if (::ioctl(fd, TIOCGSERIAL, &settings) != 0) {
            return false;
        }
        settings.flags = flags;
        return ::ioctl(fd, TIOCSSERIAL, &settings) == 0;
    }
};
using SystemCalls = LinuxSerialDriverCalls;
#else
class NoSerialDriverCalls : public SerialDriverCalls {
  public:
    bool getFlags(int, int&) override { return false; }
    bool setFlags(int, int) override { return false; }
};
using SystemCalls = NoSerialDriverCalls;
#endif

}  // namespace

SerialDriverCalls& SystemSerialDriverCalls() {
    // One shared instance, built on first call.
    static SystemCalls calls;
    return calls;
}

std::optional<int> EnableLowLatency(SerialDriverCalls& calls, int fd) {
    int flags = 0;
    if (fd < 0 || !calls.getFlags(fd, flags) || (flags & kDriverLowLatencyFlag) != 0) {
        return std::nullopt;
    }
    if (!calls.setFlags(fd, flags | kDriverLowLatencyFlag)) {
        return std::nullopt;
    }
    // For example, found flags 0x10 are set to 0x10 | kDriverLowLatencyFlag, and 0x10 is returned.
    return flags;
}

void RestoreDriverFlags(SerialDriverCalls& calls, int fd, int flags) {
    if (fd >= 0) {
        // A refusal is ignored.
        calls.setFlags(fd, flags);
    }
}

}  // namespace qv
