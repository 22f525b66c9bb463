#pragma once

// What the frame and exchange tests share: the reports as the operator reads them, and a
// fixture with a connected link whose state a failure must visibly change.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "link/OpenLink.h"
#include "link/TcpLink.h"
#include "protocol/DataExchange.h"
#include "protocol/Frame.h"
#include "support/LinkReportTexts.h"
#include "support/SystemTest.h"

namespace qv::test {

inline auto fields(const ResponseHeaderFields& h) {
    return std::make_tuple(int{h.order}, int{h.parameter}, int{h.length}, int{h.dataCrc});
}

// A header no exchange in these tests produces, to see whether one was replaced.
inline constexpr ResponseHeaderFields kEarlierHeader{9, 0x4242, 3, 0x77};
inline constexpr const char* kEarlierStatus = "Connected.\n";
inline constexpr int kPort = 3;

// A working link with something other than the status in front, the link-dependent actions
// usable and some text in the status box; times in deliver() count from the start of the test.
class LinkTest : public SystemTest {
  protected:
    void SetUp() override {
        t0 = sys.clock.now();
        ctx.proto.ResponseHeader = kEarlierHeader;
        restoreWorkingLink();
    }

    // As after a successful connection, so that a report's every effect shows.
    void restoreWorkingLink() {
        makeLinkWork(ctx, op);
        op.resetStatusBox(kEarlierStatus);
    }

    void useLink(LinkProtocol link) {
        ctx.linkSettings.protocol = link;
        if (link == LINK_RS232) {
            ctx.linkSettings.comPort = kPort;
            ASSERT_EQ(sys.serial.openComConfig(kPort, "", 115200, PARITY_NONE, 8, 1, 4096, 4096),
                      0);
            ASSERT_EQ(sys.serial.setComTime(kPort, 2.0), 0);
            sys.serial.clearRecords(kPort);
        } else {
            ASSERT_EQ(connectReceivingTcp(ctx), 0);
        }
    }

    void deliver(double secondsFromStart, const Bytes& bytes) {
        if (ctx.linkSettings.protocol == LINK_RS232) {
            sys.serial.deliverAt(t0 + secondsFromStart, kPort, bytes);
        } else {
            sys.tcp.deliverAt(t0 + secondsFromStart, bytes);
        }
    }

    // 1 when the exchange got a valid answer, -1 when it failed.
    int exchange(const RequestFrame& request) {
        return DataExchange(ctx, UseLink(ctx, ctx.linkSettings), request) ? 1 : -1;
    }
    int exchangeReadRam() { return exchange(FillTxBuf(ReadRam, 0)); }

    TcpLink& tcpLink() { return UseTcpLink(ctx, ctx.linkSettings); }
    // The bytes counted toward the answer: on TCP those received since the request, on a serial
    // link those waiting in the port's queue.
    int rxCount() {
        return ctx.linkSettings.protocol == LINK_TCPIP
                   ? tcpLink().RxCount()
                   : UseLink(ctx, ctx.linkSettings).bytesWaiting();
    }

    void expectNoReport() {
        EXPECT_EQ(sys.statusBox(), kEarlierStatus);
        EXPECT_EQ(ctx.link.LinkOk, 1);
        EXPECT_FALSE(op.statusInFront());
    }

    // Exactly one report: the message and an empty line after what was there, the link
    // marked broken, its actions unusable and the status in front.
    void expectReport(const std::string& message) {
        EXPECT_EQ(sys.statusBox(), kEarlierStatus + message + "\n\n");
        expectLinkErrorReport(ctx, op, message);
    }

    double t0 = 0;
};

}  // namespace qv::test
