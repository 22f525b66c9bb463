/*
 * Brings a context and recording operator to a working link, opens a TCP conversation whose
 * arriving data reaches ClientTCPCB, and afterwards checks every trace a link-error report leaves.
 */
#include "support/LinkReportTexts.h"

#include <gtest/gtest.h>

#include "link/OpenLink.h"
#include "link/TcpLink.h"

namespace qv::test {

void makeLinkWork(Context& ctx, RecordingOperator& op) {
    ctx.link.LinkOk = 1;
    op.setLinkActionsUsable(true);
    op.setStatusInFront(false);
}

int connectReceivingTcp(Context& ctx) {
    LinkSettings settings = ctx.linkSettings;
    settings.serverName = "sensor";
    settings.tcpPort = 5000;
    ctx.linkSettings = settings;
    TcpLink& link = UseTcpLink(ctx, settings);
    const LinkOpenOutcome opened =
        link.connect([&ctx, target = &link](unsigned /*handle*/, int event, int /*error*/) {
            if (event == TCP_DATAREADY) {
                ClientTCPCB(ctx, target, event);
            }
            return 0;
        });
    ctx.link.tcpHandle = link.handle();
    return opened.code;
}

void expectLinkErrorReport(const Context& ctx, const RecordingOperator& op,
                           const std::string& message) {
    // The report is checked as a suffix, since status text written earlier may come before it; the
    // size test keeps compare from starting before the box.
    const std::string tail = message + "\n\n";
    const std::string& box = op.statusBox();
    EXPECT_TRUE(box.size() >= tail.size() &&
                box.compare(box.size() - tail.size(), tail.size(), tail) == 0)
        << "status box: \"" << box << "\"";
    EXPECT_EQ(ctx.link.LinkOk, 0);
    EXPECT_FALSE(op.linkActionsUsable());
    EXPECT_TRUE(op.statusInFront());
}

}  // namespace qv::test
