#include "link/Connection.h"

#include <algorithm>
#include <cstring>

#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "parameters/Transfer.h"
#include "protocol/DataExchange.h"
#include "protocol/Frame.h"

namespace qv {

namespace {

// The text at `data` up to its first zero byte, but never more than `limit` bytes.
std::string boundedText(const std::uint8_t* data, std::size_t limit) {
    const auto* begin = reinterpret_cast<const char*>(data);
    const auto* end = static_cast<const char*>(std::memchr(begin, 0, limit));
    return std::string(begin, end != nullptr ? end : begin + limit);
}

// One step of splitting a C string by a delimiter set: skip leading delimiters, take the
// characters up to the next delimiter or the end, consume that delimiter. Once the text is used
// up, this and every later step finds nothing.
class Tokenizer {
  public:
    explicit Tokenizer(std::string text) : text_(std::move(text)) {}

    std::string next(const char* delimiters) {
        if (done_) {
            return {};
        }
        const auto start = text_.find_first_not_of(delimiters, pos_);
        if (start == std::string::npos) {
            done_ = true;
            return {};
        }
        const auto stop = text_.find_first_of(delimiters, start);
        if (stop == std::string::npos) {
            pos_ = text_.size();
            done_ = true;
            return text_.substr(start);
        }
        pos_ = stop + 1;
        return text_.substr(start, stop - start);
    }

  private:
    std::string text_;
    std::size_t pos_ = 0;
    bool done_ = false;
};

std::string couldNotConnect(const Context& ctx) {
    return ctx.text(kCouldNotConnectText);
}

}  // namespace

FirmwareIdentity SplitFirmwareId(const std::string& identity) {
    Tokenizer tokens(identity);
    FirmwareIdentity id;
    id.token1 = tokens.next(".");
    id.token2 = tokens.next(".");
    id.token3 = tokens.next(" ");
    id.token4 = tokens.next("");
    return id;
}

void CloseOrOffline(Context& ctx, const std::string& report) {
    const int choice =
        ctx.op.chooseCloseOrOffline(ctx.text(kPopupTitle), report, ctx.text(kCloseOrOfflineText),
                                    ctx.text(kCloseButtonText), ctx.text(kOfflineButtonText));
    if (choice == 2) {
        Disconnect(ctx);
    } else {
        ctx.events.quitUserInterface(0);
    }
}

ConnectResult TryToConnect(Context& ctx, const LinkSettings& chosen) {
    // The port of the previous attempt, even if the selector shows another one by now.
    CloseSerialLink(ctx);
    ctx.link.sensorKnown = false;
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
        return CheckComLine(ctx);
    }
    CloseOrOffline(ctx, couldNotConnect(ctx));
    return ConnectResult::LinkNotOpened;
}

ConnectResult CheckComLine(Context& ctx) {
    auto& proto = ctx.proto;
    FillTxBuf(ctx, ReadFirmwareId, 0, 0);
    if (DataExchange(ctx, kHeaderSize) != 1) {
        CloseOrOffline(ctx, couldNotConnect(ctx));
        return ConnectResult::NoAnswer;
    }
    ctx.link.FirmwareId = boundedText(&proto.ResponseBuffer[kHeaderSize], kFirmwareIdLength);
    const FirmwareIdentity id = SplitFirmwareId(ctx.link.FirmwareId);
    if (id.version() != kPanelVersion) {
        CloseOrOffline(
            ctx, ctx.text(kFirmwareMismatchText) + id.version() + "\n\n" + couldNotConnect(ctx));
        return ConnectResult::FirmwareRefused;
    }
    ctx.op.showStatus(id.shown());

    FillTxBuf(ctx, ReadSerialNumber, 0, 0);
    if (DataExchange(ctx, kHeaderSize) != 1) {
        CloseOrOffline(ctx, couldNotConnect(ctx));
        return ConnectResult::NoAnswer;
    }
    const std::size_t nameLength =
        std::min<std::size_t>(proto.ResponseHeader.length, kSensorNameLength);
    ctx.link.SensorName = boundedText(&proto.ResponseBuffer[kHeaderSize], nameLength);
    ctx.link.SerialNumber = proto.ResponseHeader.parameter;
    ctx.link.sensorKnown = ctx.linkSettings.protocol == LINK_RS232;
    ctx.op.showStatus(std::string("\n") + kSensorLabel + ctx.link.SensorName);
    ctx.op.showStatus(std::string("\n") + ctx.text(kSerialNumberLabel) +
                      std::to_string(proto.ResponseHeader.parameter));
    ctx.op.showStatus("\n\n");

    ctx.link.LinkOk = 1;
    GetPara(ctx);
    if (ctx.link.LinkOk == 1) {
        ctx.op.linkEstablished();
        return ConnectResult::Connected;
    }
    // The sensor answered the handshake but not the parameter read, which has reported. Leave
    // the operator a way on: connect again, or go offline.
    ctx.op.offerReconnect();
    return ConnectResult::ParametersNotRead;
}

void Disconnect(Context& ctx) {
    ctx.op.beginOperation();
    // The port actually open is closed, whatever the selector shows now.
    CloseSerialLink(ctx);
    ctx.link.sensorKnown = false;
    CloseTcpLink(ctx);
    ctx.op.showStatus(ctx.text(kNoSensorConnectedText));
    ctx.app.memoryTarget = MemoryTarget::File;
    ctx.op.showOffline();
    ctx.link.LinkOk = 0;
}

}  // namespace qv
