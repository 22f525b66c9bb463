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

    ctx.events.processSystemEvents();
    LinkSettings s = chosen;
    s.tcpPort = TcpPortFromText(s.portText);

    LinkOpenOutcome opened;
    if (s.protocol == LINK_TCPIP) {
        opened = InitTCP_IP(ctx, s);
    } else {
        // Bytes of a server still talking must not land in the next answer.
        CloseTcpLink(ctx);
        opened = InitRS232(ctx, s);
    }
    if (!opened.opened()) {
        return {ConnectResult::LinkNotOpened, couldNotConnect(ctx), opened, {}};
    }
    ConnectOutcome outcome = CheckComLine(ctx, UseLink(ctx, s), readFrom);
    outcome.open = opened;
    return outcome;
}

ConnectOutcome CheckComLine(Context& ctx, Link& link, MemoryTarget readFrom) {
    const std::optional<std::string> firmware = ReadFirmwareIdentity(ctx, link);
    if (!firmware) {
        return {ConnectResult::NoAnswer, couldNotConnect(ctx), {}, {}};
    }
    ctx.link.FirmwareId = *firmware;
    const FirmwareIdentity id = SplitFirmwareId(ctx.link.FirmwareId);
    if (id.version() != kPanelVersion) {
        return {ConnectResult::FirmwareRefused,
                ctx.text(kFirmwareMismatchText) + id.version() + "\n\n" + couldNotConnect(ctx),
                {},
                {}};
    }
    ctx.op.showStatus(id.shown());

    const std::optional<NameAndSerial> who = ReadNameAndSerial(ctx, link);
    if (!who) {
        return {ConnectResult::NoAnswer, couldNotConnect(ctx), {}, {}};
    }
    ctx.link.SensorName = who->sensorName;
    ctx.link.SerialNumber = who->serialNumber;
    // A serial port that goes away is watched for this sensor to come back.
    ctx.link.sensorKnown =
        &link == ctx.openLink.get() && ctx.openLinkSettings.protocol == LINK_RS232;
    ctx.op.showStatus(std::string("\n") + kSensorLabel + ctx.link.SensorName);
    ctx.op.showStatus(std::string("\n") + ctx.text(kSerialNumberLabel) +
                      std::to_string(who->serialNumber));
    ctx.op.showStatus("\n\n");

    SetLinkOk(ctx);
    if (std::optional<ParameterSet> read = GetPara(ctx, link, readFrom)) {
        ctx.op.linkEstablished();
        return {ConnectResult::Connected, {}, {}, read};
    }
    // The sensor answered the handshake but not the parameter read, which has reported. Leave
    // the operator a way on: connect again, or go offline.
    ctx.op.offerReconnect();
    return {ConnectResult::ParametersNotRead, {}, {}, {}};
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
    ClearLinkOk(ctx);
}

void SetLinkOk(Context& ctx) {
    ctx.link.LinkOk = 1;
}

void ClearLinkOk(Context& ctx) {
    ctx.link.LinkOk = 0;
}

}  // namespace qv
