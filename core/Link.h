#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// The open conversation with the sensor: what one request and its answer need, and nothing of
// the transport behind it. The serial link and the TCP link implement it; so may a recording or
// a test. The exchange never asks which one it runs on.
class Link {
  public:
    // What bytesWaiting() says once the device behind the link is not open (any more).
    static constexpr int kNotOpen = INT_MIN;

    virtual ~Link() = default;

    // Whatever still waits before a request belongs to an earlier answer and goes. With `keep`
    // the bytes that went are returned, so that a watcher can see them; a link that already
    // showed them as they came returns none.
    virtual std::vector<std::uint8_t> dropQueued(bool keep) = 0;
    // Sends a request. A failed write is not reported: no answer comes and the wait says so.
    virtual void send(const std::uint8_t* bytes, int count) = 0;
    // How many received bytes wait to be read: kNotOpen when the device is not open, another
    // negative number when the link cannot tell now.
    [[nodiscard]] virtual int bytesWaiting() = 0;
    // Reads up to `count` waiting bytes into `into`, as the transport reads (a serial port waits
    // for them up to its time-out); the number read, or a negative error.
    [[nodiscard]] virtual int read(std::uint8_t* into, int count) = 0;
    // Error bits the device reported (a serial port's line errors); 0: none.
    [[nodiscard]] virtual int lineErrors() = 0;
    // The bytes that came beyond what the exchange read, where the link can tell at once (TCP);
    // a link that keeps them queued for the next request to drop returns none.
    virtual std::vector<std::uint8_t> takeSurplus() = 0;
    // The device went away while an exchange waited: what is left of it is closed.
    virtual void closeGone() = 0;
    // Its name in a report ("COM3") and in the traffic record ("/dev/ttyUSB0 115200",
    // "host:5000"); the latter is made once and shared by every entry.
    [[nodiscard]] virtual std::string name() const = 0;
    [[nodiscard]] virtual const std::shared_ptr<const std::string>& trafficName() const = 0;
    // Where it goes, as the line after a failure names it: "host:5000", "/dev/ttyUSB0 at 115200".
    [[nodiscard]] virtual std::string place(int language) const = 0;
    // Whether both ends must agree on a rate (a serial line), which makes a wrong one a suspect
    // when nothing comes.
    [[nodiscard]] virtual bool hasRate() const = 0;
};

}  // namespace qv
