// Moving the parameter set to and from the sensor: the requests on the wire, the sensor's
// plausibility reports and where a failed exchange stops the transfer.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "link/OpenLink.h"
#include "parameters/Transfer.h"
#include "protocol/DataExchange.h"
#include "protocol/Frame.h"
#include "support/LinkReportTexts.h"
#include "support/QueuedReplyTest.h"
#include "support/TransferFrames.h"

namespace qv {
namespace {

using namespace test::frames;

// Replies queued with answer() are given to matching requests, and requests() returns what was
// sent. get() copies the set into ctx.parameterSet only when the read succeeds, so a failed read
// leaves the context as it was.
class TransferTest : public test::QueuedReplyTest {
  protected:
    std::optional<std::uint16_t> write(const ParameterSet& set, MemoryTarget to) {
        return WriteParameterSet(ctx, UseLink(ctx, ctx.linkSettings), set, to);
    }
    bool get(MemoryTarget from) {
        const std::optional<ParameterSet> read = GetPara(ctx, UseLink(ctx, ctx.linkSettings), from);
        if (read) {
            ctx.parameterSet = *read;
        }
        return read.has_value();
    }
};

// The set {1, 500, 100, 0x1F} must go out exactly as kWriteRamRequest. A reply with no resets
// gives 0, leaves the status box empty and keeps the link OK.
TEST_F(TransferTest, WorkedExampleGoesOutAsItsSixteenBytes) {
    answer(WriteRam, kWriteRamAccepted);
    EXPECT_EQ(write(ParameterSet{1, 500, 100, 0x1F}, MemoryTarget::Ram), std::uint16_t{0});
    EXPECT_EQ(requests(), (std::vector<Bytes>{kWriteRamRequest}));
    EXPECT_EQ(op.statusBox(), "");
    EXPECT_EQ(ctx.link.LinkOk, 1);
}

TEST_F(TransferTest, WriteSendsTheSetItIsGivenNotTheOneTheContextHolds) {
    // The context holds a different set, so a request equal to kWriteRamRequest shows that the
    // argument was sent.
    ctx.parameterSet = ParameterSet{2, 9, 9, 0x0100};
    answer(WriteRam, kWriteRamAccepted);
    (void)write(ParameterSet{1, 500, 100, 0x1F}, MemoryTarget::Ram);
    EXPECT_EQ(requests(), (std::vector<Bytes>{kWriteRamRequest}));
}

// The EEPROM target sends StoreEeprom only after WriteRam, and returns WriteRam's reset count of
// 0.
TEST_F(TransferTest, EepromTargetStoresAfterAnAcceptedWrite) {
    answer(WriteRam, kWriteRamAccepted);
    answer(StoreEeprom, kStoreEepromDone);
    EXPECT_EQ(write(ParameterSet{1, 500, 100, 0x1F}, MemoryTarget::Eeprom), std::uint16_t{0});
    EXPECT_EQ(requests(), (std::vector<Bytes>{kWriteRamRequest, kStoreEepromRequest}));
    EXPECT_EQ(ctx.link.LinkOk, 1);
}

// reply is the WriteRam answer carrying the reset count; count is the expected return value, and
// report is the full status text expected in that language.
struct PlausibilityCase {
    const char* name;
    Bytes reply;
    Language language;
    std::uint16_t count;
    const char* report;
};

// Names each instance by its case in gtest output.
void PrintTo(const PlausibilityCase& c, std::ostream* os) {
    *os << c.name;
}

class WritePlausibilityTest : public TransferTest,
                              public ::testing::WithParamInterface<PlausibilityCase> {};

// Resets are reported as a link error (LinkOk 0, link actions disabled, status window brought to
// the front), yet StoreEeprom is still sent and the count is still returned.
TEST_P(WritePlausibilityTest, ReportIsALinkErrorAndTheEepromIsStillStored) {
    const PlausibilityCase& c = GetParam();
    ctx.app.language = c.language;
    answer(WriteRam, c.reply);
    answer(StoreEeprom, kStoreEepromDone);
    EXPECT_EQ(write(ParameterSet{1, 500, 100, 0x1F}, MemoryTarget::Eeprom), c.count);
    EXPECT_EQ(requests(), (std::vector<Bytes>{kWriteRamRequest, kStoreEepromRequest}));
    EXPECT_EQ(op.statusBox(), c.report);
    EXPECT_EQ(ctx.link.LinkOk, 0);
    EXPECT_FALSE(op.linkActionsUsable());
    EXPECT_TRUE(op.statusInFront());
}

// The last case checks that the largest count is printed as 65535, not as a negative number.
INSTANTIATE_TEST_SUITE_P(
    Counts, WritePlausibilityTest,
    ::testing::Values(
        PlausibilityCase{"ThreeEnglish", kWriteRamThreeReset, LANGUAGE_ENGLISH, 3,
                         "Message!\n3 Parameter in RAM did not pass plausibility check and were "
                         "set to default value!\n\n"},
        PlausibilityCase{"ThreeGerman", kWriteRamThreeReset, LANGUAGE_GERMAN, 3,
                         "Info!\n3 Plausibilitaets-Check der Parameter im RAM fehlgeschlagen, "
                         "wurden auf Voreinstellung gesetzt!\n\n"},
        PlausibilityCase{"LargestCountIsUnsigned", kWriteRamAllReset, LANGUAGE_ENGLISH, 65535,
                         "Message!\n65535 Parameter in RAM did not pass plausibility check and "
                         "were set to default value!\n\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// No reply is queued, so WriteRam times out. The result is nullopt and no StoreEeprom follows.
// rfind(..., 0) == 0 checks that the status text starts with "TIMEOUT! ".
TEST_F(TransferTest, FailedWriteSendsNoStore) {
    // the sensor stays silent
    EXPECT_EQ(write(ParameterSet{1, 500, 100, 0x1F}, MemoryTarget::Eeprom), std::nullopt);
    EXPECT_EQ(requests(), (std::vector<Bytes>{kWriteRamRequest}));
    EXPECT_EQ(ctx.link.LinkOk, 0);
    EXPECT_EQ(op.statusBox().rfind("TIMEOUT! ", 0), 0u);
}

// Only the 0x10 bit of outs is checked. The set is shown exactly once, and the status window stays
// behind.
TEST_F(TransferTest, GetFromRamShowsTheSensorsSet) {
    answer(ReadRam, kReadRamFull);
    EXPECT_TRUE(get(MemoryTarget::Ram));
    EXPECT_EQ(requests(), (std::vector<Bytes>{kReadRamRequest}));
    ASSERT_TRUE(op.shownParameters().has_value());
    const ParameterSet& shown = *op.shownParameters();
    EXPECT_EQ(shown.controlMode, 1);
    EXPECT_EQ(shown.onTime, 500);
    EXPECT_EQ(shown.offTime, 100);
    EXPECT_EQ(shown.outs & 0x10, 0x10);
    EXPECT_EQ(op.parametersShownCount(), 1);
    EXPECT_FALSE(op.statusInFront());
}

// The File target reads the sensor's RAM just as the Ram target does.
TEST_F(TransferTest, FileTargetReadsRamOnly) {
    answer(ReadRam, kReadRamFull);
    (void)get(MemoryTarget::File);
    EXPECT_EQ(requests(), (std::vector<Bytes>{kReadRamRequest}));
}

// A reset reported by the load goes into the status box and brings it to the front, but it does
// not fail the link. The RAM read still follows, and its set is stored and shown.
TEST_F(TransferTest, EepromLoadReportIsAppendedAndTheReadGoesOn) {
    answer(LoadEeprom, kLoadEepromOneReset);
    answer(ReadRam, kReadRamFull);
    EXPECT_TRUE(get(MemoryTarget::Eeprom));
    EXPECT_EQ(requests(), (std::vector<Bytes>{kLoadEepromRequest, kReadRamRequest}));
    EXPECT_EQ(op.statusBox(),
              "Message!\n1 Parameter from EEPROM did not pass plausibility check and were set "
              "to default value!\n\n");
    EXPECT_TRUE(op.statusInFront());
    EXPECT_EQ(ctx.link.LinkOk, 1);
    EXPECT_TRUE(op.linkActionsUsable());
    EXPECT_EQ(ctx.parameterSet.onTime, 500);
    ASSERT_TRUE(op.shownParameters().has_value());
    EXPECT_EQ(op.shownParameters()->onTime, 500);
}

// ReadParameterSet returns the set together with the load's reset count, and shows nothing.
TEST_F(TransferTest, ReadReportsTheEepromResetsWithoutShowing) {
    answer(LoadEeprom, kLoadEepromOneReset);
    answer(ReadRam, kReadRamFull);
    const auto read = ReadParameterSet(ctx, UseLink(ctx, ctx.linkSettings), MemoryTarget::Eeprom);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->reset, 1);
    EXPECT_EQ(read->set.onTime, 500);
    EXPECT_EQ(op.parametersShownCount(), 0);
}

// ReadRam is queued, but the unanswered load ends the read before any RAM request. The context
// keeps onTime 42, nothing is shown, and the link is marked failed.
TEST_F(TransferTest, FailedEepromLoadReadsNothingAndChangesNothing) {
    ctx.parameterSet = ParameterSet{2, 42, 43, 0x05};
    answer(ReadRam, kReadRamFull);
    EXPECT_FALSE(get(MemoryTarget::Eeprom));  // LoadEeprom is not answered
    EXPECT_EQ(requests(), (std::vector<Bytes>{kLoadEepromRequest}));
    EXPECT_EQ(ctx.parameterSet.onTime, 42);
    EXPECT_EQ(op.parametersShownCount(), 0);
    EXPECT_EQ(ctx.link.LinkOk, 0);
}

// A RAM block shorter than the set leaves the missing fields 0. In a longer block only the leading
// bytes are used. outs 0x0121 shows that both of its bytes are taken.
TEST_F(TransferTest, ShortReadRamBlockReadsMissingBytesAsZeroAndALongOneIsCut) {
    answer(ReadRam, kReadRamShort);
    (void)get(MemoryTarget::Ram);
    EXPECT_EQ(ctx.parameterSet.controlMode, 2);
    EXPECT_EQ(ctx.parameterSet.onTime, 300);
    EXPECT_EQ(ctx.parameterSet.offTime, 0);
    EXPECT_EQ(ctx.parameterSet.outs, 0);

    answer(ReadRam, kReadRamLong);
    (void)get(MemoryTarget::Ram);
    EXPECT_EQ(ctx.parameterSet.controlMode, 0);
    EXPECT_EQ(ctx.parameterSet.onTime, 1000);
    EXPECT_EQ(ctx.parameterSet.offTime, 10);
    EXPECT_EQ(ctx.parameterSet.outs, 0x0121);
    ASSERT_TRUE(op.shownParameters().has_value());
    EXPECT_EQ(op.shownParameters()->outs, 0x0121);
}

// Each 16-bit field goes out low byte first, so 0x0102 becomes 02 01 and 0xA0B0 becomes B0 A0.
TEST(ParameterPayload, EncodesLowByteFirst) {
    const auto bytes = EncodeParameterSet(ParameterSet{0x0102, 0xA0B0, 0x00FF, 0x1F00});
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()),
              (Bytes{0x02, 0x01, 0xB0, 0xA0, 0xFF, 0x00, 0x00, 0x1F}));
}

}  // namespace
}  // namespace qv
