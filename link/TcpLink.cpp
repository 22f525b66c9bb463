#include "link/TcpLink.h"

#include <algorithm>
#include <cstdint>

#include "ini/TextLimits.h"
#include "link/LinkMessages.h"
#include "protocol/DataExchange.h"
#include "protocol/LinkError.h"
#include "protocol/Traffic.h"

namespace qv {

const BilingualText& TcpConnectErrorText(int code) {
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
    if (code <= -1 && code >= -kCount) {
        return *kTexts[-code - 1];
    }
    return kTcpOtherErrorText;
}

void InitTCP_IP(Context& ctx) {
    if (ctx.link.tcpConnected != 0) {
        ctx.tcp.disconnectFromTCPServer(ctx.link.tcpHandle);
    }
    ctx.op.showBusy(true);
    unsigned handle = 0;
    ctx.link.LinkOpenResult = ctx.tcp.connectToTCPServerEx(
        handle, ctx.linkSettings.tcpPort, ctx.linkSettings.serverName,
        [&ctx](unsigned h, int event, int error) { return ClientTCPCB(ctx, h, event, error); },
        kTcpConnectTimeoutMs);
    ctx.link.tcpHandle = handle;
    ctx.op.showBusy(false);
    if (ctx.link.LinkOpenResult >= 0) {
        ctx.link.tcpConnected = 1;
        return;
    }
    ReportLinkError(ctx, TcpConnectErrorText(ctx.link.LinkOpenResult));
    ctx.link.tcpConnected = 0;
}

void CloseTcpLink(Context& ctx) {
    if (ctx.link.tcpConnected != 0) {
        ctx.tcp.disconnectFromTCPServer(ctx.link.tcpHandle);
        ctx.link.tcpConnected = 0;
    }
}

int ClientTCPCB(Context& ctx, unsigned /*handle*/, int event, int /*error*/) {
    switch (event) {
        case TCP_DATAREADY:
            // A failed read leaves RxCount where it was; the exchange's wait then decides.
            ReceiveTcpData(ctx);
            break;
        case TCP_DISCONNECT:
            if (ctx.traffic != nullptr) {
                TrafficEntry note;
                note.kind = TrafficKind::Note;
                note.text = "connection closed by the server";
                note.failed = true;
                RecordTraffic(ctx, std::move(note));
            }
            ReportLinkError(ctx, kServerClosedConnectionText);
            ctx.link.tcpHandle = 0;
            ctx.link.tcpConnected = 0;
            break;
        default:
            break;
    }
    return 0;
}

std::int32_t TcpPortFromText(const std::string& text) {
    return ParseDecimalPrefix(text).saturatedInt32();
}

}  // namespace qv
