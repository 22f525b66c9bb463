#include "link/Reconnect.h"

#include <string>

#include "link/Connection.h"
#include "link/SerialLink.h"
#include "protocol/DataExchange.h"
#include "protocol/Frame.h"

namespace qv {

namespace {

std::string portName(int port) {
    return "COM" + std::to_string(port) + ": ";
}

// The text at the start of the answer's payload, up to a zero byte, at most `limit` bytes.
std::string answerText(const Context& ctx, std::size_t limit) {
    const auto* begin = reinterpret_cast<const char*>(&ctx.proto.ResponseBuffer[kHeaderSize]);
    std::size_t n = 0;
    while (n < limit && begin[n] != '\0') {
        ++n;
    }
    return std::string(begin, n);
}

}  // namespace

void WatchForKnownSensor(Context& ctx, int port) {
    if (!ctx.app.reconnectSameSensor || !ctx.link.sensorKnown ||
        ctx.linkSettings.protocol != LINK_RS232 || port != ctx.linkSettings.comPort) {
        return;
    }
    ctx.link.watchedComPort = static_cast<std::uint16_t>(port);
    // The port's ports/ entry or stable name is what is watched when no device was named.
    ctx.serial.watchForDevice(port, ctx.linkSettings.comDevice, kReturnCheckSeconds,
                              [&ctx](int back) { KnownSensorPortBack(ctx, back); });
}

void StopWatchingForSensor(Context& ctx) {
    if (ctx.link.watchedComPort != 0) {
        ctx.serial.stopWatching(ctx.link.watchedComPort);
        ctx.link.watchedComPort = 0;
    }
}

void KnownSensorPortBack(Context& ctx, int port) {
    if (ctx.app.operationRunning || ctx.proto.exchangeRunning) {
        ctx.serial.watchForDevice(port, ctx.linkSettings.comDevice, kReturnCheckSeconds,
                                  [&ctx](int back) { KnownSensorPortBack(ctx, back); });
        return;
    }
    ctx.link.watchedComPort = 0;
    const std::string knownName = ctx.link.SensorName;
    const std::uint16_t knownSerial = ctx.link.SerialNumber;
    ctx.op.beginOperation();
    InitRS232(ctx);
    if (ctx.link.LinkOpenResult < 0) {
        ctx.op.endOperation();
        return;
    }
    // Failures are reported by the exchange, as in any handshake.
    FillTxBuf(ctx, ReadFirmwareId, 0, 0);
    if (DataExchange(ctx, kHeaderSize) != 1) {
        CloseSerialLink(ctx);
        ctx.op.endOperation();
        return;
    }
    const std::string firmware = answerText(ctx, kFirmwareIdLength);
    FillTxBuf(ctx, ReadSerialNumber, 0, 0);
    if (DataExchange(ctx, kHeaderSize) != 1) {
        CloseSerialLink(ctx);
        ctx.op.endOperation();
        return;
    }
    const std::size_t nameLength =
        std::min<std::size_t>(ctx.proto.ResponseHeader.length, kSensorNameLength);
    const std::string name = answerText(ctx, nameLength);
    const std::uint16_t serial = ctx.proto.ResponseHeader.parameter;
    const bool sameVersion = SplitFirmwareId(firmware).version() == kPanelVersion;
    if (sameVersion && name == knownName && serial == knownSerial) {
        ctx.op.showStatus(portName(port) + ctx.text(kSameSensorBackText) + std::to_string(serial) +
                          ctx.text(kSameSensorLinkText));
        ctx.link.LinkOk = 1;
        ctx.op.endOperation();
        ctx.op.linkEstablished();
        return;
    }
    ctx.op.showStatus(portName(port) + ctx.text(kOtherSensorText) + name + ", " +
                      ctx.text(kSerialNumberLabel) + std::to_string(serial) +
                      ctx.text(kOtherSensorHintText));
    CloseSerialLink(ctx);
    ctx.op.endOperation();
}

}  // namespace qv
