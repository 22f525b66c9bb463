// DataExchange over loopback TCP and a pseudo-terminal against the simulated sensor.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "RealLinkTest.h"
#include "link/OpenLink.h"
#include "protocol/DataExchange.h"
#include "protocol/Frame.h"
#include "support/LinkReports.h"

namespace qv::test {
namespace {

// Runs DataExchange against the simulated sensor over loopback TCP and a pseudo-terminal, with the
// simulator's arguments choosing a fault. Each test opens the link through the fixture's connectTo
// and sends one or two orders built by FillTxBuf. It then checks the requests the sensor logged,
// the response header and buffer in ctx.proto, the link state and the status box. kFirmware is the
// identity the simulator answers to ReadFirmwareId; without its terminating NUL its length is the
// expected data length.
constexpr char kFirmware[] = "QUORVANE V1.0.0";

// One fault scenario: its name goes into the test name, its arguments go to the simulator, and its
// report is what a failed exchange must leave.
struct FaultCase {
    const char* name;
    QStringList arguments;
    // nullptr: the exchange succeeds.
    const Report* report;
};

// Lets googletest print a case by its name in failure messages instead of dumping the struct's
// bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// The first three cases must still succeed: an answer sent in three-byte pieces 40 ms apart, or
// 300 ms late, is still assembled within the wait.
const FaultCase kFaultCases[] = {
    {"Normal", {}, nullptr},
    {"SplitIntoPieces", {"--split", "3", "--split-gap", "40"}, nullptr},
    {"Delayed", {"--delay", "300"}, nullptr},
    {"Silent", {"--silent"}, &kTimeoutReport},
    {"BadHeaderCrc", {"--bad-header-crc"}, &kInvalidHeaderReport},
    {"BadDataCrc", {"--bad-data-crc"}, &kInvalidDataReport},
    {"ErrorReply1", {"--error-reply", "1"}, &kInvalidOrderReport},
    {"ErrorReply2", {"--error-reply", "2"}, &kCommunicationErrorReport},
    // Announces 3000 data bytes, more than the response buffer holds after the header.
    {"OverlongLength", {"--overlong"}, &kInvalidHeaderReport},
};

// Parameterised on link kind and fault case; the fixture supplies ctx, the simulator handle and
// the status-box helpers.
class Exchange : public RealLinkTest,
                 public testing::WithParamInterface<std::tuple<LinkProtocol, FaultCase>> {};

TEST_P(Exchange, ReadFirmwareIdEndsAsTheSensorAnswers) {
    const auto& [link, fault] = GetParam();
    connectTo(link, fault.arguments);
    // An assertion inside connectTo only leaves the helper, so this check stops the test before it
    // uses a link that never opened.
    if (HasFatalFailure()) {
        return;
    }
    // One ReadFirmwareId exchange with parameter 0 on whichever link ctx.linkSettings selects; the
    // result is engaged only when a valid answer arrived.
    const auto answer =
        DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadFirmwareId, 0));

    // In every case the sensor must have seen exactly one request, so a failed exchange is not
    // retried.
    ASSERT_EQ(sensor->requests(), std::vector<std::string>{"55 07 00 00 00 00 AA 52"});
    if (fault.report == nullptr) {
        EXPECT_TRUE(answer.has_value()) << statusBox();
        EXPECT_EQ(ctx.proto.ResponseHeader.order, ReadFirmwareId);
        // sizeof counts the terminating NUL, so the expected length is 15 for the 15-character
        // identity.
        EXPECT_EQ(ctx.proto.ResponseHeader.length, sizeof kFirmware - 1);
        // The answer's data starts right after the header, at offset kHeaderSize in
        // ResponseBuffer.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ctx.proto.ResponseBuffer[kHeaderSize]),
                              sizeof kFirmware - 1),
                  kFirmware);
        // A successful exchange writes nothing to the status box.
        EXPECT_EQ(statusBox(), "");
        EXPECT_EQ(ctx.link.LinkOk, 1);
    } else {
        EXPECT_FALSE(answer.has_value());
        expectLinkErrorReport(ctx, fault.report->english);
        // Exactly one report, and the line after it.
        expectReportAndItsLine(fault.report->english);
    }
}

// Crosses the two link kinds with the nine fault cases into 18 tests, named link then case, for
// example TcpSilent or PtyOverlongLength.
INSTANTIATE_TEST_SUITE_P(Faults, Exchange,
                         testing::Combine(testing::Values(LINK_TCPIP, LINK_RS232),
                                          testing::ValuesIn(kFaultCases)),
                         [](const auto& paramInfo) {
                             return std::string(linkName(std::get<0>(paramInfo.param))) +
                                    std::get<1>(paramInfo.param).name;
                         });

// Parameterised on the link kind alone; both exchanges in the test share one open link.
class Exchanges : public RealLinkTest, public testing::WithParamInterface<LinkProtocol> {};

TEST_P(Exchanges, FollowOneAnotherOnOneLink) {
    // Serial number and name differ from the simulator's defaults, so the checks below can only
    // pass on what these arguments set.
    connectTo(GetParam(), {"--serial", "1234", "--name", "Line 3"});
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadSerialNumber, 0))
                    .has_value())
        << statusBox();
    // The serial number comes back in the header's parameter field, not in the data.
    EXPECT_EQ(ctx.proto.ResponseHeader.parameter, 1234);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ctx.proto.ResponseBuffer[kHeaderSize]), 6),
              "Line 3");
    ASSERT_TRUE(
        DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadRam, 0)).has_value())
        << statusBox();
    EXPECT_EQ(ctx.proto.ResponseHeader.order, ReadRam);
    // The second answer replaced the first header in ctx.proto, so order and length now describe
    // the RAM read.
    EXPECT_EQ(ctx.proto.ResponseHeader.length, 8);
    // Both requests reached the sensor over the same link, in the order they were sent.
    EXPECT_EQ(sensor->requests(),
              (std::vector<std::string>{"55 0F 00 00 00 00 AA F3", "55 02 00 00 00 00 AA B9"}));
}

INSTANTIATE_TEST_SUITE_P(Links, Exchanges, testing::Values(LINK_TCPIP, LINK_RS232),
                         [](const auto& paramInfo) {
                             return std::string(linkName(paramInfo.param));
                         });

// Uses the plain fixture, with no parameter, because only the TCP receive path is checked.
TEST_F(RealLinkTest, TcpStoresNothingPastTheBufferEnd) {
    connectTo(LINK_TCPIP, {"--overlong"});
    if (HasFatalFailure()) {
        return;
    }
    // The header announces 3000 data bytes, so the exchange fails on the header before any data is
    // taken.
    ASSERT_FALSE(
        DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadRam, 0)).has_value());
    // The rest of the 8 + 3000 bytes keeps coming; the receive handler fills the buffer to
    // its end and no further.
    runEvents(0.5);
    const TcpLink* link = &UseTcpLink(ctx, ctx.linkSettings);
    ASSERT_NE(link, nullptr);
    // The receive count stops at the buffer's capacity, although far more bytes arrive.
    EXPECT_EQ(link->RxCount(), kFrameBufferSize);
    // The first stored byte is still the first byte of the answer's header.
    EXPECT_EQ(ctx.proto.ResponseBuffer[0], 0x55);
}

// The simulator closes the TCP connection after its first answer.
TEST_F(RealLinkTest, TcpServerClosingIsReportedAndLaterRequestsTimeOut) {
    connectTo(LINK_TCPIP, {"--drop-after", "1"});
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(
        DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadFirmwareId, 0)).has_value())
        << statusBox();
    // Polls the event loop for at most 50 × 0.1 s = 5 s until the client sees the close.
    for (int i = 0; i < 50 && ctx.link.tcpConnected != 0; ++i) {
        runEvents(0.1);
    }
    expectLinkErrorReport(ctx, "Server has closed connection!");
    EXPECT_EQ(statusBox(), "Server has closed connection!\n\n" +
                               lineAfter("the sensor ended the connection. Is it still on? "
                                         "Connect again."));
    // Both the handle and the connected flag are cleared once the close is handled.
    EXPECT_EQ(ctx.link.tcpHandle, 0u);
    EXPECT_EQ(ctx.link.tcpConnected, 0);

    // Written to no conversation, the request gets no answer.
    makeLinkWork(ctx);
    // The request goes out on no connection, so the exchange ends by its 3 s wait, adding the
    // time-out report and its line after the close report.
    EXPECT_FALSE(DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadFirmwareId, 0))
                     .has_value());
    EXPECT_EQ(statusBox(),
              std::string("Server has closed connection!\n\n") +
                  lineAfter("the sensor ended the connection. Is it still on? Connect again.") +
                  kTimeoutReport.english + "\n\n" +
                  lineAfter("no answer to order 7 (ReadFirmwareId) within 3 s. Is the sensor on "
                            "and at this address?"));
}

TEST_F(RealLinkTest, SerialDeviceThatGoesAwayTimesOutAndCanBeOpenedAgain) {
    // After one answer the simulator hangs up its terminal, as a pulled USB adapter does, and
    // offers a new one under the same name.
    connectTo(LINK_RS232, {"--drop-after", "1"});
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(
        DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadFirmwareId, 0)).has_value())
        << statusBox();
    // The hang-up comes once the answer has been read (or after 0.2 s); the panel notices it
    // while idle and closes the port.
    for (int i = 0; i < 50 && ctx.link.openComPort != 0; ++i) {
        runEvents(0.1);
    }
    // COM7 is the name of kSimPortNumber's entry under the fixture's ports directory.
    expectLinkErrorReport(ctx, "COM7: The port is gone, probably unplugged.");
    EXPECT_EQ(ctx.link.openComPort, 0);

    // With the port closed, the next exchange gets no answer and ends as a time-out.
    EXPECT_FALSE(DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadFirmwareId, 0))
                     .has_value());
    expectLinkErrorReport(ctx, kTimeoutReport.english);

    // Opening the port again reaches the new terminal under the same name; opened keeps the
    // outcome for the check below.
    opened = InitRS232(ctx, ctx.linkSettings);
    ASSERT_GE(opened.code, 0) << statusBox();
    makeLinkWork(ctx);
    EXPECT_TRUE(
        DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadFirmwareId, 0)).has_value())
        << statusBox();
}

}  // namespace
}  // namespace qv::test
