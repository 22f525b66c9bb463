/*
 * Serial side of the link. SerialLink wraps one platform port number for the exchange's send and
 * read calls. InitRS232 opens the port and records it in ctx.link.openComPort, and CloseSerialLink
 * closes it and clears that number. SerialOpenOutcome classifies open errors and
 * SerialOpenErrorText gives their text. While a port is held, the platform's device-lost callback
 * goes to SerialDeviceLost, which closes the port when no exchange runs and then starts the watch
 * for the sensor's return.
 */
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
    // An out-of-range index, such as kBaudRates.size() itself, falls back to the default rate
    // instead of reading past the table.
    return baudIndex < kBaudRates.size() ? kBaudRates[baudIndex] : kBaudRates[kDefaultBaudIndex];
}

const BilingualText& SerialOpenErrorText(int code) {
    // Any code not listed, including non-negative ones, maps to the generic text.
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

SerialLink::SerialLink(SerialPorts& ports, const LinkSettings& settings,
                       std::function<void()> onGone)
    : ports_(ports),
      port_(settings.comPort),
      device_(settings.comDevice),
      rate_(BaudRateForIndex(settings.baudIndex)),
      onGone_(std::move(onGone)),
      trafficName_(std::make_shared<const std::string>(SerialPortName(port_, device_) + " " +
                                                       std::to_string(rate_))) {}

LinkOpenOutcome SerialLink::open() {
    // Closing a port that is not open does no harm; its result tells nothing useful.
    ports_.closeCom(port_);
    const int code = ports_.openComConfig(port_, device_, rate_, PARITY_NONE, kSerialDataBits,
                                          kSerialStopBits, kSerialQueueSize, kSerialQueueSize);
    if (code < 0) {
        // The platform's denial flag is asked for only on SERIAL_CANNOT_OPEN; every other code is
        // classified by the code alone.
        return SerialOpenOutcome(code, code == SERIAL_CANNOT_OPEN && ports_.lastOpenDenied());
    }
    ports_.setComTime(port_, kSerialTimeoutSeconds);
    // Both queues are emptied after the time-out is set, so the first request starts with no bytes
    // left over from before the reopen.
    ports_.flushInQ(port_);
    ports_.flushOutQ(port_);
    ports_.setCTSMode(port_, 0);
    return {code, OpenFailure::None};
}

LinkOpenOutcome SerialOpenOutcome(int code, bool denied) {
    if (code >= 0) {
        return {code, OpenFailure::None};
    }
    // Denial is checked before the code, so it wins even for codes that would otherwise mean the
    // device is gone.
    if (denied) {
        return {code, OpenFailure::AccessDenied};
    }
    if (code == SERIAL_NO_PORT_FOUND || code == SERIAL_INVALID_PORT) {
        return {code, OpenFailure::DeviceGone};
    }
    return {code, OpenFailure::Platform};
}

std::vector<std::uint8_t> SerialLink::dropQueued(bool keep) {
    std::vector<std::uint8_t> dropped;
    // With keep false nothing is read, but both queues are still flushed afterwards. A short or
    // failed read shrinks the vector: 12 bytes queued with comRd returning -1 gives an empty
    // result.
    const int queued = keep ? ports_.getInQLen(port_) : 0;
    if (queued > 0) {
        dropped.resize(static_cast<std::size_t>(queued));
        const int read = ports_.comRd(port_, dropped.data(), queued);
        dropped.resize(static_cast<std::size_t>(std::max(read, 0)));
    }
    ports_.flushInQ(port_);
    ports_.flushOutQ(port_);
    return dropped;
}

void SerialLink::send(const std::uint8_t* bytes, int count) {
    ports_.comWrt(port_, bytes, count);
}

int SerialLink::bytesWaiting() {
    const int queued = ports_.getInQLen(port_);
    // The platform's not-open code becomes the Link interface's kNotOpen; other negative values
    // pass through unchanged.
    return queued == SERIAL_PORT_NOT_OPEN ? kNotOpen : queued;
}

int SerialLink::read(std::uint8_t* into, int count) {
    return ports_.comRd(port_, into, count);
}

int SerialLink::lineErrors() {
    return ports_.getComStat(port_);
}

void SerialLink::closeGone() {
    ports_.closeCom(port_);
    // The port is closed before onGone_ runs, so the callback always sees it closed.
    if (onGone_) {
        onGone_();
    }
}

std::string SerialLink::name() const {
    return SerialPortName(port_);
}

std::string SerialLink::place(int language) const {
    // The place uses the configured device first, then the platform's device for the port number,
    // then the COM name.
    std::string device = device_;
    if (device.empty()) {
        device = ports_.describeCom(port_).device;
    }
    if (device.empty()) {
        device = name();
    }
    return SerialPlace(language, device, rate_);
}

LinkOpenOutcome InitRS232(Context& ctx, const LinkSettings& settings) {
    // The port held open may not be the one the settings name now.
    CloseSerialLink(ctx);
    SerialLink& link = UseSerialLink(ctx, settings);
    const LinkOpenOutcome outcome = link.open();
    if (outcome.opened()) {
        RecordLinkEvent(ctx, link, "opened", false);
        ctx.link.openComPort = static_cast<std::uint16_t>(link.port());
        // The device-lost handler is installed only after a successful open; CloseSerialLink
        // removes it again.
        ctx.serial.onDeviceLost([&ctx](int lost) { SerialDeviceLost(ctx, lost); });
        return outcome;
    }
    const bool denied = outcome.failure == OpenFailure::AccessDenied;
    RecordLinkEvent(ctx, link,
                    std::string("open failed: ") + SerialOpenErrorText(outcome.code).english +
                        (denied ? " (permission denied)" : ""),
                    true);
    if (denied) {
        // The report and what mends it, as one entry of the status box.
        const std::string report = std::string(ctx.text(kSerialCannotOpenText)) + "\n" +
                                   ctx.text(kSerialAccessDeniedHintText);
        // The composed text is already in the current language, so it serves as both halves of the
        // bilingual text.
        ReportLinkError(ctx, BilingualText{report.c_str(), report.c_str()});
    } else {
        ReportLinkError(ctx, SerialOpenErrorText(outcome.code));
    }
    const int language = ctx.app.language;
    ctx.op.explainFailure(OpenFailureLine(language, link.place(language),
                                          ReasonOf(LinkSide::Serial, outcome.code, true, denied),
                                          outcome.code));
    return outcome;
}

void SerialDeviceLost(Context& ctx, int port) {
    // The port counts as held only when it is the one InitRS232 recorded. A lost port that is not
    // held skips the close but can still be watched.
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
    // Called for held and unheld ports alike; WatchForKnownSensor decides for itself whether to
    // watch.
    WatchForKnownSensor(ctx, port);
}

void CloseSerialLink(Context& ctx) {
    // The handler is removed and any watch ended first, even when no port is held.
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
