#pragma once

#include <functional>
#include <string>

#include "core/BilingualText.h"
#include "core/Context.h"
#include "core/Link.h"
#include "link/OpenLink.h"
#include "protocol/WireContract.h"

namespace qv {

// The serial port's fixed configuration.
inline constexpr int kSerialDataBits = 8;
inline constexpr int kSerialStopBits = 1;
inline constexpr int kSerialQueueSize = 1024;
inline constexpr double kSerialTimeoutSeconds = 2.0;
// Capacity of the port listing.
inline constexpr int kMaxListedComPorts = 255;

// The rate of a baud-rate index in kBaudRates; indexes outside the table mean the rate of
// kDefaultBaudIndex.
long BaudRateForIndex(unsigned baudIndex);

// The report for a failed serial open with the platform's error `code`.
const BilingualText& SerialOpenErrorText(int code);

// The serial port that `settings` name (comPort, or comDevice where one is named) at the rate of
// their baudIndex: the request goes straight out, the answer is read from the port's input queue,
// and what is still queued before a request is dropped (shown to a watcher first). `onGone` runs
// when the device went away during an exchange and the port has been closed.
class SerialLink final : public Link {
  public:
    SerialLink(SerialPorts& ports, const LinkSettings& settings, std::function<void()> onGone = {});

    // Closes the port and opens it again, 8N1, without handshake and with a 2.0 s read/write
    // time-out, the queues empty.
    [[nodiscard]] LinkOpenOutcome open();
    [[nodiscard]] int port() const { return port_; }

    std::vector<std::uint8_t> dropQueued(bool keep) override;
    void send(const std::uint8_t* bytes, int count) override;
    int bytesWaiting() override;
    int read(std::uint8_t* into, int count) override;
    int lineErrors() override;
    std::vector<std::uint8_t> takeSurplus() override { return {}; }
    void closeGone() override;
    [[nodiscard]] std::string name() const override;
    [[nodiscard]] std::string place(int language) const override;
    [[nodiscard]] bool hasRate() const override { return true; }
    [[nodiscard]] const std::shared_ptr<const std::string>& trafficName() const override {
        return trafficName_;
    }

  private:
    SerialPorts& ports_;
    int port_;
    std::string device_;
    long rate_;
    std::function<void()> onGone_;
    std::shared_ptr<const std::string> trafficName_;
};

// What a failed serial open means: the platform's code `code`, and whether the platform found
// the device there but closed to this user.
[[nodiscard]] LinkOpenOutcome SerialOpenOutcome(int code, bool denied);

// Closes the serial port this program holds open, then opens the one `settings` name (see
// SerialLink::open). A failure has been reported as a link error when this returns.
[[nodiscard]] LinkOpenOutcome InitRS232(Context& ctx, const LinkSettings& settings);

// Closes the serial port this program holds open, if any.
void CloseSerialLink(Context& ctx);

// The device behind serial port `port` went away. If this program holds it open and no exchange
// runs, the port is closed and the loss reported as a link error naming the port; a running
// exchange reports it itself. Then the port is watched for a known sensor to come back
// (WatchForKnownSensor).
void SerialDeviceLost(Context& ctx, int port);

// Appends the serial ports present on this PC to the status box: a heading, "COMn" per line
// and an empty line; nothing at all when there are none.
void ListComPorts(Context& ctx);

}  // namespace qv
