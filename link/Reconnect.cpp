/*
 * Restores a serial link after its port vanished. WatchForKnownSensor asks the platform to poll
 * the lost port every kReturnCheckSeconds, and the callback, KnownSensorPortBack, reopens the port
 * and reads the sensor's identity. ctx.link.watchedComPort is the shared state: nonzero means a
 * watch is pending, and StopWatchingForSensor clears it. The callback re-arms the watch while an
 * operation or exchange is running.
 */
#include "link/Reconnect.h"

#include <string>

#include "core/SerialPortName.h"
#include "link/Connection.h"
#include "link/Handshake.h"
#include "link/OpenLink.h"
#include "link/SerialLink.h"
#include "parameters/Compare.h"

namespace qv {

namespace {

std::string portName(int port) {
    return SerialPortName(port) + ": ";
}

}  // namespace

void WatchForKnownSensor(Context& ctx, int port) {
    // Only an RS-232 link is watched, and only when the lost port is its port, a sensor was
    // identified on it and the option is set; every other case returns without a watch.
    if (!ctx.app.reconnectSameSensor || !ctx.link.sensorKnown ||
        ctx.openLinkSettings.protocol != LINK_RS232 || port != ctx.openLinkSettings.comPort) {
        return;
    }
    ctx.link.watchedComPort = static_cast<std::uint16_t>(port);
    // The port's ports/ entry or stable name is what is watched when no device was named.
    ctx.serial.watchForDevice(port, ctx.openLinkSettings.comDevice, kReturnCheckSeconds,
                              [&ctx](int back) { KnownSensorPortBack(ctx, back); });
}

void StopWatchingForSensor(Context& ctx) {
    if (ctx.link.watchedComPort != 0) {
        ctx.serial.stopWatching(ctx.link.watchedComPort);
        ctx.link.watchedComPort = 0;
    }
}

void KnownSensorPortBack(Context& ctx, int port) {
    // While busy, the watch is renewed with the same callback, so the check repeats at the next
    // poll instead of being dropped.
    if (ctx.app.operationRunning || ctx.proto.exchangeRunning) {
        ctx.serial.watchForDevice(port, ctx.openLinkSettings.comDevice, kReturnCheckSeconds,
                                  [&ctx](int back) { KnownSensorPortBack(ctx, back); });
        return;
    }
    ctx.link.watchedComPort = 0;
    // Copied before ForgetSensorRam runs, so the comparison below uses the values known before the
    // port was lost.
    const std::string knownName = ctx.link.SensorName;
    const std::uint16_t knownSerial = ctx.link.SerialNumber;
    // The sensor may have been switched off and on meanwhile, running its EEPROM again.
    ForgetSensorRam(ctx);
    ctx.op.beginOperation();
    // The settings the sensor was found with.
    const LinkSettings settings = ctx.openLinkSettings;
    if (!InitRS232(ctx, settings).opened()) {
        ctx.op.endOperation();
        return;
    }
    // Failures are reported by the exchange, as in any handshake.
    const std::optional<SensorIdentity> who = ReadSensorIdentity(ctx, UseLink(ctx, settings));
    if (!who) {
        CloseSerialLink(ctx);
        ctx.op.endOperation();
        return;
    }
    const std::string& name = who->sensorName;
    const std::uint16_t serial = who->serialNumber;
    const bool sameVersion = SplitFirmwareId(who->firmwareId).version() == kPanelVersion;
    // Firmware version, name and serial number must all match. The same name and serial under
    // another version counts as another sensor, and the port is closed.
    if (sameVersion && name == knownName && serial == knownSerial) {
        ctx.op.showStatus(portName(port) + ctx.text(kSameSensorBackText) + std::to_string(serial) +
                          ctx.text(kSameSensorLinkText));
        SetLinkOk(ctx);
        ctx.op.endOperation();
        ctx.op.linkEstablished();
        return;
    }
    ForgetSensorSets(ctx);
    ctx.op.showStatus(portName(port) + ctx.text(kOtherSensorText) + name + ", " +
                      ctx.text(kSerialNumberLabel) + std::to_string(serial) +
                      ctx.text(kOtherSensorHintText));
    CloseSerialLink(ctx);
    ctx.op.endOperation();
}

}  // namespace qv
