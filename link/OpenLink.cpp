#include "link/OpenLink.h"

#include <memory>

#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "protocol/Traffic.h"

namespace qv {

namespace {

bool sameLink(const LinkSettings& a, const LinkSettings& b) {
    return a.protocol == b.protocol && a.tcpPort == b.tcpPort && a.comPort == b.comPort &&
           a.baudIndex == b.baudIndex && a.serverName == b.serverName && a.comDevice == b.comDevice;
}

}  // namespace

Link& UseLink(Context& ctx) {
    const LinkSettings& s = ctx.linkSettings;
    if (!ctx.openLink || !sameLink(ctx.openLinkSettings, s)) {
        if (s.protocol == LINK_TCPIP) {
            ctx.openLink = std::make_unique<TcpLink>(ctx, s.serverName, s.tcpPort);
        } else {
            ctx.openLink = std::make_unique<SerialLink>(ctx, s.comPort, s.comDevice,
                                                        BaudRateForIndex(s.baudIndex));
        }
        ctx.openLinkSettings = s;
    }
    return *ctx.openLink;
}

void RecordLinkEvent(Context& ctx, const Link& link, const std::string& what, bool failed) {
    if (ctx.traffic == nullptr) {
        return;
    }
    TrafficEntry note;
    note.kind = TrafficKind::Note;
    note.text = "link: " + what;
    note.failed = failed;
    RecordTraffic(ctx, link, std::move(note));
}

}  // namespace qv
