// Sending what the parameter page shows and showing what was got on it: the window's side of
// moving the parameter set to and from the sensor.

#include <gtest/gtest.h>

#include <vector>

#include "PanelQueuedReplyTest.h"
#include "link/OpenLink.h"
#include "parameters/Transfer.h"
#include "protocol/DataExchange.h"
#include "protocol/Frame.h"
#include "support/LinkReports.h"
#include "support/TransferFrames.h"
#include "ui/PanelMapping.h"

namespace qv {
namespace {

using namespace test::frames;

class TransferOnPageTest : public test::PanelQueuedReplyTest {
  protected:
    // Stores the set and pushes it to the page's controls. Changing ctx.parameterSet afterwards
    // does not change what the page shows.
    void showOnPage(const ParameterSet& set) {
        ctx.parameterSet = set;
        ShowParameterSet(ctx);
    }
    // True only when all three link-dependent buttons are dimmed.
    bool linkButtonsDimmed() const {
        return panel.dimmed(ctx.panel.connectionPage, CONNP_BUTTON_ACCEPT) &&
               panel.dimmed(ctx.panel.connectionPage, CONNP_BUTTON_CHANGE_BAUDRATE) &&
               panel.dimmed(ctx.panel.connectionPage, CONNP_BUTTON_GEN_HW_INFO_FILE);
    }
};

TEST_F(TransferOnPageTest, WorkedExampleGoesOutAsItsSixteenBytes) {
    // The fields are control mode, on time, off time and the outputs bit mask, in the order the
    // later checks of controlMode, onTime, offTime and outs show.
    showOnPage(ParameterSet{1, 500, 100, 0x1F});
    // Queues the sensor's reply for the next WriteRam request.
    answer(WriteRam, kWriteRamAccepted);
    SendPara(ctx);
    EXPECT_EQ(requests(), (std::vector<Bytes>{kWriteRamRequest}));
    EXPECT_EQ(panel.statusBox(), "");
    EXPECT_EQ(ctx.link.LinkOk, 1);
}

TEST_F(TransferOnPageTest, SendTakesWhatThePageShowsNotWhatTheSetHeld) {
    showOnPage(ParameterSet{1, 500, 100, 0x1F});
    // Overwrites the held set after the page was filled; SendPara must ignore this.
    ctx.parameterSet = ParameterSet{2, 9, 9, 0x0100};
    answer(WriteRam, kWriteRamAccepted);
    SendPara(ctx);
    EXPECT_EQ(requests(), (std::vector<Bytes>{kWriteRamRequest}));
    // SendPara reads the page back into the set, so the page's outputs 0x1F replace the 0x0100
    // written above.
    EXPECT_EQ(ctx.parameterSet.outs, 0x1F);
}

TEST_F(TransferOnPageTest, EepromTargetStoresAfterAnAcceptedWrite) {
    ctx.memoryTarget = MemoryTarget::Eeprom;
    showOnPage(ParameterSet{1, 500, 100, 0x1F});
    answer(WriteRam, kWriteRamAccepted);
    answer(StoreEeprom, kStoreEepromDone);
    SendPara(ctx);
    // With the EEPROM target, an accepted WriteRam is followed by StoreEeprom.
    EXPECT_EQ(requests(), (std::vector<Bytes>{kWriteRamRequest, kStoreEepromRequest}));
    EXPECT_EQ(ctx.link.LinkOk, 1);
}

// One plausibility reply. `name` labels the test instance and is what PrintTo prints.
struct PlausibilityCase {
    const char* name;
    Bytes reply;
    Language language;
    const char* report;
};

// Printing only the name keeps gtest's failure messages readable instead of dumping the reply
// bytes.
void PrintTo(const PlausibilityCase& c, std::ostream* os) {
    *os << c.name;
}

class WritePlausibilityOnPageTest : public TransferOnPageTest,
                                    public ::testing::WithParamInterface<PlausibilityCase> {};

TEST_P(WritePlausibilityOnPageTest, ReportIsALinkErrorAndTheEepromIsStillStored) {
    const PlausibilityCase& c = GetParam();
    ctx.app.language = c.language;
    ctx.memoryTarget = MemoryTarget::Eeprom;
    showOnPage(ParameterSet{1, 500, 100, 0x1F});
    answer(WriteRam, c.reply);
    answer(StoreEeprom, kStoreEepromDone);
    SendPara(ctx);
    EXPECT_EQ(requests(), (std::vector<Bytes>{kWriteRamRequest, kStoreEepromRequest}));
    EXPECT_EQ(panel.statusBox(), c.report);
    // The plausibility report counts as a link error: the link is marked down, the link buttons
    // are dimmed and the connection page is brought forward, yet StoreEeprom was still sent.
    EXPECT_EQ(ctx.link.LinkOk, 0);
    EXPECT_TRUE(linkButtonsDimmed());
    EXPECT_EQ(panel.activePage(), CONNECTION_PAGE_INDEX);
}

// The last case checks that the largest count in the reply is printed as 65535, not as a negative
// number.
INSTANTIATE_TEST_SUITE_P(
    Counts, WritePlausibilityOnPageTest,
    ::testing::Values(
        PlausibilityCase{"ThreeEnglish", kWriteRamThreeReset, LANGUAGE_ENGLISH,
                         "Message!\n3 Parameter in RAM did not pass plausibility check and were "
                         "set to default value!\n\n"},
        PlausibilityCase{"ThreeGerman", kWriteRamThreeReset, LANGUAGE_GERMAN,
                         "Info!\n3 Plausibilitaets-Check der Parameter im RAM fehlgeschlagen, "
                         "wurden auf Voreinstellung gesetzt!\n\n"},
        PlausibilityCase{"LargestCountIsUnsigned", kWriteRamAllReset, LANGUAGE_ENGLISH,
                         "Message!\n65535 Parameter in RAM did not pass plausibility check and "
                         "were set to default value!\n\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(TransferOnPageTest, FailedWriteSendsNoStore) {
    ctx.memoryTarget = MemoryTarget::Eeprom;
    showOnPage(ParameterSet{1, 500, 100, 0x1F});
    // With nothing queued, WriteRam times out, so StoreEeprom is never sent.
    SendPara(ctx);  // the sensor stays silent
    EXPECT_EQ(requests(), (std::vector<Bytes>{kWriteRamRequest}));
    EXPECT_EQ(ctx.link.LinkOk, 0);
    // rfind with position 0 checks that the status starts with "TIMEOUT! ".
    EXPECT_EQ(panel.statusBox().rfind("TIMEOUT! ", 0), 0u);
}

TEST_F(TransferOnPageTest, GetFromRamShowsTheSensorsSet) {
    // The page starts with other values, so the checks below prove that the read replaced them.
    showOnPage(ParameterSet{0, 1, 1, 0});
    answer(ReadRam, kReadRamFull);
    (void)GetPara(ctx, UseLink(ctx, ctx.linkSettings), ctx.memoryTarget);
    EXPECT_EQ(requests(), (std::vector<Bytes>{kReadRamRequest}));
    const int page = ctx.panel.parameterPage;
    EXPECT_EQ(ctx.ui.value(page, PARAP_EDIT_CTRL_MODE), 1);
    EXPECT_EQ(ctx.ui.value(page, PARAP_NUMKNOB_ON_TIME), 500);
    EXPECT_EQ(ctx.ui.value(page, PARAP_NUMKNOB_OFF_TIME), 100);
    // The read set's outputs have the 0x10 bit, which shows on OUT5.
    EXPECT_EQ(ctx.ui.value(page, PARAP_TGBTN_OUT5), 0x10);
    EXPECT_FALSE(ctx.ui.dimmed(page, PARAP_NUMKNOB_ON_TIME));
    EXPECT_EQ(panel.activePage(), PARAMETER_PAGE_INDEX);
}

TEST_F(TransferOnPageTest, EepromLoadReportIsAppendedAndTheReadGoesOn) {
    ctx.memoryTarget = MemoryTarget::Eeprom;
    answer(LoadEeprom, kLoadEepromOneReset);
    answer(ReadRam, kReadRamFull);
    (void)GetPara(ctx, UseLink(ctx, ctx.linkSettings), ctx.memoryTarget);
    EXPECT_EQ(requests(), (std::vector<Bytes>{kLoadEepromRequest, kReadRamRequest}));
    EXPECT_EQ(panel.statusBox(),
              "Message!\n1 Parameter from EEPROM did not pass plausibility check and were set "
              "to default value!\n\n");
    // The EEPROM report does not end the read: the connection page stays in front and the link
    // stays up.
    EXPECT_EQ(panel.activePage(), CONNECTION_PAGE_INDEX);
    EXPECT_EQ(ctx.link.LinkOk, 1);
    EXPECT_FALSE(linkButtonsDimmed());
    EXPECT_EQ(ctx.parameterSet.onTime, 500);
    EXPECT_EQ(ctx.ui.value(ctx.panel.parameterPage, PARAP_NUMKNOB_ON_TIME), 500);
}

TEST_F(TransferOnPageTest, FailedEepromLoadReadsNothingAndChangesNothing) {
    ctx.memoryTarget = MemoryTarget::Eeprom;
    showOnPage(ParameterSet{2, 42, 43, 0x05});
    // ReadRam is queued but never requested, because the unanswered LoadEeprom stops the sequence
    // first.
    answer(ReadRam, kReadRamFull);
    (void)GetPara(ctx, UseLink(ctx, ctx.linkSettings),
                  ctx.memoryTarget);  // LoadEeprom is not answered
    EXPECT_EQ(requests(), (std::vector<Bytes>{kLoadEepromRequest}));
    EXPECT_EQ(ctx.parameterSet.onTime, 42);
    EXPECT_EQ(ctx.ui.value(ctx.panel.parameterPage, PARAP_NUMKNOB_ON_TIME), 42);
    EXPECT_EQ(ctx.link.LinkOk, 0);
}

TEST_F(TransferOnPageTest, ShortReadRamBlockReadsMissingBytesAsZeroAndALongOneIsCut) {
    answer(ReadRam, kReadRamShort);
    (void)GetPara(ctx, UseLink(ctx, ctx.linkSettings), ctx.memoryTarget);
    EXPECT_EQ(ctx.parameterSet.controlMode, 2);
    EXPECT_EQ(ctx.parameterSet.onTime, 300);
    // The short block ends inside onTime's successor, so offTime and outs read as 0.
    EXPECT_EQ(ctx.parameterSet.offTime, 0);
    EXPECT_EQ(ctx.parameterSet.outs, 0);

    answer(ReadRam, kReadRamLong);
    (void)GetPara(ctx, UseLink(ctx, ctx.linkSettings), ctx.memoryTarget);
    EXPECT_EQ(ctx.parameterSet.controlMode, 0);
    EXPECT_EQ(ctx.parameterSet.onTime, 1000);
    EXPECT_EQ(ctx.parameterSet.offTime, 10);
    // Bytes past the set's length are ignored. Outs 0x0121 has its lowest bit set and the next one
    // clear, matching OUT1 on and OUT2 off below.
    EXPECT_EQ(ctx.parameterSet.outs, 0x0121);
    EXPECT_TRUE(ctx.ui.dimmed(ctx.panel.parameterPage, PARAP_NUMKNOB_ON_TIME));
    EXPECT_NE(ctx.ui.value(ctx.panel.parameterPage, PARAP_TGBTN_OUT1), 0);
    EXPECT_EQ(ctx.ui.value(ctx.panel.parameterPage, PARAP_TGBTN_OUT2), 0);
}

}  // namespace
}  // namespace qv
