// Request frames as they go on the wire, the CRC-8 they carry, and the judgement of a
// received header.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "ProtocolTestSupport.h"
#include "protocol/Crc8.h"
#include "protocol/LinkError.h"

namespace qv::test {
namespace {

// Pins crc8Update on two calls and Crc8Table on three entries, so any change to the table or to
// the update shows here.
TEST(Crc8Test, KnownValues) {
    const std::uint8_t abc[] = {'x', 'a', 'b', 'c'};
    EXPECT_EQ(crc8Update(abc, 1, 3), 0xDE);
    EXPECT_EQ(crc8Update(abc, 0, 0), 0xAA);
    EXPECT_EQ(Crc8Table[0], 0x00);
    EXPECT_EQ(Crc8Table[1], 0x5E);
    EXPECT_EQ(Crc8Table[255], 0x35);
}

struct RequestCase {
    const char* name;
    int order;
    unsigned parameter;
    Bytes payload;
    // The whole frame as it goes on the link, payload included.
    Bytes wire;
};

// The WriteRam row is longer than the others by its payload. WideArgumentsCut must give exactly
// the same bytes as SetBaudrate4.
const RequestCase kRequests[] = {
    {"ReadFirmwareId", ReadFirmwareId, 0, {}, {0x55, 0x07, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x52}},
    {"ReadSerialNumber", ReadSerialNumber, 0, {}, {0x55, 0x0F, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xF3}},
    {"ReadRam", ReadRam, 0, {}, {0x55, 0x02, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xB9}},
    {"StoreEeprom", StoreEeprom, 0, {}, {0x55, 0x03, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x8E}},
    {"LoadEeprom", LoadEeprom, 0, {}, {0x55, 0x04, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x0B}},
    {"SetBaudrate4", SetBaudrate, 4, {}, {0x55, 0xBE, 0x04, 0x00, 0x00, 0x00, 0xAA, 0xDC}},
    {"SetBaudrate7", SetBaudrate, 7, {}, {0x55, 0xBE, 0x07, 0x00, 0x00, 0x00, 0xAA, 0x92}},
    {"ReadHwInfo",
     ReadHwInfo,
     kReadHwInfoParameter,
     {},
     {0x55, 0xC2, 0x93, 0x5E, 0x00, 0x00, 0xAA, 0x12}},
    {"WriteRam",
     WriteRam,
     0,
     {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
     {0x55, 0x01, 0x00, 0x00, 0x08, 0x00, 0x15, 0xB6, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
      0x08}},
    // Only the low 8 bits of the order and the low 16 of the parameter are sent.
    {"WideArgumentsCut",
     0x100 | SetBaudrate,
     0x30004,
     {},
     {0x55, 0xBE, 0x04, 0x00, 0x00, 0x00, 0xAA, 0xDC}},
};

// Lets gtest show a failing case by its name instead of its byte vectors.
void PrintTo(const RequestCase& c, std::ostream* os) {
    *os << c.name;
}

class FillTxBufTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(FillTxBufTest, BuildsTheWireBytes) {
    const RequestCase& c = GetParam();
    const RequestFrame frame = FillTxBuf(c.order, c.parameter, c.payload);

    // The frame's buffer can be longer than the frame, so only its first length bytes are
    // compared. A wrong length fails here too.
    EXPECT_EQ(Bytes(frame.bytes.begin(), frame.bytes.begin() + frame.length), c.wire);
}

INSTANTIATE_TEST_SUITE_P(Requests, FillTxBufTest, ::testing::ValuesIn(kRequests),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct HeaderCase {
    const char* name;
    Bytes header;
    bool valid;
    // Left empty for refused headers, since only valid ones have their fields compared.
    ResponseHeaderFields fields;  // when valid
};

// LongestData pins 2040 as the largest accepted data length. StartByteWrongCrcRight shows that a
// wrong start byte alone is enough to refuse a header.
const HeaderCase kHeaders[] = {
    {"NormalReply", {0x55, 0x03, 0x34, 0x12, 0x00, 0x00, 0x5A, 0x5E}, true, {3, 0x1234, 0, 0x5A}},
    {"ErrorReply", {0x55, 0x00, 0x01, 0x00, 0x00, 0x00, 0xAA, 0x1A}, true, {0, 1, 0, 0xAA}},
    {"LongestData", {0x55, 0x02, 0x00, 0x00, 0xF8, 0x07, 0x00, 0xAE}, true, {2, 0, 2040, 0}},
    {"CrcWrong", {0x55, 0x03, 0x34, 0x12, 0x00, 0x00, 0x5A, 0x5F}, false, {}},
    {"StartByteWrongCrcRight", {0x54, 0x02, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x84}, false, {}},
    {"AllZero", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, {}},
    // More data than ResponseBuffer holds after the header.
    {"DataOneByteTooLong", {0x55, 0x02, 0x00, 0x00, 0xF9, 0x07, 0x00, 0x05}, false, {}},
    {"DataLengthFFFF", {0x55, 0x02, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x3B}, false, {}},
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// What the exchange makes of a refused header (the report, the last header kept) is in the
// exchange's tests.
TEST_P(ParseHeaderTest, JudgesAndUnpacks) {
    const HeaderCase& c = GetParam();
    const ParsedHeader parsed = ParseHeader(c.header.data());
    if (c.valid) {
        EXPECT_EQ(parsed.verdict, HeaderVerdict::Valid);
        // Compared through fields(), which turns each member into an int in a tuple, so a mismatch
        // prints as plain numbers.
        EXPECT_EQ(fields(parsed.fields), fields(c.fields));
    } else {
        // A refused header only has to be not Valid; which verdict it gets is not pinned here.
        EXPECT_NE(parsed.verdict, HeaderVerdict::Valid);
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, ParseHeaderTest, ::testing::ValuesIn(kHeaders),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

using LinkErrorTest = LinkTest;

TEST_F(LinkErrorTest, SetTimeoutReportsItsStatusMessage) {
    // SetTimeout reports the text it is given unchanged, and expectReport checks it as exactly one
    // report with all its effects on the link.
    SetTimeout(ctx, "Server has closed connection!");
    expectReport("Server has closed connection!");
}

TEST_F(LinkErrorTest, ReportIsCutToWhatTheMessageBufferHolds) {
    const std::string longText(300, 'x');
    ReportLinkError(ctx, {longText.c_str(), longText.c_str()});
    // The 300-character text comes out as its first 255 characters, and the rest is dropped.
    expectReport(std::string(255, 'x'));
}

}  // namespace
}  // namespace qv::test
