#pragma once

#include <cstdint>
#include <string>

#include <vector>

#include "core/BilingualText.h"
#include "core/Context.h"
#include "core/Link.h"

namespace qv {

inline constexpr int kTcpConnectTimeoutMs = 5000;
inline constexpr int kTcpWriteTimeoutMs = 2000;
inline constexpr int kTcpReadTimeoutMs = 5000;

// The conversation with `host` on `port` (on ctx.link.tcpHandle, whatever it is now): a request
// is written at once; the answer's bytes come through the conversation's data-ready handler
// (receive) straight into ctx.proto.ResponseBuffer, counted from the last request on, where the
// exchange finds them in place; what is left beyond an answer is its surplus.
class TcpLink final : public Link {
  public:
    TcpLink(Context& ctx, const std::string& host, int port);

    // What the data-ready handler does: appends what has arrived to the buffer, never past its
    // end. Bytes that come while no exchange runs are shown to a watcher as stray. Returns the
    // read's result (a count, or a negative TcpError that leaves the count as it was).
    int receive();
    // The bytes received since the last request.
    int RxCount() const { return RxCount_; }

    std::vector<std::uint8_t> dropQueued(bool keep) override;
    void send(const std::uint8_t* bytes, int count) override;
    int bytesWaiting() override { return RxCount_ - taken_; }
    int read(std::uint8_t* into, int count) override;
    int lineErrors() override { return 0; }
    std::vector<std::uint8_t> takeSurplus() override;
    void closeGone() override {}
    std::string name() const override { return *trafficName_; }
    std::string place(int /*language*/) const override { return place_; }
    bool hasRate() const override { return false; }
    const std::shared_ptr<const std::string>& trafficName() const override { return trafficName_; }

  private:
    Context& ctx_;
    std::shared_ptr<const std::string> trafficName_;
    std::string place_;
    int RxCount_ = 0;
    int taken_ = 0;  // of RxCount_, by the exchange
};

// The report for a failed connect with the platform's error `code`.
const BilingualText& TcpConnectErrorText(int code);

// Ends the open conversation, if any, and connects to linkSettings.serverName on
// linkSettings.tcpPort with the busy cursor shown. The result goes to ctx.link.LinkOpenResult
// and tcpConnected follows it; a failure has been reported as a link error when this returns.
void InitTCP_IP(Context& ctx);

// Ends the TCP conversation if one is open.
void CloseTcpLink(Context& ctx);

// The conversation's event handler: arriving bytes go to the open TCP link, and the server's
// close is reported and ends the conversation. Always works on ctx.link.tcpHandle, whatever
// handle the platform names. Returns 0.
int ClientTCPCB(Context& ctx, unsigned handle, int event, int error);

// The port number typed on the connection page, read as the C library reads a decimal int:
// leading white space, an optional sign, the digits up to the first other character, 0 when
// there are none. Values beyond 32 bits stop at the nearest limit.
std::int32_t TcpPortFromText(const std::string& text);

}  // namespace qv
