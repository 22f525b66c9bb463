#include "link/TcpLink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ini/TextLimits.h"
#include "link/LinkMessages.h"
#include "link/OpenLink.h"
#include "protocol/FailureLine.h"
#include "protocol/LinkError.h"
#include "protocol/Traffic.h"

namespace qv {

const BilingualText& TcpConnectErrorText(int code) {
    static const BilingualText* const kTexts[] = {
        &kTcpUnableToRegisterServiceText,        // -1
        &kTcpUnableToEstablishConnectionText,    // -2
        &kTcpExistingServerText,                 // -3
        &kTcpFailedToConnectText,                // -4
        &kTcpServerNotRegisteredText,            // -5
        &kTcpTooManyConversationsText,           // -6
        &kTcpReadFailedText,                     // -7
        &kTcpWriteFailedText,                    // -8
        &kTcpInvalidParameterText,               // -9
        &kTcpOutOfMemoryText,                    // -10
        &kTcpTimeoutText,                        // -11
        &kTcpNoConnectionEstablishedText,        // -12
        &kTcpGeneralIoErrorText,                 // -13
        &kTcpConnectionClosedText,               // -14
        &kTcpUnableToLoadSocketLibraryText,      // -15
        &kTcpIncorrectSocketLibraryVersionText,  // -16
        &kTcpNetworkSubsystemNotReadyText,       // -17
        &kTcpConnectionsStillOpenText,           // -18
        &kTcpDisconnectPendingText,              // -19
        &kTcpInfoNotAvailableText,               // -20
    };
    constexpr int kCount = static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0]));
    if (code <= -1 && code >= -kCount) {
        return *kTexts[-code - 1];
    }
    return kTcpOtherErrorText;
}

TcpLink::TcpLink(Context& ctx, const std::string& host, int port)
    : ctx_(ctx),
      trafficName_(std::make_shared<const std::string>(host + ":" + std::to_string(port))),
      place_(TcpPlace(host, port)) {}

int TcpLink::receive() {
    RxCount_ = std::clamp(RxCount_, 0, kFrameBufferSize);
    const int capacity = kFrameBufferSize - RxCount_;
    auto& received = ctx_.proto.ResponseBuffer;
    const int result = ctx_.tcp.clientTCPRead(ctx_.link.tcpHandle, received.data() + RxCount_,
                                              capacity, kTcpReadTimeoutMs);
    if (result > 0) {
        // A platform that returned more than it was offered room for must not push the
        // count past the buffer.
        const int taken = std::min(result, capacity);
        if (!ctx_.proto.exchangeRunning) {
            RecordTraffic(ctx_, *this, TrafficKind::Stray, TrafficPart::OutsideAnswer,
                          received.data() + RxCount_, static_cast<std::size_t>(taken));
        }
        RxCount_ += taken;
    }
    return result;
}

std::vector<std::uint8_t> TcpLink::dropQueued(bool /*keep*/) {
    // A watcher saw these bytes as they came.
    RxCount_ = 0;
    taken_ = 0;
    return {};
}

void TcpLink::send(const std::uint8_t* bytes, int count) {
    ctx_.tcp.clientTCPWrite(ctx_.link.tcpHandle, bytes, count, kTcpWriteTimeoutMs);
}

int TcpLink::read(std::uint8_t* into, int count) {
    const int n = std::clamp(std::min(count, RxCount_ - taken_), 0, kFrameBufferSize);
    // The exchange reads each part to where it already is; another reader gets a copy.
    std::memmove(into, ctx_.proto.ResponseBuffer.data() + taken_, static_cast<std::size_t>(n));
    taken_ += n;
    return n;
}

std::vector<std::uint8_t> TcpLink::takeSurplus() {
    const auto& received = ctx_.proto.ResponseBuffer;
    std::vector<std::uint8_t> surplus(received.begin() + taken_, received.begin() + RxCount_);
    taken_ = RxCount_;
    return surplus;
}

void InitTCP_IP(Context& ctx) {
    if (ctx.link.tcpConnected != 0) {
        ctx.tcp.disconnectFromTCPServer(ctx.link.tcpHandle);
    }
    // The link is there before the conversation, so that its first bytes have a place to go.
    (void)UseLink(ctx);
    ctx.op.showBusy(true);
    unsigned handle = 0;
    ctx.link.LinkOpenResult = ctx.tcp.connectToTCPServerEx(
        handle, ctx.linkSettings.tcpPort, ctx.linkSettings.serverName,
        [&ctx](unsigned h, int event, int error) { return ClientTCPCB(ctx, h, event, error); },
        kTcpConnectTimeoutMs);
    ctx.link.tcpHandle = handle;
    ctx.op.showBusy(false);
    if (ctx.link.LinkOpenResult >= 0) {
        RecordLinkEvent(ctx, UseLink(ctx), "connected", false);
        ctx.link.tcpConnected = 1;
        return;
    }
    RecordLinkEvent(
        ctx, UseLink(ctx),
        std::string("connect failed: ") + TcpConnectErrorText(ctx.link.LinkOpenResult).english,
        true);
    ReportLinkError(ctx, TcpConnectErrorText(ctx.link.LinkOpenResult));
    const int language = ctx.app.language;
    ctx.op.explainFailure(OpenFailureLine(
        language, UseLink(ctx).place(language),
        ReasonOf(LinkSide::Tcp, ctx.link.LinkOpenResult, !ctx.tcp.lastConnectHostUnknown(), false),
        ctx.link.LinkOpenResult));
    ctx.link.tcpConnected = 0;
}

void CloseTcpLink(Context& ctx) {
    if (ctx.link.tcpConnected != 0) {
        if (ctx.openLink) {
            RecordLinkEvent(ctx, *ctx.openLink, "closed", false);
        }
        ctx.tcp.disconnectFromTCPServer(ctx.link.tcpHandle);
        ctx.link.tcpConnected = 0;
    }
}

int ClientTCPCB(Context& ctx, unsigned /*handle*/, int event, int /*error*/) {
    switch (event) {
        case TCP_DATAREADY:
            // A failed read leaves the count where it was; the exchange's wait then decides.
            if (auto* link = dynamic_cast<TcpLink*>(ctx.openLink.get())) {
                link->receive();
            }
            break;
        case TCP_DISCONNECT:
            if (ctx.traffic != nullptr && ctx.openLink) {
                TrafficEntry note;
                note.kind = TrafficKind::Note;
                note.text = "connection closed by the server";
                note.failed = true;
                RecordTraffic(ctx, *ctx.openLink, std::move(note));
            }
            ReportLinkError(ctx, kServerClosedConnectionText);
            if (ctx.openLink) {
                ctx.op.explainFailure(
                    ConnectionEndedLine(ctx.app.language, ctx.openLink->place(ctx.app.language)));
            }
            ctx.link.tcpHandle = 0;
            ctx.link.tcpConnected = 0;
            break;
        default:
            break;
    }
    return 0;
}

std::int32_t TcpPortFromText(const std::string& text) {
    return ParseDecimalPrefix(text).saturatedInt32();
}

}  // namespace qv
