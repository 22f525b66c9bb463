#include "protocol/DataExchange.h"

#include <algorithm>
#include <string>

#include "protocol/Crc8.h"
#include "protocol/Frame.h"
#include "protocol/LinkError.h"
#include "protocol/ProtocolMessages.h"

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

}  // namespace

int DataExchange(Context& ctx, int sendLength) {
    const ExchangeRunning running(ctx);
    auto& proto = ctx.proto;
    proto.ResponseBuffer.fill(0);
    proto.PortStatus = 0;
    sendLength = std::clamp(sendLength, 0, kFrameBufferSize);
    if (onTcp(ctx)) {
        // Cleared before the write, so no part of the answer can be counted away.
        proto.RxCount = 0;
        ctx.tcp.clientTCPWrite(ctx.link.tcpHandle, proto.TransmitBuffer.data(), sendLength,
                               kTcpWriteTimeoutMs);
    } else {
        // Whatever is still queued belongs to an earlier answer.
        const int port = ctx.linkSettings.comPort;
        ctx.serial.flushInQ(port);
        ctx.serial.flushOutQ(port);
        ctx.serial.comWrt(port, proto.TransmitBuffer.data(), sendLength);
    }
    // A failed write is not reported on its own: no answer comes and the header wait says so.
    const int header = GetHeaderFrame(ctx);
    if (header == 1 && proto.ResponseHeader.length > 0) {
        return GetDataFrame(ctx);
    }
    return header;
}

int GetHeaderFrame(Context& ctx) {
    auto& proto = ctx.proto;
    const Wait wait = WaitForResponseBytes(ctx, kHeaderSize);
    if (!onTcp(ctx) && wait != Wait::PortGone) {
        // Read also after a time-out: what did come leaves the queue with it.
        const int port = ctx.linkSettings.comPort;
        proto.PortStatus = ctx.serial.getComStat(port);
        ctx.serial.comRd(port, proto.ResponseBuffer.data(), kHeaderSize);
    }
    if (wait != Wait::Arrived || proto.PortStatus > 0) {
        ReportNoAnswer(ctx, wait);
        return -1;
    }
    if (CheckHeaderCRC(ctx) != 1) {
        return -1;
    }
    if (proto.ResponseHeader.order == kErrorReplyOrder) {
        if (proto.ResponseHeader.parameter == kErrorUnknownOrder) {
            ReportLinkError(ctx, kInvalidOrderMessage);
            return -1;
        }
        if (proto.ResponseHeader.parameter == kErrorCommunication) {
            ReportLinkError(ctx, kCommunicationErrorMessage);
            return -1;
        }
    }
    return 1;
}

int GetDataFrame(Context& ctx) {
    auto& proto = ctx.proto;
    // CheckHeaderCRC refuses longer headers; the bound also holds for a caller that set the
    // length itself.
    const int length = std::min<int>(proto.ResponseHeader.length, kMaxDataLength);
    Wait wait = Wait::Arrived;
    if (onTcp(ctx)) {
        // On TCP the count includes the header.
        wait = WaitForResponseBytes(ctx, kHeaderSize + length);
    } else {
        // On a serial link the header has already left the queue.
        wait = WaitForResponseBytes(ctx, length);
        if (wait != Wait::PortGone) {
            const int port = ctx.linkSettings.comPort;
            proto.PortStatus = ctx.serial.getComStat(port);
            ctx.serial.comRd(port, proto.ResponseBuffer.data() + kHeaderSize, length);
        }
    }
    if (wait != Wait::Arrived || proto.PortStatus > 0) {
        ReportNoAnswer(ctx, wait);
        return -1;
    }
    if (crc8Update(proto.ResponseBuffer.data(), kHeaderSize, length) !=
        proto.ResponseHeader.dataCrc) {
        ReportLinkError(ctx, kInvalidDataMessage);
        return -1;
    }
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
        proto.RxCount += std::min(result, capacity);
    }
    return result;
}

}  // namespace qv
