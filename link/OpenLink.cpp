/*
 * Keeps one link in the Context and hands it out. UseLink picks the serial or the TCP maker by the
 * protocol. Each maker returns ctx.openLink as it stands when it was made for the same settings
 * and protocol; otherwise it builds a new link, replaces the old one and records the settings it
 * was built for. RecordLinkEvent adds a note to the traffic only when a trace is attached.
 */
#include "link/OpenLink.h"

#include <memory>

#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "protocol/Traffic.h"

namespace qv {

namespace {

// portText is not compared, because TryToConnect turns it into tcpPort before the link is made.
bool sameLink(const LinkSettings& a, const LinkSettings& b) {
    return a.protocol == b.protocol && a.tcpPort == b.tcpPort && a.comPort == b.comPort &&
           a.baudIndex == b.baudIndex && a.serverName == b.serverName && a.comDevice == b.comDevice;
}

bool current(const Context& ctx, const LinkSettings& settings) {
    return ctx.openLink && sameLink(ctx.openLinkSettings, settings);
}

}  // namespace

SerialLink& UseSerialLink(Context& ctx, const LinkSettings& settings) {
    // The protocol check keeps the downcast sound: matching settings without LINK_TCPIP mean the
    // open link was built as a SerialLink.
    if (current(ctx, settings) && settings.protocol != LINK_TCPIP) {
        // Made below for these settings, whose protocol chose the serial link.
        return static_cast<SerialLink&>(*ctx.openLink);
    }
    const int port = settings.comPort;
    // port is copied into the lambda because settings need not outlive the link. openComPort is
    // cleared only while it still names this port, so a port recorded since stays.
    auto link = std::make_unique<SerialLink>(ctx.serial, settings, [&ctx, port] {
        if (ctx.link.openComPort == port) {
            ctx.link.openComPort = 0;
        }
    });
    // The reference is taken before the move empties link; the assignment destroys the previous
    // link.
    SerialLink& made = *link;
    ctx.openLink = std::move(link);
    ctx.openLinkSettings = settings;
    return made;
}

TcpLink& UseTcpLink(Context& ctx, const LinkSettings& settings) {
    if (current(ctx, settings) && settings.protocol == LINK_TCPIP) {
        // Made below for these settings, whose protocol chose the TCP link.
        return static_cast<TcpLink&>(*ctx.openLink);
    }
    auto link = std::make_unique<TcpLink>(ctx.tcp, settings);
    TcpLink& made = *link;
    ctx.openLink = std::move(link);
    ctx.openLinkSettings = settings;
    return made;
}

Link& UseLink(Context& ctx, const LinkSettings& settings) {
    if (settings.protocol == LINK_TCPIP) {
        return UseTcpLink(ctx, settings);
    }
    return UseSerialLink(ctx, settings);
}

Link& CurrentLink(Context& ctx) {
    if (!ctx.openLink) {
        return UseLink(ctx, LinkSettings{});
    }
    return *ctx.openLink;
}

void RecordLinkEvent(Context& ctx, const Link& link, const std::string& what, bool failed) {
    // Without a trace nothing is built; with one, what "port closed" becomes the note "link: port
    // closed".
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
