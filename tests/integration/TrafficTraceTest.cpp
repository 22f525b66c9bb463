// The traffic record against the simulated sensor over loopback TCP and a pseudo-terminal, with
// each fault it can inject: the lines of the text format, times and the TCP port masked.

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <tuple>

#include "RealLinkTest.h"
#include "link/OpenLink.h"
#include "protocol/DataExchange.h"
#include "protocol/Frame.h"
#include "protocol/Traffic.h"

namespace qv::test {
namespace {

// Records two exchanges, ReadFirmwareId then ReadSerialNumber, in a TrafficLog and compares its
// text, after masking, with an expected record per link kind for each fault the simulator injects.
// Each case holds the simulator's arguments and both expected texts. ANSWERED and CUT_IN_THE_DATA
// build records shared by several cases, and TCP or PTY fills the link column. masked replaces
// times, durations and the TCP port, so the texts can be literal. A second test checks an overlong
// answer entry by entry through TrafficMeaning.
struct TraceCase {
    // Becomes part of the test name after the link name.
    const char* name;
    // Appended to the simulator's own link arguments by connectTo.
    QStringList arguments;
    const char* tcp;  // the record over TCP
    const char* pty;  // the record over the pseudo-terminal
};

// Prints a case by its name in googletest output.
void PrintTo(const TraceCase& c, std::ostream* os) {
    *os << c.name;
}

// Times vary from run to run: the time column becomes "t", a duration "N ms", the TCP port
// "PORT".
std::string masked(const std::string& text) {
    // Each line starts with a time of digits, a dot, six decimals and a tab; multiline lets ^
    // match after every newline, so each such time becomes t.
    std::string out =
        std::regex_replace(text, std::regex("^[0-9]+\\.[0-9]{6}\\t", std::regex::multiline), "t\t");
    // Durations carry one decimal, as in after 12.3 ms; each becomes after N ms.
    out = std::regex_replace(out, std::regex("after [0-9]+\\.[0-9] ms"), "after N ms");
    return std::regex_replace(out, std::regex("127\\.0\\.0\\.1:[0-9]+"), "127.0.0.1:PORT");
}

// The link column of each line.
#define TCP "127.0.0.1:PORT\n"
// The pseudo-terminal column names the port and the rate it runs at.
#define PTY "COM7 115200\n"

// Both exchanges answered in full: however the answer travels (whole, in pieces, late), the
// record holds its header and its data.
#define ANSWERED(LINK)                                                                             \
    "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" LINK            \
    "t\tRX\t55 07 00 00 0F 00 60 B9\tReadFirmwareId reply parameter=0 length=15 crc=ok\t" LINK     \
    "t\tRX\t51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30\tdata length=15 crc=ok\t" LINK            \
    "t\t--\t\tReadFirmwareId: answered after N ms\t" LINK                                          \
    "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" LINK          \
    "t\tRX\t55 0F 67 12 06 00 63 0B\tReadSerialNumber reply parameter=4711 length=6 crc=ok\t" LINK \
    "t\tRX\t51 56 2D 53 49 4D\tdata length=6 crc=ok\t" LINK                                        \
    "t\t--\t\tReadSerialNumber: answered after N ms\t" LINK

// Used with --split 12: the first piece is the eight-byte header and four data bytes, so the
// record shows 4 of 15 bytes, ends the first exchange on the data wait, and leaves the
// serial-number request unanswered.
#define CUT_IN_THE_DATA(LINK)                                                                  \
    "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" LINK        \
    "t\tRX\t55 07 00 00 0F 00 60 B9\tReadFirmwareId reply parameter=0 length=15 crc=ok\t" LINK \
    "t\tRX\t51 55 4F 52\tincomplete data (4 of 15 bytes)\t" LINK                               \
    "t\t--\t\tReadFirmwareId: data time-out after N ms\t" LINK                                 \
    "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" LINK      \
    "t\t--\t\tReadSerialNumber: time-out after N ms\t" LINK

// Each line has five tab-separated fields: time, direction (TX, RX, or -- for a note), bytes,
// meaning and link. Over TCP, bytes that follow an answer are recorded within the exchange as
// beyond the answer, before its outcome line. Over the pseudo-terminal they appear after the
// outcome as stray bytes left from an earlier answer, just before the next request. A header
// failing its check ends the exchange as header invalid, and the data it announced is never
// recorded as data.
const TraceCase kCases[] = {
    {"Normal", {}, ANSWERED(TCP), ANSWERED(PTY)},
    {"SplitIntoPieces", {"--split", "3", "--split-gap", "40"}, ANSWERED(TCP), ANSWERED(PTY)},
    {"Delayed", {"--delay", "300"}, ANSWERED(TCP), ANSWERED(PTY)},
    {"Silent",
     {"--silent"},
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" TCP
     "t\t--\t\tReadFirmwareId: time-out after N ms\t" TCP
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" TCP
     "t\t--\t\tReadSerialNumber: time-out after N ms\t" TCP,
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" PTY
     "t\t--\t\tReadFirmwareId: time-out after N ms\t" PTY
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" PTY
     "t\t--\t\tReadSerialNumber: time-out after N ms\t" PTY},
    {"BadHeaderCrc",
     {"--bad-header-crc"},
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" TCP
     "t\tRX\t55 07 00 00 0F 00 60 46\theader crc=bad\t" TCP
     "t\tRX\t51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30\t15 bytes beyond the answer\t" TCP
     "t\t--\t\tReadFirmwareId: header invalid after N ms\t" TCP
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" TCP
     "t\tRX\t55 0F 67 12 06 00 63 F4\theader crc=bad\t" TCP
     "t\tRX\t51 56 2D 53 49 4D\t6 bytes beyond the answer\t" TCP
     "t\t--\t\tReadSerialNumber: header invalid after N ms\t" TCP,
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" PTY
     "t\tRX\t55 07 00 00 0F 00 60 46\theader crc=bad\t" PTY
     "t\t--\t\tReadFirmwareId: header invalid after N ms\t" PTY
     "t\tRX\t51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30\tstray bytes, left from an earlier "
     "answer\t" PTY
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" PTY
     "t\tRX\t55 0F 67 12 06 00 63 F4\theader crc=bad\t" PTY
     "t\t--\t\tReadSerialNumber: header invalid after N ms\t" PTY},
    {"BadDataCrc",
     {"--bad-data-crc"},
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" TCP
     "t\tRX\t55 07 00 00 0F 00 9F 8C\tReadFirmwareId reply parameter=0 length=15 crc=ok\t" TCP
     "t\tRX\t51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30\tdata length=15 crc=bad\t" TCP
     "t\t--\t\tReadFirmwareId: data invalid after N ms\t" TCP
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" TCP
     "t\tRX\t55 0F 67 12 06 00 9C 3E\tReadSerialNumber reply parameter=4711 length=6 crc=ok\t" TCP
     "t\tRX\t51 56 2D 53 49 4D\tdata length=6 crc=bad\t" TCP
     "t\t--\t\tReadSerialNumber: data invalid after N ms\t" TCP,
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" PTY
     "t\tRX\t55 07 00 00 0F 00 9F 8C\tReadFirmwareId reply parameter=0 length=15 crc=ok\t" PTY
     "t\tRX\t51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30\tdata length=15 crc=bad\t" PTY
     "t\t--\t\tReadFirmwareId: data invalid after N ms\t" PTY
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" PTY
     "t\tRX\t55 0F 67 12 06 00 9C 3E\tReadSerialNumber reply parameter=4711 length=6 crc=ok\t" PTY
     "t\tRX\t51 56 2D 53 49 4D\tdata length=6 crc=bad\t" PTY
     "t\t--\t\tReadSerialNumber: data invalid after N ms\t" PTY},
    {"ErrorReply1",
     {"--error-reply", "1"},
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" TCP
     "t\tRX\t55 00 01 00 00 00 AA 1A\terror reply 1 (unknown order)\t" TCP
     "t\t--\t\tReadFirmwareId: error reply 1 after N ms\t" TCP
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" TCP
     "t\tRX\t55 00 01 00 00 00 AA 1A\terror reply 1 (unknown order)\t" TCP
     "t\t--\t\tReadSerialNumber: error reply 1 after N ms\t" TCP,
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" PTY
     "t\tRX\t55 00 01 00 00 00 AA 1A\terror reply 1 (unknown order)\t" PTY
     "t\t--\t\tReadFirmwareId: error reply 1 after N ms\t" PTY
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" PTY
     "t\tRX\t55 00 01 00 00 00 AA 1A\terror reply 1 (unknown order)\t" PTY
     "t\t--\t\tReadSerialNumber: error reply 1 after N ms\t" PTY},
    {"ErrorReply2",
     {"--error-reply", "2"},
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" TCP
     "t\tRX\t55 00 02 00 00 00 AA 54\terror reply 2 (communication error)\t" TCP
     "t\t--\t\tReadFirmwareId: error reply 2 after N ms\t" TCP
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" TCP
     "t\tRX\t55 00 02 00 00 00 AA 54\terror reply 2 (communication error)\t" TCP
     "t\t--\t\tReadSerialNumber: error reply 2 after N ms\t" TCP,
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" PTY
     "t\tRX\t55 00 02 00 00 00 AA 54\terror reply 2 (communication error)\t" PTY
     "t\t--\t\tReadFirmwareId: error reply 2 after N ms\t" PTY
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" PTY
     "t\tRX\t55 00 02 00 00 00 AA 54\terror reply 2 (communication error)\t" PTY
     "t\t--\t\tReadSerialNumber: error reply 2 after N ms\t" PTY},
    {"DroppedAfterFirst",
     {"--drop-after", "1"},
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" TCP
     "t\tRX\t55 07 00 00 0F 00 60 B9\tReadFirmwareId reply parameter=0 length=15 crc=ok\t" TCP
     "t\tRX\t51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30\tdata length=15 crc=ok\t" TCP
     "t\t--\t\tReadFirmwareId: answered after N ms\t" TCP
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" TCP
     "t\t--\t\tReadSerialNumber: time-out after N ms\t" TCP,
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" PTY
     "t\tRX\t55 07 00 00 0F 00 60 B9\tReadFirmwareId reply parameter=0 length=15 crc=ok\t" PTY
     "t\tRX\t51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30\tdata length=15 crc=ok\t" PTY
     "t\t--\t\tReadFirmwareId: answered after N ms\t" PTY
     // The terminal hangs up: the link notes the device gone and its port closed.
     "t\t--\t\tlink: device gone\t" PTY "t\t--\t\tlink: closed\t" PTY
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" PTY
     "t\t--\t\tReadSerialNumber: time-out after N ms\t" PTY},
    // The header and four bytes of the data, then nothing until long after both waits (the
    // sensor answers nothing else meanwhile): the four bytes are recorded once, as incomplete
    // data, and the end names the data's time-out.
    {"CutInTheData",
     {"--fault-order", "7", "--split", "12", "--split-gap", "30000"},
     CUT_IN_THE_DATA(TCP),
     CUT_IN_THE_DATA(PTY)},
    {"Garbage",
     {"--garbage", "5"},
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" TCP
     "t\tRX\tDE AD BE EF DE 55 07 00\theader crc=bad\t" TCP
     "t\tRX\t00 0F 00 60 B9 51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30\t20 bytes beyond the "
     "answer\t" TCP "t\t--\t\tReadFirmwareId: header invalid after N ms\t" TCP
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" TCP
     "t\tRX\tDE AD BE EF DE 55 0F 67\theader crc=bad\t" TCP
     "t\tRX\t12 06 00 63 0B 51 56 2D 53 49 4D\t11 bytes beyond the answer\t" TCP
     "t\t--\t\tReadSerialNumber: header invalid after N ms\t" TCP,
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" PTY
     "t\tRX\tDE AD BE EF DE 55 07 00\theader crc=bad\t" PTY
     "t\t--\t\tReadFirmwareId: header invalid after N ms\t" PTY
     "t\tRX\t00 0F 00 60 B9 51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30\tstray bytes, left from "
     "an earlier answer\t" PTY
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" PTY
     "t\tRX\tDE AD BE EF DE 55 0F 67\theader crc=bad\t" PTY
     "t\t--\t\tReadSerialNumber: header invalid after N ms\t" PTY},
    {"ExtraBytes",
     {"--extra", "3"},
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" TCP
     "t\tRX\t55 07 00 00 0F 00 60 B9\tReadFirmwareId reply parameter=0 length=15 crc=ok\t" TCP
     "t\tRX\t51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30\tdata length=15 crc=ok\t" TCP
     "t\tRX\tDE AD BE\t3 bytes beyond the answer\t" TCP
     "t\t--\t\tReadFirmwareId: answered after N ms\t" TCP
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" TCP
     "t\tRX\t55 0F 67 12 06 00 63 0B\tReadSerialNumber reply parameter=4711 length=6 crc=ok\t" TCP
     "t\tRX\t51 56 2D 53 49 4D\tdata length=6 crc=ok\t" TCP
     "t\tRX\tDE AD BE\t3 bytes beyond the answer\t" TCP
     "t\t--\t\tReadSerialNumber: answered after N ms\t" TCP,
     "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t" PTY
     "t\tRX\t55 07 00 00 0F 00 60 B9\tReadFirmwareId reply parameter=0 length=15 crc=ok\t" PTY
     "t\tRX\t51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30\tdata length=15 crc=ok\t" PTY
     "t\t--\t\tReadFirmwareId: answered after N ms\t" PTY
     "t\tRX\tDE AD BE\tstray bytes, left from an earlier answer\t" PTY
     "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t" PTY
     "t\tRX\t55 0F 67 12 06 00 63 0B\tReadSerialNumber reply parameter=4711 length=6 crc=ok\t" PTY
     "t\tRX\t51 56 2D 53 49 4D\tdata length=6 crc=ok\t" PTY
     "t\t--\t\tReadSerialNumber: answered after N ms\t" PTY},
};

// Runs the overlong test once per link kind.
class TrafficTraceLinks : public RealLinkTest, public testing::WithParamInterface<LinkProtocol> {};

// Crossed with both link kinds, each case yields two tests, compared with its tcp or pty record.
class TrafficTrace : public RealLinkTest,
                     public testing::WithParamInterface<std::tuple<LinkProtocol, TraceCase>> {};

// Two exchanges with 0.3 s of event loop between them, so bytes arriving late in the first
// exchange are recorded before the second request.
TEST_P(TrafficTrace, ReadFirmwareIdAsTheSensorAnswers) {
    const auto& [link, c] = GetParam();
    TrafficLog log;
    ctx.traffic = &log;
    connectTo(link, c.arguments);
    if (HasFatalFailure()) {
        return;
    }
    // The link's own note of its opening belongs to the connection, not to these exchanges.
    log.clear();
    // The record tells how each exchange ended.
    (void)DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadFirmwareId, 0));
    // Whatever still comes after the exchange is recorded too.
    runEvents(0.3);
    (void)DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadSerialNumber, 0));
    // Masked once, so the close note below is searched in the same form as the expected texts.
    std::string trace = masked(log.text());
    // Over TCP the close note's place depends on timing, so it is removed wherever it falls and
    // the rest is compared with a record that has no such note.
    if (link == LINK_TCPIP && std::string(c.name) == "DroppedAfterFirst") {
        // The close comes while the first answer is read or just after: exactly one note says
        // so, wherever it falls.
        const std::string note = "t\t--\t\tconnection closed by the server\t" TCP;
        const auto at = trace.find(note);
        // The erase needs a position, so the test stops here if the close was never noted.
        ASSERT_NE(at, std::string::npos) << trace;
        trace.erase(at, note.size());
        // A second copy of the note would still be found after the erase.
        EXPECT_EQ(trace.find(note), std::string::npos) << trace;
    }
    // The whole masked text must match, so order, count and wording of entries all count; for
    // Garbage over TCP, the eight bytes taken as header hold the five injected bytes and three of
    // the real header, and the other 20 (five header bytes and 15 data bytes) follow as beyond the
    // answer.
    EXPECT_EQ(trace, link == LINK_TCPIP ? c.tcp : c.pty);
}

// An answer that announces more than fits: the header says so, and its thousands of bytes are
// recorded as what they are, beyond the answer or stray, never as its data.
TEST_P(TrafficTraceLinks, OverlongAnswerIsRecordedAsSuch) {
    TrafficLog log;
    ctx.traffic = &log;
    // The simulator announces 3000 data bytes, more than the buffer holds.
    connectTo(GetParam(), {"--overlong"});
    if (HasFatalFailure()) {
        return;
    }
    log.clear();
    // The first exchange fails because the header announces more than fits.
    EXPECT_FALSE(DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadFirmwareId, 0))
                     .has_value());
    // Lets more of the announced bytes arrive and be recorded before the second request.
    runEvents(0.3);
    // On a serial link the rest waits in the queue: the next request finds it there.
    EXPECT_FALSE(DataExchange(ctx, UseLink(ctx, ctx.linkSettings), FillTxBuf(ReadFirmwareId, 0))
                     .has_value());
    const auto& entries = log.entries();
    // At least the request, the reply header and an outcome.
    ASSERT_GE(entries.size(), 3u);
    // Entry 0 is the request; entry 1 is the reply header, whose meaning flags the length as more
    // than fits.
    EXPECT_EQ(TrafficMeaning(entries[1]),
              "ReadFirmwareId reply parameter=0 length=3000 (more than fits) crc=ok");
    // Sums the bytes of every received or stray entry, header entries included.
    std::size_t after = 0;
    int ended = 0;
    for (const TrafficEntry& e : entries) {
        if (e.kind == TrafficKind::Outcome) {
            // Each outcome, of either exchange, must be header invalid.
            EXPECT_EQ(masked(TrafficMeaning(e)), "ReadFirmwareId: header invalid after N ms");
            ++ended;
        } else if (e.kind == TrafficKind::Received || e.kind == TrafficKind::Stray) {
            // No received or stray entry may be described as data, so the announced bytes are
            // never taken as the answer's data.
            EXPECT_EQ(TrafficMeaning(e).find("data"), std::string::npos) << TrafficMeaning(e);
            after += e.bytes.size();
        }
    }
    // One outcome per exchange.
    EXPECT_EQ(ended, 2);
    // More than the 16 bytes of two eight-byte headers, so bytes past the headers were recorded
    // too.
    EXPECT_GT(after, 16u);
}

INSTANTIATE_TEST_SUITE_P(Links, TrafficTraceLinks, testing::Values(LINK_TCPIP, LINK_RS232),
                         [](const auto& paramInfo) {
                             return std::string(linkName(paramInfo.param));
                         });

// 2 link kinds × 12 cases = 24 tests.
INSTANTIATE_TEST_SUITE_P(Faults, TrafficTrace,
                         testing::Combine(testing::Values(LINK_TCPIP, LINK_RS232),
                                          testing::ValuesIn(kCases)),
                         [](const auto& paramInfo) {
                             // Names join link and case, as TcpGarbage or PtyExtraBytes.
                             return std::string(linkName(std::get<0>(paramInfo.param))) +
                                    std::get<1>(paramInfo.param).name;
                         });

}  // namespace
}  // namespace qv::test
