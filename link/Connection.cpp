#include "link/Connection.h"

#include "link/OpenLink.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "parameters/Compare.h"
#include "parameters/Transfer.h"

namespace qv {

namespace {

std::string couldNotConnect(const Context& ctx) {
    return ctx.text(kCouldNotConnectText);
}

}  // namespace

ConnectOutcome TryToConnect(Context& ctx, const LinkSettings& chosen, MemoryTarget readFrom) {
    // The port of the previous attempt, even if the selector shows another one by now.
    CloseSerialLink(ctx);
    ctx.link.sensorKnown = false;
    ForgetSensorSets(ctx);
    ctx.op.showStatus(ctx.text(kTryToConnectText));

    LinkSettings& s = ctx.linkSettings;
    s = chosen;
    ctx.events.processSystemEvents();
    s.tcpPort = TcpPortFromText(s.portText);

    if (s.protocol == LINK_RS232) {
        // Bytes of a server still talking must not land in the next answer.
        CloseTcpLink(ctx);
        InitRS232(ctx);
    } else if (s.protocol == LINK_TCPIP) {
        InitTCP_IP(ctx);
    }
    if (ctx.link.LinkOpenResult >= 0) {
        return CheckComLine(ctx, UseLink(ctx), readFrom);
    }
    return {ConnectResult::LinkNotOpened, couldNotConnect(ctx)};
}

ConnectOutcome CheckComLine(Context& ctx, Link& link, MemoryTarget readFrom) {
    const std::optional<std::string> firmware = ReadFirmwareIdentity(ctx, link);
    if (!firmware) {
        return {ConnectResult::NoAnswer, couldNotConnect(ctx)};
    }
    ctx.link.FirmwareId = *firmware;
    const FirmwareIdentity id = SplitFirmwareId(ctx.link.FirmwareId);
    if (id.version() != kPanelVersion) {
        return {ConnectResult::FirmwareRefused,
                ctx.text(kFirmwareMismatchText) + id.version() + "\n\n" + couldNotConnect(ctx)};
    }
    ctx.op.showStatus(id.shown());

    const std::optional<NameAndSerial> who = ReadNameAndSerial(ctx, link);
    if (!who) {
        return {ConnectResult::NoAnswer, couldNotConnect(ctx)};
    }
    ctx.link.SensorName = who->sensorName;
    ctx.link.SerialNumber = who->serialNumber;
    ctx.link.sensorKnown = ctx.linkSettings.protocol == LINK_RS232;
    ctx.op.showStatus(std::string("\n") + kSensorLabel + ctx.link.SensorName);
    ctx.op.showStatus(std::string("\n") + ctx.text(kSerialNumberLabel) +
                      std::to_string(who->serialNumber));
    ctx.op.showStatus("\n\n");

    ctx.link.LinkOk = 1;
    if (GetPara(ctx, link, readFrom)) {
        ctx.op.linkEstablished();
        return {ConnectResult::Connected, {}};
    }
    // The sensor answered the handshake but not the parameter read, which has reported. Leave
    // the operator a way on: connect again, or go offline.
    ctx.op.offerReconnect();
    return {ConnectResult::ParametersNotRead, {}};
}

void Disconnect(Context& ctx) {
    ctx.op.beginOperation();
    // The port actually open is closed, whatever the selector shows now.
    CloseSerialLink(ctx);
    ctx.link.sensorKnown = false;
    CloseTcpLink(ctx);
    ForgetSensorSets(ctx);
    ctx.op.showStatus(ctx.text(kNoSensorConnectedText));
    ctx.op.showOffline();
    ctx.link.LinkOk = 0;
}

}  // namespace qv
