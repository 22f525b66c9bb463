// The request/response exchange on both links, on the fake clock: what is sent, how long each
// wait lasts, and the one report every failure ends in.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ProtocolTestSupport.h"

namespace qv::test {
namespace {

// ReadRam answers and their pieces.
const Bytes kRamHeader = {0x55, 0x02, 0x00, 0x00, 0x08, 0x00, 0x6E, 0x37};  // 8 bytes, CRC 6E
// The two data blocks differ only in their last byte (0x80 and 0x81), so the second fails the data
// check announced in kRamHeader.
const Bytes kRamData = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
const Bytes kRamDataBadCrc = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x81};
// The header fields expected once kRamHeader has been taken, in the same field order as the other
// ResponseHeaderFields values in this file.
const ResponseHeaderFields kRamFields{2, 0, 8, 0x6E};
// A header-only ReadRam answer; its bytes are the same as the ReadRam request sent in CompareTest.
const Bytes kEmptyReply = {0x55, 0x02, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xB9};

// `a` is taken by value, so the caller's vector is left unchanged.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One piece of input scheduled on the fake clock at t0 plus `at`.
struct Delivery {
    double at;  // seconds after the request
    Bytes bytes;
};

// report points at the Report whose text must appear in the status box, in the case's language.
struct FailureCase {
    const char* name;
    LinkProtocol link;
    std::vector<Delivery> deliveries;
    const Report* report;
    // The header the exchange leaves behind; nullopt: the earlier one, untouched.
    std::optional<ResponseHeaderFields> header;
    // Serial only: error bits the port reports at this time (seconds after the request).
    std::optional<double> statusBitsAt = std::nullopt;
};

// Each case fails in one way. If a case has no valid header, the exchange must leave the earlier
// header untouched. The serial status-bit cases raise port errors after the request, at 0.1 s
// before the header or at 0.6 s between header and data, and both end in a timeout.
const FailureCase kFailures[] = {
    {"SerialSilent", LINK_RS232, {}, &kTimeoutReport, std::nullopt},
    {"TcpSilent", LINK_TCPIP, {}, &kTimeoutReport, std::nullopt},
    {"SerialHeaderShort",
     LINK_RS232,
     {{0.5, Bytes(kRamHeader.begin(), kRamHeader.begin() + 7)}},
     &kTimeoutReport,
     std::nullopt},
    {"TcpHeaderShort",
     LINK_TCPIP,
     {{0.5, Bytes(kRamHeader.begin(), kRamHeader.begin() + 7)}},
     &kTimeoutReport,
     std::nullopt},
    {"SerialHeaderAfterDeadline", LINK_RS232, {{3.5, kEmptyReply}}, &kTimeoutReport, std::nullopt},
    {"SerialStatusBitsAfterHeader",
     LINK_RS232,
     {{0.5, kEmptyReply}},
     &kTimeoutReport,
     std::nullopt,
     0.1},
    {"SerialHeaderCrcWrong",
     LINK_RS232,
     {{0.5, {0x55, 0x02, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xB8}}},
     &kInvalidHeaderReport,
     std::nullopt},
    {"TcpStartByteWrong",
     LINK_TCPIP,
     {{0.5, {0x54, 0x02, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x84}}},
     &kInvalidHeaderReport,
     std::nullopt},
    {"SerialHeaderOverLong",
     LINK_RS232,
     {{0.5, {0x55, 0x02, 0x00, 0x00, 0xF9, 0x07, 0x00, 0x05}}},
     &kInvalidHeaderReport,
     std::nullopt},
    {"TcpHeaderOverLong",
     LINK_TCPIP,
     {{0.5, concat({0x55, 0x02, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x3B}, Bytes(2100, 0x11))}},
     &kInvalidHeaderReport,
     std::nullopt},
    // An error reply is a valid header: it replaces the earlier one.
    {"TcpErrorReplyUnknownOrder",
     LINK_TCPIP,
     {{0.5, {0x55, 0x00, 0x01, 0x00, 0x00, 0x00, 0xAA, 0x1A}}},
     &kInvalidOrderReport,
     ResponseHeaderFields{0, 1, 0, 0xAA}},
    {"SerialErrorReplyCommunication",
     LINK_RS232,
     {{0.5, {0x55, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAA, 0x54}}},
     &kCommunicationErrorReport,
     ResponseHeaderFields{0, 2, 0, 0xAA}},
    {"SerialDataShort",
     LINK_RS232,
     {{0.5, kRamHeader}, {0.6, Bytes(kRamData.begin(), kRamData.begin() + 7)}},
     &kTimeoutReport,
     kRamFields},
    {"TcpDataShort",
     LINK_TCPIP,
     {{0.5, concat(kRamHeader, Bytes(kRamData.begin(), kRamData.begin() + 4))}},
     &kTimeoutReport,
     kRamFields},
    // The data wait starts when the header is taken at 0.5 and ends 3.0 s later.
    {"TcpDataAfterDeadline",
     LINK_TCPIP,
     {{0.5, kRamHeader}, {3.6, kRamData}},
     &kTimeoutReport,
     kRamFields},
    {"SerialStatusBitsAfterData",
     LINK_RS232,
     {{0.5, kRamHeader}, {0.7, kRamData}},
     &kTimeoutReport,
     kRamFields,
     0.6},
    {"SerialDataCrcWrong",
     LINK_RS232,
     {{0.5, kRamHeader}, {0.6, kRamDataBadCrc}},
     &kInvalidDataReport,
     kRamFields},
    {"TcpDataCrcWrong",
     LINK_TCPIP,
     {{0.5, concat(kRamHeader, kRamDataBadCrc)}},
     &kInvalidDataReport,
     kRamFields},
};

// Names each instance by its case in gtest output.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Every failure case runs in both languages.
class ExchangeFailureTest
    : public LinkTest,
      public ::testing::WithParamInterface<std::tuple<FailureCase, Language>> {};

// -1 means the exchange failed. The last two checks hold the receive count inside the frame buffer
// whatever arrived.
TEST_P(ExchangeFailureTest, EndsInItsOneReport) {
    const auto& [c, language] = GetParam();
    ctx.app.language = language;
    useLink(c.link);
    for (const Delivery& d : c.deliveries) {
        deliver(d.at, d.bytes);
    }
    if (c.statusBitsAt) {
        // From this time on, getComStat on the port returns 0x04 instead of no error bits.
        sys.events.schedule(t0 + *c.statusBitsAt, [this] { sys.serial.setComStat(kPort, 0x04); });
    }

    EXPECT_EQ(exchangeReadRam(), -1);

    expectReport(c.report->in(language));
    // Cases without a header expect the one that was in place before the exchange.
    EXPECT_EQ(fields(ctx.proto.ResponseHeader), fields(c.header.value_or(kEarlierHeader)));
    EXPECT_GE(rxCount(), 0);
    EXPECT_LE(rxCount(), kFrameBufferSize);
}

INSTANTIATE_TEST_SUITE_P(Failures, ExchangeFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kFailures),
                                            ::testing::Values(LANGUAGE_GERMAN, LANGUAGE_ENGLISH)),
                         [](const auto& paramInfo) {
                             // Instance names join the case and the language, for example
                             // SerialSilentGerman.
                             return std::string(std::get<0>(paramInfo.param).name) +
                                    (std::get<1>(paramInfo.param) == LANGUAGE_GERMAN ? "German"
                                                                                     : "English");
                         });

// line is the single explanation expected after the report.
struct ExplainedCase {
    const char* name;
    LinkProtocol link;
    std::vector<Delivery> deliveries;
    const char* line;
};

// Serial texts name COM3 at 115200 as the fixture sets them up. TCP texts name sensor:5000 from
// the test body. The explanation gives the order's number and name, and how many bytes came or
// which check failed.
const ExplainedCase kExplained[] = {
    {"SerialSilent",
     LINK_RS232,
     {},
     "COM3 at 115200: no answer to order 2 (ReadRam) within 3 s. Is the sensor on this port and "
     "at this rate?"},
    {"TcpSilent",
     LINK_TCPIP,
     {},
     "sensor:5000: no answer to order 2 (ReadRam) within 3 s. Is the sensor on and at this "
     "address?"},
    {"TcpHeaderShort",
     LINK_TCPIP,
     {{0.5, Bytes(kRamHeader.begin(), kRamHeader.begin() + 7)}},
     "sensor:5000: the answer to order 2 (ReadRam) broke off after 7 of 8 header bytes (waited "
     "3 s). The traffic window (Ctrl+T) or --trace FILE shows the bytes."},
    {"SerialDataShort",
     LINK_RS232,
     {{0.5, kRamHeader}, {0.6, Bytes(kRamData.begin(), kRamData.begin() + 7)}},
     "COM3 at 115200: the answer to order 2 (ReadRam) broke off after 7 of 8 data bytes (waited "
     "3 s). The traffic window (Ctrl+T) or --trace FILE shows the bytes."},
    {"TcpStartByteWrong",
     LINK_TCPIP,
     {{0.5, {0x54, 0x02, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x84}}},
     "sensor:5000: the header of the answer to order 2 (ReadRam) is damaged (start byte or CRC "
     "wrong). The traffic window (Ctrl+T) or --trace FILE shows the bytes."},
    {"SerialErrorReplyCommunication",
     LINK_RS232,
     {{0.5, {0x55, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAA, 0x54}}},
     "COM3 at 115200: the sensor received order 2 (ReadRam) garbled (error reply 2). The traffic "
     "window (Ctrl+T) or --trace FILE shows the bytes."},
    {"TcpDataCrcWrong",
     LINK_TCPIP,
     {{0.5, concat(kRamHeader, kRamDataBadCrc)}},
     "sensor:5000: the data of the answer to order 2 (ReadRam) fail their check (CRC 0x6E "
     "announced, 0x30 computed). The traffic window (Ctrl+T) or --trace FILE shows the bytes."},
};

void PrintTo(const ExplainedCase& c, std::ostream* os) {
    *os << c.name;
}

class ExplainedFailureTest : public LinkTest,
                             public ::testing::WithParamInterface<ExplainedCase> {};

// The report stays as it always was; one line after it says where, what and what next.
TEST_P(ExplainedFailureTest, FollowsTheReportWithOneLine) {
    const ExplainedCase& c = GetParam();
    // Set before useLink, so the TCP explanation names this host and port.
    ctx.linkSettings.serverName = "sensor";
    ctx.linkSettings.tcpPort = 5000;
    useLink(c.link);
    for (const Delivery& d : c.deliveries) {
        deliver(d.at, d.bytes);
    }

    EXPECT_EQ(exchangeReadRam(), -1);

    // Exactly one explanation line per failure, no more.
    EXPECT_EQ(op.explanations(), std::vector<std::string>{c.line});
}

INSTANTIATE_TEST_SUITE_P(Failures, ExplainedFailureTest, ::testing::ValuesIn(kExplained),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(LinkTest, SilentExchangeExplainsNothing) {
    useLink(LINK_TCPIP);
    // With FailureReports::Silent a failed exchange still returns false but adds no explanation
    // line.
    const ExchangeOptions quiet{0.5, FailureReports::Silent, true};
    EXPECT_FALSE(DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadRam, 0), quiet));
    EXPECT_TRUE(op.explanations().empty());
}

// header is what ResponseHeader must hold after the reply is accepted.
struct AcceptedCase {
    const char* name;
    Bytes reply;
    ResponseHeaderFields header;
};

// order 0 with any code but 1 and 2 is an ordinary reply; with length 0 the data CRC byte
// means nothing.
const AcceptedCase kAccepted[] = {
    {"ErrorCode0", {0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xD7}, {0, 0, 0, 0xAA}},
    {"ErrorCode3", {0x55, 0x00, 0x03, 0x00, 0x00, 0x00, 0xAA, 0x99}, {0, 3, 0, 0xAA}},
    {"DataCrc00", {0x55, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68}, {2, 0, 0, 0x00}},
    {"DataCrc77", {0x55, 0x02, 0x00, 0x00, 0x00, 0x00, 0x77, 0x13}, {2, 0, 0, 0x77}},
    {"Parameter1234", {0x55, 0x03, 0x34, 0x12, 0x00, 0x00, 0x5A, 0x5E}, {3, 0x1234, 0, 0x5A}},
};

void PrintTo(const AcceptedCase& c, std::ostream* os) {
    *os << c.name;
}

// Every accepted reply is tried on both links.
class HeaderOnlyReplyTest
    : public LinkTest,
      public ::testing::WithParamInterface<std::tuple<AcceptedCase, LinkProtocol>> {};

// A header announcing no data ends the exchange at t0 + 0.5. The data delivered at 1.0 is not
// read, and the serial log shows a single 8-byte read after the flushes and the request.
TEST_P(HeaderOnlyReplyTest, CompletesAfterTheHeader) {
    const auto& [c, link] = GetParam();
    useLink(link);
    deliver(0.5, c.reply);
    // Anything after the header must not be waited for.
    deliver(1.0, kRamData);

    EXPECT_EQ(exchangeReadRam(), 1);

    EXPECT_EQ(fields(ctx.proto.ResponseHeader), fields(c.header));
    expectNoReport();
    EXPECT_DOUBLE_EQ(sys.clock.now(), t0 + 0.5);
    if (link == LINK_RS232) {
        EXPECT_EQ(sys.serial.log(kPort), (std::vector<std::string>{"flushInQ", "flushOutQ",
                                                                   "write 55 02 00 00 00 00 AA B9",
                                                                   "getComStat", "read 8"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Accepted, HeaderOnlyReplyTest,
                         ::testing::Combine(::testing::ValuesIn(kAccepted),
                                            ::testing::Values(LINK_RS232, LINK_TCPIP)),
                         [](const auto& paramInfo) {
                             // Instance names join the case and the link, for example
                             // ErrorCode3Serial.
                             return std::string(std::get<0>(paramInfo.param).name) +
                                    (std::get<1>(paramInfo.param) == LINK_RS232 ? "Serial" : "Tcp");
                         });

// The same data reply on each link.
class DataReplyTest : public LinkTest, public ::testing::WithParamInterface<LinkProtocol> {};

// Data arriving in two pieces, at 0.8 and 1.2 s, are gathered after the header. The response
// buffer holds the 16 bytes back to back with a 0 after them, and the exchange ends when the last
// piece arrives.
TEST_P(DataReplyTest, DataFollowTheHeaderInTheResponseBuffer) {
    useLink(GetParam());
    deliver(0.5, kRamHeader);
    deliver(0.8, Bytes(kRamData.begin(), kRamData.begin() + 3));
    deliver(1.2, Bytes(kRamData.begin() + 3, kRamData.end()));

    EXPECT_EQ(exchangeReadRam(), 1);

    const auto& rx = ctx.proto.ResponseBuffer;
    EXPECT_EQ(Bytes(rx.begin(), rx.begin() + 16), concat(kRamHeader, kRamData));
    EXPECT_EQ(rx[16], 0);
    EXPECT_EQ(fields(ctx.proto.ResponseHeader), fields(kRamFields));
    expectNoReport();
    EXPECT_DOUBLE_EQ(sys.clock.now(), t0 + 1.2);
}

INSTANTIATE_TEST_SUITE_P(Links, DataReplyTest, ::testing::Values(LINK_RS232, LINK_TCPIP),
                         [](const auto& paramInfo) {
                             // Instance names are just Serial and Tcp.
                             return std::string(paramInfo.param == LINK_RS232 ? "Serial" : "Tcp");
                         });

using SerialExchangeTest = LinkTest;

// Eight stale bytes already sit in the port. flushInQ before the write discards them, so the
// header read finds the new answer. A ReadRam-shaped answer to ReadFirmwareId is accepted as it
// is.
TEST_F(SerialExchangeTest, StaleBytesAreDiscardedBeforeTheRequest) {
    useLink(LINK_RS232);
    // The end of an earlier answer that would read as an error reply.
    sys.serial.pushInput(kPort, {0x55, 0x00, 0x01, 0x00, 0x00, 0x00, 0xAA, 0x1A});
    deliver(0.5, concat(kRamHeader, kRamData));

    EXPECT_EQ(exchange(FillTxBuf(ReadFirmwareId, 0)), 1);

    EXPECT_EQ(sys.serial.log(kPort),
              (std::vector<std::string>{"flushInQ", "flushOutQ", "write 55 07 00 00 00 00 AA 52",
                                        "getComStat", "read 8", "getComStat", "read 8"}));
    EXPECT_EQ(fields(ctx.proto.ResponseHeader), fields(kRamFields));
    expectNoReport();
}

// The two halves of the header, at 0.5 and 2.9 s, both fall within the 3.0 s wait and are taken as
// one header. The event at 1.0 s shows that events are still handled during the wait.
TEST_F(SerialExchangeTest, HeaderInTwoPiecesWithinTheWaitIsOneHeader) {
    useLink(LINK_RS232);
    deliver(0.5, {0x55, 0x03, 0x34, 0x12});
    deliver(2.9, {0x00, 0x00, 0x5A, 0x5E});
    // The window stays usable while the exchange waits.
    bool operatorClickHandled = false;
    sys.events.schedule(t0 + 1.0, [&] { operatorClickHandled = true; });

    EXPECT_EQ(exchangeReadRam(), 1);

    EXPECT_EQ(fields(ctx.proto.ResponseHeader), fields(ResponseHeaderFields{3, 0x1234, 0, 0x5A}));
    EXPECT_TRUE(operatorClickHandled);
    expectNoReport();
}

// SERIAL_IO_ERROR from getComStat is not taken as error bits, so the exchange still succeeds.
TEST_F(SerialExchangeTest, NegativeStatusIsNoErrorBits) {
    useLink(LINK_RS232);
    sys.serial.setComStat(kPort, SERIAL_IO_ERROR);
    deliver(0.5, concat(kRamHeader, kRamData));

    EXPECT_EQ(exchangeReadRam(), 1);

    EXPECT_EQ(sys.serial.log(kPort).at(3), "getComStat");
    expectNoReport();
}

// The header arrives 0.5 ms after the 3.0 s wait has run out, and the pass that finds the time up
// still reads it and succeeds.
TEST_F(SerialExchangeTest, PassThatFindsTimeUpAndTheHeaderThereSucceeds) {
    useLink(LINK_RS232);
    deliver(3.0005, kEmptyReply);

    EXPECT_EQ(exchangeReadRam(), 1);

    EXPECT_EQ(fields(ctx.proto.ResponseHeader), fields(ResponseHeaderFields{2, 0, 0, 0xAA}));
    expectNoReport();
}

// The elapsed 5.0 s is the 3.0 s wait plus the blocking 2.0 s header read.
TEST_F(SerialExchangeTest, SilentSensorIsReportedAfterTheWaitAndTheReadTimeOut) {
    useLink(LINK_RS232);

    EXPECT_EQ(exchangeReadRam(), -1);

    // 3.0 s of waiting, then the read of the header blocks for the port's 2.0 s.
    EXPECT_NEAR(sys.clock.now() - t0, 5.0, 0.01);
    expectReport(kTimeoutReport.english);
}

// The length in this header is refused before any data read. The last port call is the 8-byte
// header read, and all 2100 bytes after it stay in the input queue.
TEST_F(SerialExchangeTest, OverLongHeaderReadsNoData) {
    useLink(LINK_RS232);
    deliver(0.5, concat({0x55, 0x02, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x3B}, Bytes(2100, 0x11)));

    EXPECT_EQ(exchangeReadRam(), -1);

    EXPECT_EQ(sys.serial.log(kPort).back(), "read 8");
    EXPECT_EQ(sys.serial.inputLength(kPort), 2100);
    expectReport(kInvalidHeaderReport.english);
}

using TcpExchangeTest = LinkTest;

// SetBaudrate goes out with parameter 4. The TCP write is given 2000 ms and the first read 5000
// ms.
TEST_F(TcpExchangeTest, RequestIsWrittenWithItsTimeLimit) {
    useLink(LINK_TCPIP);
    deliver(0.5, kEmptyReply);
    EXPECT_EQ(exchange(FillTxBuf(SetBaudrate, 4)), 1);

    ASSERT_EQ(sys.tcp.writes().size(), 1u);
    EXPECT_EQ(sys.tcp.writes()[0].bytes, (Bytes{0x55, 0xBE, 0x04, 0x00, 0x00, 0x00, 0xAA, 0xDC}));
    EXPECT_EQ(sys.tcp.writes()[0].timeoutMs, 2000);
    EXPECT_EQ(sys.tcp.reads().at(0).timeoutMs, 5000);
}

// The counts allow one blocking wait to the deadline plus a few short ones. Unlike serial there is
// no blocking read afterwards, so the failure comes at 3.0 s.
TEST_F(TcpExchangeTest, WaitBlocksInsteadOfPolling) {
    useLink(LINK_TCPIP);

    EXPECT_EQ(exchangeReadRam(), -1);

    // One wait up to the deadline and at most a couple of short ones around it, each handling
    // what is pending before it blocks, and one pass after the exchange; no spinning.
    EXPECT_LE(sys.events.waitCount(), 3);
    EXPECT_LE(sys.events.passCount(), 4);
    EXPECT_NEAR(sys.clock.now() - t0, 3.0, 0.01);
}

// TCP input is not discarded between exchanges. The four data bytes missing from the failed answer
// arrive first and land at the start of the buffer (0x50 ...), so the 12 bytes there fail the
// header check of the next exchange.
TEST_F(TcpExchangeTest, LateBytesOfAnEarlierAnswerCountTowardTheNextOne) {
    useLink(LINK_TCPIP);
    deliver(0.5, concat(kRamHeader, Bytes(kRamData.begin(), kRamData.begin() + 4)));
    ASSERT_EQ(exchangeReadRam(), -1);
    restoreWorkingLink();

    // The rest of that answer, then the answer to the new request.
    sys.tcp.deliverIn(0.2, Bytes(kRamData.begin() + 4, kRamData.end()));
    sys.tcp.deliverIn(0.3, kEmptyReply);
    EXPECT_EQ(exchange(FillTxBuf(StoreEeprom, 0)), -1);

    const auto& rx = tcpLink().received();
    EXPECT_EQ(Bytes(rx.begin(), rx.begin() + 12), concat({0x50, 0x60, 0x70, 0x80}, kEmptyReply));
    EXPECT_EQ(rxCount(), 12);
    expectReport(kInvalidHeaderReport.english);
}

// The 3000-byte stream arrives in three 1000-byte pieces. Each read offers only the room left in
// the 2048-byte buffer: 2048, then 1048, then 48. The last stored byte is data byte 2039, which is
// 0xF7, and 952 bytes stay unread.
TEST_F(TcpExchangeTest, NothingIsStoredPastTheEndOfTheResponseBuffer) {
    useLink(LINK_TCPIP);
    // The longest reply (2040 data bytes whose CRC is 0x55), then 952 bytes too many.
    Bytes stream = {0x55, 0x02, 0x00, 0x00, 0xF8, 0x07, 0x55, 0x4A};
    for (int i = 0; i < 2040; ++i) {
        stream.push_back(static_cast<std::uint8_t>(i));
    }
    stream.insert(stream.end(), 952, 0xEE);
    for (int piece = 0; piece < 3; ++piece) {
        deliver(0.5 + 0.1 * piece,
                Bytes(stream.begin() + 1000 * piece, stream.begin() + 1000 * (piece + 1)));
    }

    EXPECT_EQ(exchangeReadRam(), 1);

    EXPECT_EQ(rxCount(), kFrameBufferSize);
    EXPECT_EQ(ctx.proto.ResponseBuffer[2047], 0xF7);
    EXPECT_EQ(fields(ctx.proto.ResponseHeader), fields(ResponseHeaderFields{2, 0, 2040, 0x55}));
    EXPECT_EQ(sys.tcp.unread(), 952);
    std::vector<int> capacities;
    for (const auto& read : sys.tcp.reads()) {
        capacities.push_back(read.capacity);
    }
    EXPECT_EQ(capacities, (std::vector<int>{2048, 1048, 48}));
    expectNoReport();
}

// A failed read leaves the count at 5, and its three bytes stay pending until receive() takes them
// at positions 5 to 7. Once the buffer is full, the read is offered no room and the count stays at
// its maximum.
TEST_F(TcpExchangeTest, ReceiveKeepsTheCountWhenAReadFails) {
    useLink(LINK_TCPIP);
    sys.tcp.deliverIn(0, Bytes(5, 9));
    sys.events.processSystemEvents();
    ASSERT_EQ(rxCount(), 5);
    sys.tcp.failNextRead(TCP_READ_FAILED);
    sys.tcp.deliverIn(0, {1, 2, 3});
    sys.events.processSystemEvents();
    EXPECT_EQ(rxCount(), 5);

    EXPECT_EQ(tcpLink().receive(), 3);
    EXPECT_EQ(rxCount(), 8);
    EXPECT_EQ(tcpLink().received()[5], 1);

    // A full buffer offers no room at all.
    sys.tcp.deliverIn(0, Bytes(kFrameBufferSize - 8, 9));
    sys.events.processSystemEvents();
    ASSERT_EQ(rxCount(), kFrameBufferSize);
    sys.tcp.deliverIn(0, {4});
    sys.events.processSystemEvents();
    EXPECT_EQ(rxCount(), kFrameBufferSize);
    EXPECT_EQ(sys.tcp.reads().back().capacity, 0);
}

struct LostCase {
    const char* name;
    Language language;
    // Nothing in `before` means the loss comes while waiting for the header. Header bytes mean it
    // comes while waiting for the data.
    Bytes before;  // what arrives before the device goes, 0.4 s after the request
    const char* cause;
};

const LostCase kLost[] = {
    {"WaitingForTheHeaderEnglish", LANGUAGE_ENGLISH, {}, "The port is gone, probably unplugged.\n"},
    {"WaitingForTheHeaderGerman",
     LANGUAGE_GERMAN,
     {},
     "Der Port ist weg, vermutlich ausgesteckt.\n"},
    {"WaitingForTheDataEnglish", LANGUAGE_ENGLISH, kRamHeader,
     "The port is gone, probably unplugged.\n"},
};

class DeviceLostTest : public LinkTest, public ::testing::WithParamInterface<LostCase> {};

// Losing the device at 0.5 s ends the exchange at once. Nothing is reported before the loss.
// Afterwards the timeout report is followed by a line naming COM3 and the cause. The port is
// closed, openComPort is cleared and the link is marked failed.
TEST_P(DeviceLostTest, EndsTheExchangeAtOnceWithTheTimeOutAndItsCause) {
    const LostCase& c = GetParam();
    ctx.app.language = c.language;
    useLink(LINK_RS232);
    ctx.link.openComPort = kPort;
    int reportsBeforeLoss = -1;
    if (!c.before.empty()) {
        deliver(0.4, c.before);
    }
    sys.events.schedule(t0 + 0.5, [&] {
        reportsBeforeLoss = static_cast<int>(sys.statusBox().size());
        sys.serial.loseDevice(kPort);
    });

    EXPECT_EQ(exchangeReadRam(), -1);

    // Ended by the loss, not by the 3.0 s wait.
    EXPECT_NEAR(sys.clock.now() - t0, 0.5, 0.01);
    EXPECT_EQ(reportsBeforeLoss, static_cast<int>(std::string(kEarlierStatus).size()));
    EXPECT_EQ(sys.statusBox(),
              std::string(kEarlierStatus) + kTimeoutReport.in(c.language) + "\n\nCOM3: " + c.cause);
    EXPECT_EQ(ctx.link.LinkOk, 0);
    EXPECT_FALSE(sys.serial.isOpen(kPort));
    EXPECT_EQ(ctx.link.openComPort, 0);
}

// Instance names come from each LostCase's name.
INSTANTIATE_TEST_SUITE_P(Serial, DeviceLostTest, ::testing::ValuesIn(kLost),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qv::test
