#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/BilingualText.h"
#include "core/Context.h"
#include "core/Link.h"
#include "link/OpenLink.h"

namespace qv {

inline constexpr int kTcpConnectTimeoutMs = 5000;
inline constexpr int kTcpWriteTimeoutMs = 2000;
inline constexpr int kTcpReadTimeoutMs = 5000;

// The conversation with the server that `settings` name (serverName, tcpPort): a request is
// written at once; the answer's bytes come through the conversation's data-ready handler
// (receive) into the link's own buffer, counted from the last request on, where the exchange
// reads them; what is left beyond an answer is its surplus.
class TcpLink final : public Link {
  public:
    TcpLink(TcpClient& tcp, const LinkSettings& settings);

    // Connects with the busy cursor's wait; `events` handles the conversation's events.
    [[nodiscard]] LinkOpenOutcome connect(TcpCallback events);
    // The conversation's handle (0: none), and its end: the server closed it.
    [[nodiscard]] unsigned handle() const { return handle_; }
    void closed() { handle_ = 0; }

    // What the data-ready handler does: appends what has arrived to the buffer, never past its
    // end. Returns the read's result (a count, or a negative TcpError that leaves the count as it
    // was).
    int receive();
    // The bytes received since the last request, and where they are.
    [[nodiscard]] int RxCount() const { return RxCount_; }
    [[nodiscard]] const std::array<std::uint8_t, kFrameBufferSize>& received() const {
        return received_;
    }

    std::vector<std::uint8_t> dropQueued(bool keep) override;
    void send(const std::uint8_t* bytes, int count) override;
    int bytesWaiting() override { return RxCount_ - taken_; }
    int read(std::uint8_t* into, int count) override;
    int lineErrors() override { return 0; }
    std::vector<std::uint8_t> takeSurplus() override;
    void closeGone() override {}
    [[nodiscard]] std::string name() const override { return *trafficName_; }
    [[nodiscard]] std::string place(int /*language*/) const override { return place_; }
    [[nodiscard]] bool hasRate() const override { return false; }
    [[nodiscard]] const std::shared_ptr<const std::string>& trafficName() const override {
        return trafficName_;
    }

  private:
    TcpClient& tcp_;
    std::string host_;
    int port_;
    unsigned handle_ = 0;
    std::shared_ptr<const std::string> trafficName_;
    std::string place_;
    std::array<std::uint8_t, kFrameBufferSize> received_{};
    int RxCount_ = 0;
    int taken_ = 0;  // of RxCount_, by the exchange
};

// The report for a failed connect with the platform's error `code`.
const BilingualText& TcpConnectErrorText(int code);

// Ends the open conversation, if any, and connects to the server `settings` name (serverName on
// tcpPort) with the busy cursor shown; tcpConnected follows the outcome. A failure has been
// reported as a link error when this returns.
[[nodiscard]] LinkOpenOutcome InitTCP_IP(Context& ctx, const LinkSettings& settings);

// Ends the TCP conversation if one is open.
void CloseTcpLink(Context& ctx);

// The event handler of the conversation made for `target`: arriving bytes go to it while it is
// the open link (bytes that come while no exchange runs are shown to a watcher as stray), and
// the server's close is reported and ends the conversation. Returns 0.
int ClientTCPCB(Context& ctx, TcpLink* target, int event);

// The port number typed on the connection page, read as the C library reads a decimal int:
// leading white space, an optional sign, the digits up to the first other character, 0 when
// there are none. Values beyond 32 bits stop at the nearest limit.
std::int32_t TcpPortFromText(const std::string& text);

}  // namespace qv
