#include "protocol/DataExchange.h"

#include <algorithm>
#include <string>
#include <vector>

#include "protocol/Crc8.h"
#include "protocol/Frame.h"
#include "protocol/LinkError.h"
#include "protocol/ProtocolMessages.h"
#include "protocol/Traffic.h"

namespace qv {

namespace {

// A platform timer resolves milliseconds; asking it to wait less returns at once, and the
// wait would go round without blocking until the clock passed the limit.
constexpr double kShortestWaitSeconds = 0.001;

bool onTcp(const Context& ctx) {
    return ctx.linkSettings.protocol == LINK_TCPIP;
}

enum class Wait { Arrived, TimedOut, PortGone };

// Lets the event loop run until RxCount reaches `needed` or the wait has lasted
// kResponseWaitSeconds. Each pass handles pending events, samples the count (on a serial link
// the input-queue length; on TCP the data-ready handler has counted) and then tests the time
// first: a pass that finds the time up and enough bytes has not timed out. A pass that is not
// done blocks in the event loop until the next event or the deadline. A serial port that was
// usable and is no more (its device went away) ends the wait at once: nothing more can come.
Wait WaitForResponseBytes(Context& ctx, int needed) {
    const double start = ctx.clock.timer();
    bool portSeen = false;
    for (;;) {
        ctx.events.processSystemEvents();
        if (!onTcp(ctx)) {
            const int queued = ctx.serial.getInQLen(ctx.linkSettings.comPort);
            if (queued == SERIAL_PORT_NOT_OPEN && portSeen) {
                return Wait::PortGone;
            }
            portSeen = portSeen || queued >= 0;
            ctx.proto.RxCount = queued;
        }
        const double elapsed = ctx.clock.timer() - start;
        if (elapsed > kResponseWaitSeconds) {
            return ctx.proto.RxCount < needed ? Wait::TimedOut : Wait::Arrived;
        }
        if (ctx.proto.RxCount >= needed) {
            return Wait::Arrived;
        }
        ctx.events.waitForEvents(std::max(kResponseWaitSeconds - elapsed, kShortestWaitSeconds));
    }
}

// The time-out report, and for a device that went away one line more naming the cause; the
// port is closed then, so the next connection attempt opens it afresh.
void ReportNoAnswer(Context& ctx, Wait wait) {
    ctx.proto.lastEnd = wait == Wait::PortGone ? ExchangeEnd::PortGone : ExchangeEnd::TimedOut;
    ReportLinkError(ctx, kTimeoutMessage);
    if (wait != Wait::PortGone) {
        return;
    }
    const int port = ctx.linkSettings.comPort;
    ctx.op.showStatus("COM" + std::to_string(port) + ": " + ctx.text(kPortGoneMessage) + "\n");
    ctx.serial.closeCom(port);
    if (ctx.link.openComPort == port) {
        ctx.link.openComPort = 0;
    }
}

// Marks the exchange as running for as long as it is in scope.
class ExchangeRunning {
  public:
    explicit ExchangeRunning(Context& ctx) : ctx_(ctx), outer_(ctx.proto.exchangeRunning) {
        ctx_.proto.exchangeRunning = true;
    }
    ~ExchangeRunning() { ctx_.proto.exchangeRunning = outer_; }
    ExchangeRunning(const ExchangeRunning&) = delete;
    ExchangeRunning& operator=(const ExchangeRunning&) = delete;

  private:
    Context& ctx_;
    bool outer_;
};

// What stands in the queue of a serial port before a request belongs to no answer of it. It
// goes anyway; a watcher sees it first.
void recordStraySerialBytes(Context& ctx, int port) {
    const int queued = ctx.serial.getInQLen(port);
    if (queued <= 0) {
        return;
    }
    std::vector<std::uint8_t> stray(static_cast<std::size_t>(queued));
    const int read = ctx.serial.comRd(port, stray.data(), queued);
    if (read > 0) {
        RecordTraffic(ctx, TrafficKind::Stray, TrafficPart::LeftOver, stray.data(),
                      static_cast<std::size_t>(read));
    }
}

// The answer's bytes on TCP beyond what the exchange took: an over-long answer, or the rest of
// one the header already refused.
void recordTcpSurplus(Context& ctx, int consumed) {
    const int surplus = ctx.proto.RxCount - consumed;
    if (surplus > 0) {
        RecordTraffic(ctx, TrafficKind::Received, TrafficPart::Surplus,
                      ctx.proto.ResponseBuffer.data() + consumed,
                      static_cast<std::size_t>(surplus));
    }
}

}  // namespace

int DataExchange(Context& ctx, int sendLength) {
    const ExchangeRunning running(ctx);
    auto& proto = ctx.proto;
    proto.ResponseBuffer.fill(0);
    proto.PortStatus = 0;
    sendLength = std::clamp(sendLength, 0, kFrameBufferSize);
    const bool watched = ctx.traffic != nullptr;
    const double start = watched ? ctx.clock.timer() : 0;
    if (watched) {
        ++proto.exchangeNumber;
    }
    if (onTcp(ctx)) {
        // Cleared before the write, so no part of the answer can be counted away.
        proto.RxCount = 0;
        ctx.tcp.clientTCPWrite(ctx.link.tcpHandle, proto.TransmitBuffer.data(), sendLength,
                               kTcpWriteTimeoutMs);
    } else {
        // Whatever is still queued belongs to an earlier answer.
        const int port = ctx.linkSettings.comPort;
        if (watched) {
            recordStraySerialBytes(ctx, port);
        }
        ctx.serial.flushInQ(port);
        ctx.serial.flushOutQ(port);
        ctx.serial.comWrt(port, proto.TransmitBuffer.data(), sendLength);
    }
    if (watched) {
        RecordTraffic(ctx, TrafficKind::Sent, TrafficPart::Request, proto.TransmitBuffer.data(),
                      static_cast<std::size_t>(sendLength));
    }
    // A failed write is not reported on its own: no answer comes and the header wait says so.
    int result = GetHeaderFrame(ctx);
    if (result == 1 && proto.ResponseHeader.length > 0) {
        result = GetDataFrame(ctx);
    }
    if (watched) {
        if (onTcp(ctx)) {
            const int answer =
                proto.lastEnd == ExchangeEnd::Answered || proto.lastEnd == ExchangeEnd::DataInvalid
                    ? kHeaderSize + proto.ResponseHeader.length
                    : kHeaderSize;
            recordTcpSurplus(ctx, std::min(answer, proto.RxCount));
        }
        TrafficEntry end;
        end.kind = TrafficKind::Outcome;
        end.expected = proto.TransmitBuffer[kHeaderOrderOffset];
        end.end = static_cast<std::uint8_t>(proto.lastEnd);
        end.elapsed = ctx.clock.timer() - start;
        end.failed = result != 1;
        RecordTraffic(ctx, std::move(end));
    }
    return result;
}

int GetHeaderFrame(Context& ctx) {
    auto& proto = ctx.proto;
    const Wait wait = WaitForResponseBytes(ctx, kHeaderSize);
    int got = onTcp(ctx) ? std::min(proto.RxCount, kHeaderSize) : 0;
    if (!onTcp(ctx) && wait != Wait::PortGone) {
        // Read also after a time-out: what did come leaves the queue with it.
        const int port = ctx.linkSettings.comPort;
        proto.PortStatus = ctx.serial.getComStat(port);
        got = ctx.serial.comRd(port, proto.ResponseBuffer.data(), kHeaderSize);
    }
    if (ctx.traffic != nullptr && got > 0) {
        RecordTraffic(ctx, TrafficKind::Received, TrafficPart::Header, proto.ResponseBuffer.data(),
                      static_cast<std::size_t>(got));
    }
    if (wait != Wait::Arrived || proto.PortStatus > 0) {
        ReportNoAnswer(ctx, wait);
        return -1;
    }
    if (CheckHeaderCRC(ctx) != 1) {
        proto.lastEnd = ExchangeEnd::HeaderInvalid;
        return -1;
    }
    if (proto.ResponseHeader.order == kErrorReplyOrder) {
        if (proto.ResponseHeader.parameter == kErrorUnknownOrder) {
            proto.lastEnd = ExchangeEnd::ErrorReplyUnknownOrder;
            ReportLinkError(ctx, kInvalidOrderMessage);
            return -1;
        }
        if (proto.ResponseHeader.parameter == kErrorCommunication) {
            proto.lastEnd = ExchangeEnd::ErrorReplyCommunication;
            ReportLinkError(ctx, kCommunicationErrorMessage);
            return -1;
        }
    }
    proto.lastEnd = ExchangeEnd::Answered;
    return 1;
}

int GetDataFrame(Context& ctx) {
    auto& proto = ctx.proto;
    // CheckHeaderCRC refuses longer headers; the bound also holds for a caller that set the
    // length itself.
    const int length = std::min<int>(proto.ResponseHeader.length, kMaxDataLength);
    Wait wait = Wait::Arrived;
    int got = 0;
    if (onTcp(ctx)) {
        // On TCP the count includes the header.
        wait = WaitForResponseBytes(ctx, kHeaderSize + length);
        got = std::clamp(proto.RxCount - kHeaderSize, 0, length);
    } else {
        // On a serial link the header has already left the queue.
        wait = WaitForResponseBytes(ctx, length);
        if (wait != Wait::PortGone) {
            const int port = ctx.linkSettings.comPort;
            proto.PortStatus = ctx.serial.getComStat(port);
            got = ctx.serial.comRd(port, proto.ResponseBuffer.data() + kHeaderSize, length);
        }
    }
    if (ctx.traffic != nullptr && got > 0) {
        const std::uint8_t* data = proto.ResponseBuffer.data() + kHeaderSize;
        TrafficEntry part;
        part.kind = TrafficKind::Received;
        part.part = TrafficPart::Data;
        part.bytes.assign(data, data + got);
        part.expected = static_cast<std::uint16_t>(length);
        part.dataCrc = proto.ResponseHeader.dataCrc;
        RecordTraffic(ctx, std::move(part));
    }
    if (wait != Wait::Arrived || proto.PortStatus > 0) {
        ReportNoAnswer(ctx, wait);
        return -1;
    }
    if (crc8Update(proto.ResponseBuffer.data(), kHeaderSize, length) !=
        proto.ResponseHeader.dataCrc) {
        proto.lastEnd = ExchangeEnd::DataInvalid;
        ReportLinkError(ctx, kInvalidDataMessage);
        return -1;
    }
    proto.lastEnd = ExchangeEnd::Answered;
    return 1;
}

int ReceiveTcpData(Context& ctx) {
    auto& proto = ctx.proto;
    proto.RxCount = std::clamp(proto.RxCount, 0, kFrameBufferSize);
    const int capacity = kFrameBufferSize - proto.RxCount;
    const int result =
        ctx.tcp.clientTCPRead(ctx.link.tcpHandle, proto.ResponseBuffer.data() + proto.RxCount,
                              capacity, kTcpReadTimeoutMs);
    if (result > 0) {
        // A platform that returned more than it was offered room for must not push the
        // count past the buffer.
        const int taken = std::min(result, capacity);
        if (!proto.exchangeRunning) {
            RecordTraffic(ctx, TrafficKind::Stray, TrafficPart::OutsideAnswer,
                          proto.ResponseBuffer.data() + proto.RxCount,
                          static_cast<std::size_t>(taken));
        }
        proto.RxCount += taken;
    }
    return result;
}

}  // namespace qv
