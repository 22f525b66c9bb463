#include "link/SerialLink.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/SerialPortName.h"
#include "link/LinkMessages.h"
#include "link/OpenLink.h"
#include "link/Reconnect.h"
#include "protocol/FailureLine.h"
#include "protocol/LinkError.h"
#include "protocol/ProtocolMessages.h"

namespace qv {

long BaudRateForIndex(unsigned baudIndex) {
    return baudIndex < kBaudRates.size() ? kBaudRates[baudIndex] : kBaudRates[kDefaultBaudIndex];
}

const BilingualText& SerialOpenErrorText(int code) {
    switch (code) {
        case SERIAL_UNKNOWN_SYSTEM_ERROR:
            return kSerialUnknownSystemErrorText;
        case SERIAL_INVALID_PORT:
            return kSerialInvalidPortText;
        case SERIAL_PORT_NOT_OPEN:
            return kSerialPortNotOpenText;
        case SERIAL_IO_ERROR:
            return kSerialIoErrorText;
        case SERIAL_NO_PORT_FOUND:
            return kSerialNoPortFoundText;
        case SERIAL_CANNOT_OPEN:
            return kSerialCannotOpenText;
        case SERIAL_INVALID_BAUD:
            return kSerialInvalidBaudText;
        case SERIAL_TIMEOUT:
            return kSerialTimeoutText;
        default:
            return kSerialOtherErrorText;
    }
}

SerialLink::SerialLink(Context& ctx, int port, const std::string& device, long rate)
    : ctx_(ctx),
      port_(port),
      device_(device),
      rate_(rate),
      trafficName_(std::make_shared<const std::string>(SerialPortName(port, device) + " " +
                                                       std::to_string(rate))) {}

std::vector<std::uint8_t> SerialLink::dropQueued(bool keep) {
    std::vector<std::uint8_t> dropped;
    const int queued = keep ? ctx_.serial.getInQLen(port_) : 0;
    if (queued > 0) {
        dropped.resize(static_cast<std::size_t>(queued));
        const int read = ctx_.serial.comRd(port_, dropped.data(), queued);
        dropped.resize(static_cast<std::size_t>(std::max(read, 0)));
    }
    ctx_.serial.flushInQ(port_);
    ctx_.serial.flushOutQ(port_);
    return dropped;
}

void SerialLink::send(const std::uint8_t* bytes, int count) {
    ctx_.serial.comWrt(port_, bytes, count);
}

int SerialLink::bytesWaiting() {
    const int queued = ctx_.serial.getInQLen(port_);
    return queued == SERIAL_PORT_NOT_OPEN ? kNotOpen : queued;
}

int SerialLink::read(std::uint8_t* into, int count) {
    return ctx_.serial.comRd(port_, into, count);
}

int SerialLink::lineErrors() {
    return ctx_.serial.getComStat(port_);
}

void SerialLink::closeGone() {
    ctx_.serial.closeCom(port_);
    if (ctx_.link.openComPort == port_) {
        ctx_.link.openComPort = 0;
    }
}

std::string SerialLink::name() const {
    return SerialPortName(port_);
}

std::string SerialLink::place(int language) const {
    std::string device = device_;
    if (device.empty()) {
        device = ctx_.serial.describeCom(port_).device;
    }
    if (device.empty()) {
        device = name();
    }
    return SerialPlace(language, device, rate_);
}

void InitRS232(Context& ctx) {
    const int port = ctx.linkSettings.comPort;
    // The port held open may not be the one the settings name now.
    CloseSerialLink(ctx);
    // Closing a port that is not open does no harm; its result tells nothing useful.
    ctx.serial.closeCom(port);
    const long rate = BaudRateForIndex(ctx.linkSettings.baudIndex);
    ctx.link.LinkOpenResult = ctx.serial.openComConfig(
        port, ctx.linkSettings.comDevice, rate, PARITY_NONE, kSerialDataBits, kSerialStopBits,
        kSerialQueueSize, kSerialQueueSize);
    if (ctx.link.LinkOpenResult >= 0) {
        RecordLinkEvent(ctx, UseLink(ctx), "opened", false);
        ctx.link.openComPort = static_cast<std::uint16_t>(port);
        ctx.serial.onDeviceLost([&ctx](int lost) { SerialDeviceLost(ctx, lost); });
        ctx.serial.setComTime(port, kSerialTimeoutSeconds);
        ctx.serial.flushInQ(port);
        ctx.serial.flushOutQ(port);
        ctx.serial.setCTSMode(port, 0);
        return;
    }
    const bool denied = ctx.serial.lastOpenDenied();
    RecordLinkEvent(ctx, UseLink(ctx),
                    std::string("open failed: ") +
                        SerialOpenErrorText(ctx.link.LinkOpenResult).english +
                        (denied ? " (permission denied)" : ""),
                    true);
    if (ctx.link.LinkOpenResult == SERIAL_CANNOT_OPEN && denied) {
        // The report and what mends it, as one entry of the status box.
        const std::string report = std::string(ctx.text(kSerialCannotOpenText)) + "\n" +
                                   ctx.text(kSerialAccessDeniedHintText);
        ReportLinkError(ctx, BilingualText{report.c_str(), report.c_str()});
    } else {
        ReportLinkError(ctx, SerialOpenErrorText(ctx.link.LinkOpenResult));
    }
    const int language = ctx.app.language;
    ctx.op.explainFailure(
        OpenFailureLine(language, UseLink(ctx).place(language),
                        ReasonOf(LinkSide::Serial, ctx.link.LinkOpenResult, true, denied),
                        ctx.link.LinkOpenResult));
}

void SerialDeviceLost(Context& ctx, int port) {
    const bool held = port == ctx.link.openComPort;
    // A running exchange sees the port go and reports it itself, once.
    if (held && ctx.openLink) {
        RecordLinkEvent(ctx, *ctx.openLink, "device gone", true);
    }
    if (held && !ctx.proto.exchangeRunning) {
        CloseSerialLink(ctx);
        const std::string report = SerialPortName(port) + ": " + ctx.text(kPortGoneMessage);
        ReportLinkError(ctx, BilingualText{report.c_str(), report.c_str()});
    }
    WatchForKnownSensor(ctx, port);
}

void CloseSerialLink(Context& ctx) {
    ctx.serial.onDeviceLost(nullptr);
    StopWatchingForSensor(ctx);
    if (ctx.link.openComPort != 0) {
        if (ctx.openLink) {
            RecordLinkEvent(ctx, *ctx.openLink, "closed", false);
        }
        ctx.serial.closeCom(ctx.link.openComPort);
        ctx.link.openComPort = 0;
    }
}

void ListComPorts(Context& ctx) {
    std::vector<int> ports;
    const int n = ctx.serial.locateCom(ports, kMaxListedComPorts);
    if (n == 0) {
        return;
    }
    ctx.op.showStatus(ctx.text(kComPortsHeadingText));
    // Never more than the listing holds, whatever count the platform claims.
    const int listed = n < 0 ? 0 : std::min(n, static_cast<int>(ports.size()));
    for (int i = 0; i < listed; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "COM%d\n", ports[static_cast<std::size_t>(i)]);
        ctx.op.showStatus(line);
    }
    ctx.op.showStatus("\n");
}

}  // namespace qv
