// The trace's reader on texts written out by hand from the format, as the panel and the tool
// write them and as they come back from the field: cut off, edited, of another version, or
// no trace at all.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/TraceReader.h"

namespace qv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One whole ReadRam exchange. Each line has five tab-separated fields with the time in seconds to
// six decimals, and the closing -- line has an empty byte field.
const char* const kReadRamTrace =
    "0.000000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\t"
    "127.0.0.1:5000\n"
    "0.000412\tRX\t55 02 00 00 08 00 7A CB\tReadRam reply parameter=0 length=8 crc=ok\t"
    "127.0.0.1:5000\n"
    "0.000431\tRX\t00 00 F4 01 01 00 00 00\tdata length=8 crc=ok\t127.0.0.1:5000\n"
    "0.000440\t--\t\tReadRam: answered after 0.4 ms\t127.0.0.1:5000\n";

TEST(TraceReader, ReadsEveryFieldOfEachLine) {
    const TraceRead read = ReadTrace(kReadRamTrace);

    // If the trace is refused, the streamed problem text tells why.
    ASSERT_FALSE(read.problem) << TraceProblemText(*read.problem);
    ASSERT_EQ(read.entries.size(), 4u);
    const TraceLine& tx = read.entries[0];
    // Line numbers count from 1.
    EXPECT_EQ(tx.line, 1u);
    EXPECT_EQ(tx.micros, 0);
    EXPECT_EQ(tx.direction, TraceDirection::Sent);
    EXPECT_EQ(tx.bytes, (Bytes{0x55, 0x02, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xB9}));
    EXPECT_EQ(tx.meaning, "ReadRam parameter=0 length=0 crc=ok");
    EXPECT_EQ(tx.link, "127.0.0.1:5000");
    const TraceLine& header = read.entries[1];
    EXPECT_EQ(header.line, 2u);
    // Times are kept as whole microseconds: 0.000412 s becomes 412.
    EXPECT_EQ(header.micros, 412);
    EXPECT_EQ(header.direction, TraceDirection::Received);
    EXPECT_EQ(header.bytes, (Bytes{0x55, 0x02, 0x00, 0x00, 0x08, 0x00, 0x7A, 0xCB}));
    EXPECT_EQ(read.entries[2].bytes, (Bytes{0x00, 0x00, 0xF4, 0x01, 0x01, 0x00, 0x00, 0x00}));
    const TraceLine& end = read.entries[3];
    EXPECT_EQ(end.line, 4u);
    EXPECT_EQ(end.micros, 440);
    // A "--" line reads as a Note.
    EXPECT_EQ(end.direction, TraceDirection::Note);
    EXPECT_TRUE(end.bytes.empty());
    EXPECT_EQ(end.meaning, "ReadRam: answered after 0.4 ms");
}

// Only the last entry is checked in detail; the entries before it are only counted.
struct AcceptedCase {
    const char* name;
    const char* text;
    std::size_t entries;
    std::size_t lastLine;     // the line number of the last entry
    // Seconds times a million: "12.5" gives 12500000 and "3.001000" gives 3001000.
    std::int64_t lastMicros;  // its time
    Bytes lastBytes;          // its bytes
    // Can be empty, as a line ending in a tab with nothing after it shows.
    const char* lastLink;     // its link
};

// What a person's editor or mail program does to a trace and what the reader still takes.
const AcceptedCase kAccepted[] = {
    {"WindowsLineEnds",
     "0.000000\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t"
     "COM3 115200\r\n"
     "3.001000\t--\t\tReadFirmwareId: time-out after 3001.0 ms\tCOM3 115200\r\n",
     2,
     2,
     3001000,
     {},
     "COM3 115200"},
    {"BlankLinesBetweenAndAfter",
     "\n0.000000\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId\tsensor:5000\n\n\n"
     "0.002000\tRX\t55 00 01 00 00 00 AA 1A\terror reply 1 (unknown order)\tsensor:5000\n\n",
     2,
     5,
     2000,
     {0x55, 0x00, 0x01, 0x00, 0x00, 0x00, 0xAA, 0x1A},
     "sensor:5000"},
    {"LastLineWholeWithoutLineBreak",
     "0.000000\tTX\t55 02 00 00 00 00 AA B9\tReadRam\t\n"
     "0.250000\tRX\t55 02 00 00 08 00 7A CB\tReadRam reply\t",
     2,
     2,
     250000,
     {0x55, 0x02, 0x00, 0x00, 0x08, 0x00, 0x7A, 0xCB},
     ""},
    {"LowerCaseHexAndShortTimes",
     "0\tTX\t55 02 00 00 00 00 aa b9\tReadRam\tx\n"
     "12.5\tRX\tde ad be ef\t4 bytes beyond the answer\tx\n",
     2,
     2,
     12500000,
     {0xDE, 0xAD, 0xBE, 0xEF},
     "x"},
    {"MeaningEditedToAnything",
     "0.000001\tRX\t00\tcomment: the sensor was unplugged here\t\n",
     1,
     1,
     1,
     {0x00},
     ""},
    {"ANoteOfTheLink",
     "7.000000\t--\t\tconnection closed by the server\t10.0.0.7:5000\n",
     1,
     1,
     7000000,
     {},
     "10.0.0.7:5000"},
};

class TraceReaderAccepts : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(TraceReaderAccepts, ItsEntries) {
    const AcceptedCase& c = GetParam();
    const TraceRead read = ReadTrace(c.text);

    ASSERT_FALSE(read.problem) << TraceProblemText(*read.problem);
    ASSERT_EQ(read.entries.size(), c.entries);
    // back() needs at least one entry; the size check above ensures this, since every case expects
    // one or more.
    const TraceLine& last = read.entries.back();
    EXPECT_EQ(last.line, c.lastLine);
    EXPECT_EQ(last.micros, c.lastMicros);
    EXPECT_EQ(last.bytes, c.lastBytes);
    EXPECT_EQ(last.link, c.lastLink);
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceReaderAccepts, ::testing::ValuesIn(kAccepted),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct RefusedCase {
    const char* name;
    std::string text;
    std::size_t entriesBefore;  // the good entries read before the problem
    const char* message;
};

const std::string kGoodLine =
    "0.000000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\tCOM3 115200\n";

// CutInTheBytes and CutInTheTime end mid-line and are called cut off, while BinaryWithoutLineBreak
// also lacks a line break but is reported by its field count. Strings with embedded NUL bytes pass
// their length so the NULs stay in.
const RefusedCase kRefused[] = {
    {"Nothing", "", 0, "the trace holds no entry"},
    {"OnlyBlankLines", "\n\r\n\n", 0, "the trace holds no entry"},
    {"CutInTheBytes", kGoodLine + "0.000412\tRX\t55 02 00 0", 1,
     "line 2: the trace ends in the middle of this line; it was cut off"},
    {"CutInTheTime", kGoodLine + kGoodLine + "0.00", 2,
     "line 3: the trace ends in the middle of this line; it was cut off"},
    {"AParameterFile", "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\n", 0,
     "line 1: 1 field where a trace line has 5 (time, direction, bytes, meaning, link), "
     "separated by tabs; not a trace, or one of another version"},
    {"BinaryWithoutLineBreak", std::string("PK\x03\x04\x14\x00\x00\x00", 8), 0,
     "line 1: 1 field where a trace line has 5 (time, direction, bytes, meaning, link), "
     "separated by tabs; not a trace, or one of another version"},
    {"ASixthField", kGoodLine + "0.1\tRX\t55\tx\tCOM3 115200\t17\n", 1,
     "line 2: 6 fields where a trace line has 5 (time, direction, bytes, meaning, link), "
     "separated by tabs; not a trace, or one of another version"},
    {"TabsTurnedToBlanks", "0.000000  TX  55 02  ReadRam  COM3\n", 0,
     "line 1: 1 field where a trace line has 5 (time, direction, bytes, meaning, link), "
     "separated by tabs; not a trace, or one of another version"},
    {"TimeWithAComma", "0,000412\tRX\t55\tx\ty\n", 0,
     "line 1: the time is not seconds with up to six decimals (\"0.000412\")"},
    {"TimeNegative", "-1.0\tRX\t55\tx\ty\n", 0,
     "line 1: the time is not seconds with up to six decimals (\"0.000412\")"},
    {"TimeWithSevenDecimals", "0.0000001\tRX\t55\tx\ty\n", 0,
     "line 1: the time is not seconds with up to six decimals (\"0.000412\")"},
    {"TimeOfThirteenDigits", "1234567890123.0\tRX\t55\tx\ty\n", 0,
     "line 1: the time is not seconds with up to six decimals (\"0.000412\")"},
    {"TimeEmpty", "\tRX\t55\tx\ty\n", 0,
     "line 1: the time is not seconds with up to six decimals (\"0.000412\")"},
    {"DirectionLowerCase", "0.0\ttx\t55\tx\ty\n", 0, "line 1: the direction is not TX, RX or --"},
    {"BytesOddDigit", kGoodLine + kGoodLine + "0.1\tRX\t55 0\tx\ty\n", 2,
     "line 3: the bytes are not two-digit hex numbers, one blank apart (\"55 02 00\")"},
    {"BytesTwoBlanks", "0.1\tRX\t55  02\tx\ty\n", 0,
     "line 1: the bytes are not two-digit hex numbers, one blank apart (\"55 02 00\")"},
    {"BytesNotHex", "0.1\tRX\t55 G2\tx\ty\n", 0,
     "line 1: the bytes are not two-digit hex numbers, one blank apart (\"55 02 00\")"},
    {"BytesTrailingBlank", "0.1\tRX\t55 \tx\ty\n", 0,
     "line 1: the bytes are not two-digit hex numbers, one blank apart (\"55 02 00\")"},
    {"BytesWithout0x", "0.1\tRX\t0x55\tx\ty\n", 0,
     "line 1: the bytes are not two-digit hex numbers, one blank apart (\"55 02 00\")"},
    {"ReceivedNothing", "0.1\tRX\t\tx\ty\n", 0, "line 1: TX or RX without bytes"},
    {"NoteWithBytes", "0.1\t--\t55\tx\ty\n", 0,
     "line 1: bytes on a -- line, which tells an outcome and has none"},
    {"NulInTheMeaning", std::string("0.1\tRX\t55\tx\0y\tz\n", 15), 0,
     "line 1: a control character in the meaning or the link"},
    {"LineTooLong", kGoodLine + "0.1\tRX\t55\t" + std::string(kMaxTraceLineBytes, 'x') + "\ty\n", 1,
     "line 2: longer than 16384 bytes; not a trace line"},
};

class TraceReaderRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TraceReaderRefuses, WithTheLineAndWhy) {
    const RefusedCase& c = GetParam();
    const TraceRead read = ReadTrace(c.text);

    ASSERT_TRUE(read.problem);
    // The message is compared whole, line number and quoted example included.
    EXPECT_EQ(TraceProblemText(*read.problem), c.message);
    EXPECT_EQ(read.entries.size(), c.entriesBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceReaderRefuses, ::testing::ValuesIn(kRefused),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(TraceReader, RefusesATextBeyondTheCapUnread) {
    // Read line by line, these blank lines would only give "the trace holds no entry". The size
    // message shows the cap is checked before any line is read.
    const std::string huge(kMaxTraceBytes + 1, '\n');

    const TraceRead read = ReadTrace(huge);

    ASSERT_TRUE(read.problem);
    EXPECT_EQ(TraceProblemText(*read.problem),
              "the trace is larger than 64 MiB; no trace the program writes is that large");
    EXPECT_TRUE(read.entries.empty());
}

TEST(TraceReader, ParsesOneLineOnItsOwnAndTellsTheNumberGiven) {
    // The number passed in is used as the line number as it is; the text needs no line break.
    const TraceLineRead good = ParseTraceLine("0.5\tRX\tAA\tx\ty", 41);
    ASSERT_TRUE(good.entry);
    EXPECT_EQ(good.entry->line, 41u);
    EXPECT_EQ(good.entry->micros, 500000);
    EXPECT_EQ(good.entry->bytes, (Bytes{0xAA}));

    const TraceLineRead bad = ParseTraceLine("0.5\tRX\tAA\tx", 42);
    ASSERT_TRUE(bad.problem);
    EXPECT_FALSE(bad.entry);
    EXPECT_EQ(bad.problem->fault, TraceFault::FieldCount);
    EXPECT_EQ(bad.problem->line, 42u);
    EXPECT_EQ(bad.problem->fields, 4u);
}

}  // namespace
}  // namespace qv::test
