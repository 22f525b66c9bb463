// The traffic record of the exchange on the fake clock: every request, every part of an answer,
// stray bytes and how each exchange ended, as lines of the text format.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProtocolTestSupport.h"
#include "protocol/Crc8.h"
#include "protocol/Traffic.h"

namespace qv::test {
namespace {

const Bytes kRamHeader = {0x55, 0x02, 0x00, 0x00, 0x08, 0x00, 0x6E, 0x37};
const Bytes kRamData = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
const Bytes kRamDataBadCrc = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x81};
const Bytes kErrorReply1 = {0x55, 0x00, 0x01, 0x00, 0x00, 0x00, 0xAA, 0x1A};

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct TrafficCase {
    const char* name;
    LinkProtocol link;
    std::vector<std::pair<double, Bytes>> deliveries;  // seconds after the request
    const char* trace;                                 // the record, a line an entry
};

const TrafficCase kCases[] = {
    {"TcpAnswered",
     LINK_TCPIP,
     {{0.002, kRamHeader}, {0.004, kRamData}},
     "0.000000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\tsensor:5000\n"
     "0.002000\tRX\t55 02 00 00 08 00 6E 37\tReadRam reply parameter=0 length=8 crc=ok\t"
     "sensor:5000\n"
     "0.004000\tRX\t10 20 30 40 50 60 70 80\tdata length=8 crc=ok\tsensor:5000\n"
     "0.004000\t--\t\tReadRam: answered after 4.0 ms\tsensor:5000\n"},
    {"SerialAnswered",
     LINK_RS232,
     {{0.002, concat(kRamHeader, kRamData)}},
     "0.000000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\tCOM3 115200\n"
     "0.002000\tRX\t55 02 00 00 08 00 6E 37\tReadRam reply parameter=0 length=8 crc=ok\t"
     "COM3 115200\n"
     "0.002000\tRX\t10 20 30 40 50 60 70 80\tdata length=8 crc=ok\tCOM3 115200\n"
     "0.002000\t--\t\tReadRam: answered after 2.0 ms\tCOM3 115200\n"},
    {"TcpSilent",
     LINK_TCPIP,
     {},
     "0.000000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\tsensor:5000\n"
     // The wait ends at the first pass after its 3 s, one platform tick later.
     "3.001000\t--\t\tReadRam: time-out after 3001.0 ms\tsensor:5000\n"},
    {"SerialShortHeader",
     LINK_RS232,
     {{0.5, Bytes(kRamHeader.begin(), kRamHeader.begin() + 5)}},
     "0.000000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\tCOM3 115200\n"
     // The read after the time-out waits out the port's own 2 s for the missing bytes.
     "5.001000\tRX\t55 02 00 00 08\tincomplete header (5 of 8 bytes)\tCOM3 115200\n"
     "5.001000\t--\t\tReadRam: time-out after 5001.0 ms\tCOM3 115200\n"},
    {"TcpBadDataCrcAndSurplus",
     LINK_TCPIP,
     {{0.001, concat(concat(kRamHeader, kRamDataBadCrc), {0xEE, 0xFF})}},
     "0.000000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\tsensor:5000\n"
     "0.001000\tRX\t55 02 00 00 08 00 6E 37\tReadRam reply parameter=0 length=8 crc=ok\t"
     "sensor:5000\n"
     "0.001000\tRX\t10 20 30 40 50 60 70 81\tdata length=8 crc=bad\tsensor:5000\n"
     "0.001000\tRX\tEE FF\t2 bytes beyond the answer\tsensor:5000\n"
     "0.001000\t--\t\tReadRam: data invalid after 1.0 ms\tsensor:5000\n"},
    // The header came whole and the data only in part: the data bytes are recorded once, as
    // incomplete data, and the end says that the data timed out.
    {"TcpDataCut",
     LINK_TCPIP,
     {{0.001, concat(kRamHeader, {0x10, 0x20, 0x30, 0x40})}},
     "0.000000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\tsensor:5000\n"
     "0.001000\tRX\t55 02 00 00 08 00 6E 37\tReadRam reply parameter=0 length=8 crc=ok\t"
     "sensor:5000\n"
     "3.002000\tRX\t10 20 30 40\tincomplete data (4 of 8 bytes)\tsensor:5000\n"
     "3.002000\t--\t\tReadRam: data time-out after 3002.0 ms\tsensor:5000\n"},
    {"SerialDataCut",
     LINK_RS232,
     {{0.001, concat(kRamHeader, {0x10, 0x20, 0x30, 0x40})}},
     "0.000000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\tCOM3 115200\n"
     "0.001000\tRX\t55 02 00 00 08 00 6E 37\tReadRam reply parameter=0 length=8 crc=ok\t"
     "COM3 115200\n"
     "5.002000\tRX\t10 20 30 40\tincomplete data (4 of 8 bytes)\tCOM3 115200\n"
     "5.002000\t--\t\tReadRam: data time-out after 5002.0 ms\tCOM3 115200\n"},
    {"SerialErrorReply1",
     LINK_RS232,
     {{0.001, kErrorReply1}},
     "0.000000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\tCOM3 115200\n"
     "0.001000\tRX\t55 00 01 00 00 00 AA 1A\terror reply 1 (unknown order)\tCOM3 115200\n"
     "0.001000\t--\t\tReadRam: error reply 1 after 1.0 ms\tCOM3 115200\n"},
    {"TcpGarbage",
     LINK_TCPIP,
     {{0.001, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}}},
     "0.000000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\tsensor:5000\n"
     "0.001000\tRX\t01 02 03 04 05 06 07 08\theader crc=bad\tsensor:5000\n"
     "0.001000\tRX\t09\t1 bytes beyond the answer\tsensor:5000\n"
     "0.001000\t--\t\tReadRam: header invalid after 1.0 ms\tsensor:5000\n"},
};

class TrafficTest : public LinkTest, public ::testing::WithParamInterface<TrafficCase> {};

TEST_P(TrafficTest, RecordsEveryPartAndTheEnd) {
    const TrafficCase& c = GetParam();
    TrafficLog log;
    useLink(c.link);
    ctx.linkSettings.serverName = "sensor";
    ctx.linkSettings.tcpPort = 5000;
    ctx.traffic = &log;
    for (const auto& [at, bytes] : c.deliveries) {
        deliver(at, bytes);
    }
    exchangeReadRam();
    EXPECT_EQ(log.text(), c.trace);
    // Failed exchanges stand out: their last entry says so.
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries().back().failed,
              std::string(c.name).find("Answered") == std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, TrafficTest, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Every byte the sensor sends while an exchange runs is recorded exactly once, as a part of the
// answer or as bytes beyond it, however the answer is cut or split, on both links.
struct ByteTotalCase {
    const char* name;
    std::vector<std::pair<double, Bytes>> deliveries;  // seconds after the request
    ExchangeEnd end;
};

const ByteTotalCase kByteTotalCases[] = {
    {"Whole", {{0.001, concat(kRamHeader, kRamData)}}, ExchangeEnd::Answered},
    {"ByteByByte",
     {{0.001, {0x55}},
      {0.002, {0x02, 0x00}},
      {0.003, {0x00, 0x08, 0x00, 0x6E}},
      {0.004, {0x37, 0x10}},
      {0.005, {0x20, 0x30, 0x40, 0x50, 0x60}},
      {0.006, {0x70, 0x80}}},
     ExchangeEnd::Answered},
    {"HeaderCut", {{0.001, {0x55, 0x02, 0x00}}}, ExchangeEnd::TimedOut},
    {"HeaderOnly", {{0.001, kRamHeader}}, ExchangeEnd::DataTimedOut},
    {"DataCut", {{0.001, concat(kRamHeader, {0x10, 0x20, 0x30, 0x40})}}, ExchangeEnd::DataTimedOut},
    {"DataCutInTwo",
     {{0.001, concat(kRamHeader, {0x10})}, {0.5, {0x20, 0x30}}},
     ExchangeEnd::DataTimedOut},
    {"Surplus",
     {{0.001, concat(concat(kRamHeader, kRamData), {0xEE, 0xFF, 0x01})}},
     ExchangeEnd::Answered},
    {"SurplusLater",
     {{0.001, concat(kRamHeader, kRamData)}, {0.002, {0xEE}}},
     ExchangeEnd::Answered},
    {"ErrorReplyAndMore",
     {{0.001, concat(kErrorReply1, {0x01, 0x02})}},
     ExchangeEnd::ErrorReplyUnknownOrder},
    {"Garbage", {{0.001, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}}, ExchangeEnd::HeaderInvalid},
};

class ByteTotalTest
    : public LinkTest,
      public ::testing::WithParamInterface<std::tuple<LinkProtocol, ByteTotalCase>> {};

TEST_P(ByteTotalTest, EveryByteIsRecordedOnce) {
    const auto& [link, c] = GetParam();
    TrafficLog log;
    useLink(link);
    ctx.traffic = &log;
    std::size_t sent = 0;
    for (const auto& [at, bytes] : c.deliveries) {
        deliver(at, bytes);
        sent += bytes.size();
    }
    exchangeReadRam();
    // Late bytes come while no exchange runs; then a second exchange, answered whole: what the
    // first left behind is recorded by its end, as stray bytes on TCP and as bytes left in the
    // queue on a serial port.
    sys.events.waitForEvents(0.2);
    const Bytes second = concat(kRamHeader, kRamData);
    if (link == LINK_RS232) {
        sys.serial.deliverIn(0.5, kPort, second);
    } else {
        sys.tcp.deliverIn(0.5, second);
    }
    sent += second.size();
    EXPECT_EQ(exchangeReadRam(), 1) << log.text();

    std::size_t recorded = 0;
    std::vector<std::uint8_t> ends;
    for (const TrafficEntry& entry : log.entries()) {
        if (entry.kind == TrafficKind::Received || entry.kind == TrafficKind::Stray) {
            recorded += entry.bytes.size();
        }
        if (entry.kind == TrafficKind::Outcome) {
            ends.push_back(entry.end);
        }
    }
    EXPECT_EQ(recorded, sent) << log.text();
    EXPECT_EQ(ends, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.end),
                                               static_cast<std::uint8_t>(ExchangeEnd::Answered)}))
        << log.text();
}

INSTANTIATE_TEST_SUITE_P(Answers, ByteTotalTest,
                         ::testing::Combine(::testing::Values(LINK_TCPIP, LINK_RS232),
                                            ::testing::ValuesIn(kByteTotalCases)),
                         [](const auto& paramInfo) {
                             return std::string(std::get<0>(paramInfo.param) == LINK_TCPIP
                                                    ? "Tcp"
                                                    : "Serial") +
                                    std::get<1>(paramInfo.param).name;
                         });

TEST_F(LinkTest, StrayBytesAreRecordedOnBothLinks) {
    TrafficLog log;
    ctx.traffic = &log;
    // TCP: bytes that come between exchanges are read by the data-ready handler.
    useLink(LINK_TCPIP);
    deliver(0.5, {0xAB, 0xCD});
    sys.events.waitForEvents(1.0);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].kind, TrafficKind::Stray);
    EXPECT_EQ(HexBytes(log.entries()[0].bytes), "AB CD");
    EXPECT_EQ(TrafficMeaning(log.entries()[0]), "stray bytes, outside any exchange");
}

TEST_F(LinkTest, SerialBytesLeftInTheQueueAreRecordedBeforeTheNextRequest) {
    TrafficLog log;
    ctx.traffic = &log;
    useLink(LINK_RS232);
    deliver(0.1, {0x01, 0x02, 0x03});
    sys.events.waitForEvents(0.2);
    deliver(0.3, concat(kRamHeader, kRamData));
    exchangeReadRam();
    ASSERT_GE(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].kind, TrafficKind::Stray);
    EXPECT_EQ(HexBytes(log.entries()[0].bytes), "01 02 03");
    EXPECT_EQ(log.entries()[1].kind, TrafficKind::Sent);
}

TEST(TrafficLogTest, KeepsTheLastEntriesAndTellsItsListeners) {
    TrafficLog log(3);
    std::vector<std::string> heard;
    const int id = log.addListener([&](const TrafficEntry& e) { heard.push_back(e.text); });
    for (int i = 0; i < 5; ++i) {
        TrafficEntry e;
        e.time = 10.0 + i;
        e.text = "m" + std::to_string(i);
        log.record(e);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"m0", "m1", "m2", "m3", "m4"}));
    ASSERT_EQ(log.entries().size(), 3u);
    EXPECT_EQ(log.entries().front().text, "m2");
    // Times count from the first entry since the last clear, even when it has dropped out.
    EXPECT_EQ(log.text(), "2.000000\tTX\t\tm2\t\n3.000000\tTX\t\tm3\t\n4.000000\tTX\t\tm4\t\n");
    log.removeListener(id);
    log.clear();
    TrafficEntry e;
    e.time = 20.5;
    log.record(e);
    EXPECT_EQ(heard.size(), 5u);
    EXPECT_EQ(log.text(), "0.000000\tTX\t\t\t\n");
}

TEST(TrafficDecodeTest, OrdersAndOverLongHeaders) {
    EXPECT_EQ(OrderName(ReadHwInfo), "ReadHwInfo");
    EXPECT_EQ(OrderName(99), "order 99");
    const Bytes overLong = {0x55, 0x02, 0x00, 0x00, 0xFF, 0x0F, 0xAA, 0x00};
    Bytes header = overLong;
    header[7] = static_cast<std::uint8_t>(crc8Update(header.data(), 0, 7));
    EXPECT_EQ(DescribeHeader(header.data(), 8),
              "ReadRam reply parameter=0 length=4095 (more than fits) crc=ok");
}

}  // namespace
}  // namespace qv::test
