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
    (void)UseLink(ctx);
    return ctx.tcp.connectToTCPServerEx(
        ctx.link.tcpHandle, 5000, "sensor",
        [&ctx](unsigned handle, int event, int error) {
            if (event == TCP_DATAREADY) {
                ClientTCPCB(ctx, handle, event, error);
            }
            return 0;
        },
        5000);
}

void expectLinkErrorReport(const Context& ctx, const RecordingOperator& op,
                           const std::string& message) {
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
