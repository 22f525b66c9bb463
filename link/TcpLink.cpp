/*
 * TCP side of the link. TcpLink holds the conversation handle and a fixed receive buffer.
 * InitTCP_IP connects and sets ctx.link.tcpConnected and tcpHandle, and ClientTCPCB feeds arriving
 * bytes into the buffer. Two counts track the buffer: RxCount_ is the bytes received and taken_ is
 * how many of them the exchange has read. dropQueued resets both before a request, read advances
 * taken_, and takeSurplus hands over the rest.
 */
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
    // The table is indexed by the negated code: -1 is entry 0 and -20 is entry 19. New texts must
    // keep the order given by the trailing comments.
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
    // Codes from -1 down to -kCount select an entry; zero, positive and lower codes get the
    // generic text. For example, -7 gives index 6, kTcpReadFailedText.
    if (code <= -1 && code >= -kCount) {
        return *kTexts[-code - 1];
    }
    return kTcpOtherErrorText;
}

TcpLink::TcpLink(TcpClient& tcp, const LinkSettings& settings)
    : tcp_(tcp),
      host_(settings.serverName),
      port_(settings.tcpPort),
      trafficName_(std::make_shared<const std::string>(host_ + ":" + std::to_string(port_))),
      place_(TcpPlace(host_, port_)) {}

LinkOpenOutcome TcpLink::connect(TcpCallback events) {
    unsigned handle = 0;
    const int code =
        tcp_.connectToTCPServerEx(handle, port_, host_, std::move(events), kTcpConnectTimeoutMs);
    // The handle is stored even when the connect fails, so handle() reports whatever value the
    // platform left in it.
    handle_ = handle;
    if (code >= 0) {
        return {code, OpenFailure::None};
    }
    // A host the platform could not resolve is reported separately from other connect failures.
    return {code, tcp_.lastConnectHostUnknown() ? OpenFailure::HostUnknown : OpenFailure::Platform};
}

int TcpLink::receive() {
    // RxCount_ is clamped first so capacity stays between 0 and kFrameBufferSize; when the buffer
    // is full, the read is offered no room.
    RxCount_ = std::clamp(RxCount_, 0, kFrameBufferSize);
    const int capacity = kFrameBufferSize - RxCount_;
    const int result =
        tcp_.clientTCPRead(handle_, received_.data() + RxCount_, capacity, kTcpReadTimeoutMs);
    if (result > 0) {
        // A platform that returned more than it was offered room for must not push the
        // count past the buffer.
        RxCount_ += std::min(result, capacity);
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
    tcp_.clientTCPWrite(handle_, bytes, count, kTcpWriteTimeoutMs);
}

int TcpLink::read(std::uint8_t* into, int count) {
    // n is never negative and never exceeds the unread bytes or the buffer size. With count 10,
    // RxCount_ 6 and taken_ 2, it copies 4.
    const int n = std::clamp(std::min(count, RxCount_ - taken_), 0, kFrameBufferSize);
    std::memcpy(into, received_.data() + taken_, static_cast<std::size_t>(n));
    taken_ += n;
    return n;
}

std::vector<std::uint8_t> TcpLink::takeSurplus() {
    // Returns the unread tail, then marks all of it taken, so a second call returns nothing.
    std::vector<std::uint8_t> surplus(received_.begin() + taken_, received_.begin() + RxCount_);
    taken_ = RxCount_;
    return surplus;
}

LinkOpenOutcome InitTCP_IP(Context& ctx, const LinkSettings& settings) {
    // An earlier conversation is ended here without recording an event; tcpConnected is set again
    // from the outcome below.
    if (ctx.link.tcpConnected != 0) {
        ctx.tcp.disconnectFromTCPServer(ctx.link.tcpHandle);
    }
    // The link is there before the conversation, so that its first bytes have a place to go.
    TcpLink& link = UseTcpLink(ctx, settings);
    ctx.op.showBusy(true);
    const LinkOpenOutcome outcome =
        link.connect([&ctx, target = &link](unsigned /*handle*/, int event, int /*error*/) {
            return ClientTCPCB(ctx, target, event);
        });
    // The handle is copied whatever the outcome.
    ctx.link.tcpHandle = link.handle();
    ctx.op.showBusy(false);
    if (outcome.opened()) {
        RecordLinkEvent(ctx, link, "connected", false);
        ctx.link.tcpConnected = 1;
        return outcome;
    }
    RecordLinkEvent(ctx, link,
                    std::string("connect failed: ") + TcpConnectErrorText(outcome.code).english,
                    true);
    ReportLinkError(ctx, TcpConnectErrorText(outcome.code));
    const int language = ctx.app.language;
    ctx.op.explainFailure(OpenFailureLine(
        language, link.place(language),
        ReasonOf(LinkSide::Tcp, outcome.code, outcome.failure != OpenFailure::HostUnknown, false),
        outcome.code));
    ctx.link.tcpConnected = 0;
    return outcome;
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

int ClientTCPCB(Context& ctx, TcpLink* target, int event) {
    // A conversation outlives its link when other settings made another one: its bytes have no
    // place to go then, and the link it was made for is gone.
    const bool current = target != nullptr && ctx.openLink.get() == target;
    switch (event) {
        case TCP_DATAREADY:
            if (current) {
                TcpLink& link = *target;
                // A failed read leaves the count where it was; the exchange's wait then decides.
                const int before = link.RxCount();
                link.receive();
                // Only new bytes are recorded, and only outside an exchange; bytes that arrive
                // during an exchange are left for it to read.
                if (link.RxCount() > before && !ctx.proto.exchangeRunning) {
                    RecordTraffic(ctx, link, TrafficKind::Stray, TrafficPart::OutsideAnswer,
                                  link.received().data() + before,
                                  static_cast<std::size_t>(link.RxCount() - before));
                }
            }
            break;
        case TCP_DISCONNECT:
            // The note needs a traffic recorder and an open link. The error is reported either
            // way, but the failure line needs an open link.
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
            if (current) {
                // closed() zeroes the link's handle only when the link is still the open one.
                target->closed();
            }
            ctx.link.tcpHandle = 0;
            ctx.link.tcpConnected = 0;
            break;
        default:
            break;
    }
    // Every event returns 0.
    return 0;
}

std::int32_t TcpPortFromText(const std::string& text) {
    // For example, "  502x" gives 502, and "99999999999" stops at the int32 maximum.
    return ParseDecimalPrefix(text).saturatedInt32();
}

}  // namespace qv
