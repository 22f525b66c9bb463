// The hardware info file: the two reads from the sensor, the file's text and the reports in the
// status box.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/OpenLink.h"
#include "protocol/Frame.h"
#include "support/FakeSensor.h"
#include "support/IniFileDialog.h"
#include "support/LinkReportTexts.h"
#include "support/QueuedReplyTest.h"
#include "support/SaveFailureCases.h"
#include "support/TempDir.h"
#include "ui/HwInfoFileDialog.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::readBytes;

// The exact request frames the code must send, compared byte for byte through requests().
const Bytes kReadRamRequest = {0x55, 0x02, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xB9};
const Bytes kReadHwInfoRequest = {0x55, 0xC2, 0x93, 0x5E, 0x00, 0x00, 0xAA, 0x12};
// The sensor's RAM: {1, 500, 100, 0x1F}.
const Bytes kReadRamReply = {0x55, 0x02, 0x00, 0x00, 0x08, 0x00, 0xDC, 0xB9,
                             0x01, 0x00, 0xF4, 0x01, 0x64, 0x00, 0x1F, 0x00};

// The embedded quotes matter. In the written file they appear escaped as \" inside the quoted
// FIRMWARE VERSION value.
const char* const kFirmwareId = "QUORVANE V1.0.0 (2024-05-17) \"rev B\"";

// Data bytes 00 01 02 ... FF 00 01 ... FF, then eight bytes past the block that must not show.
const std::string kHwInfoFile =
    "[GENERAL INFO]\r\n"
    "FILE TYPE: = \"Hardware Initial File\"\r\n"
    "SCOPE VERSION: = \"QUORVANE V1.0.0\"\r\n"
    "FIRMWARE VERSION: = \"QUORVANE V1.0.0 (2024-05-17) \\\"rev B\\\"\"\r\n"
    "\r\n"
    "[HARDWARE INFO]\r\n"
    "DATA Line0001 = "
    "\"010003020504070609080B0A0D0C0F0E111013121514171619181B1A1D1C1F1E2120232225242726\"\r\n"
    "DATA Line0002 = "
    "\"29282B2A2D2C2F2E313033323534373639383B3A3D3C3F3E414043424544474649484B4A4D4C4F4E\"\r\n"
    "DATA Line0003 = "
    "\"515053525554575659585B5A5D5C5F5E616063626564676669686B6A6D6C6F6E7170737275747776\"\r\n"
    "DATA Line0004 = "
    "\"79787B7A7D7C7F7E818083828584878689888B8A8D8C8F8E919093929594979699989B9A9D9C9F9E\"\r\n"
    "DATA Line0005 = "
    "\"A1A0A3A2A5A4A7A6A9A8ABAAADACAFAEB1B0B3B2B5B4B7B6B9B8BBBABDBCBFBEC1C0C3C2C5C4C7C6\"\r\n"
    "DATA Line0006 = "
    "\"C9C8CBCACDCCCFCED1D0D3D2D5D4D7D6D9D8DBDADDDCDFDEE1E0E3E2E5E4E7E6E9E8EBEAEDECEFEE\"\r\n"
    "DATA Line0007 = "
    "\"F1F0F3F2F5F4F7F6F9F8FBFAFDFCFFFE010003020504070609080B0A0D0C0F0E1110131215141716\"\r\n"
    "DATA Line0008 = "
    "\"19181B1A1D1C1F1E212023222524272629282B2A2D2C2F2E313033323534373639383B3A3D3C3F3E\"\r\n"
    "DATA Line0009 = "
    "\"414043424544474649484B4A4D4C4F4E515053525554575659585B5A5D5C5F5E6160636265646766\"\r\n"
    "DATA Line0010 = "
    "\"69686B6A6D6C6F6E717073727574777679787B7A7D7C7F7E818083828584878689888B8A8D8C8F8E\"\r\n"
    "DATA Line0011 = "
    "\"919093929594979699989B9A9D9C9F9EA1A0A3A2A5A4A7A6A9A8ABAAADACAFAEB1B0B3B2B5B4B7B6\"\r\n"
    "DATA Line0012 = "
    "\"B9B8BBBABDBCBFBEC1C0C3C2C5C4C7C6C9C8CBCACDCCCFCED1D0D3D2D5D4D7D6D9D8DBDADDDCDFDE\"\r\n"
    "DATA Line0013 = \"E1E0E3E2E5E4E7E6E9E8EBEAEDECEFEEF1F0F3F2F5F4F7F6F9F8FBFAFDFCFFFE\"\r\n"
    "\r\n"
    "[PARAMETER]\r\n"
    "CONTROL MODE = 1\r\n"
    "ON TIME = 500\r\n"
    "OFF TIME = 100\r\n"
    "OUTs = 31\r\n"
    "\r\n";

// A ReadHwInfo reply carrying `data`, with both CRCs.
Bytes hwInfoReply(const Bytes& data) {
    return test::FakeSensor::reply(ReadHwInfo, 0, data);
}

// Bytes 0..511 count k truncated to a byte, so 0x00 to 0xFF twice. Any bytes past 512 are 0xEE,
// and no EE pair in the file's DATA lines means nothing past the block was written. For example,
// 520 gives eight trailing 0xEE bytes.
Bytes countingBlock(std::size_t size) {
    Bytes data(size);
    for (std::size_t k = 0; k < size; ++k) {
        data[k] = k < 512 ? static_cast<std::uint8_t>(k) : 0xEE;
    }
    return data;
}

// The hardware info file's runs against a sensor answering from queued replies.
class HwInfoFileTest : public test::QueuedReplyTest {
  protected:
    // The firmware id set here is copied into the file's FIRMWARE VERSION line. The default path
    // lies in the temporary directory, so the dialog is expected to open there.
    void SetUp() override {
        QueuedReplyTest::SetUp();
        ctx.link.FirmwareId = kFirmwareId;
        ctx.app.hwInfoFilePath = dir.file("HardwareInitialFile.ini");
    }

    // The number of file dialogs opened so far. The failure tests expect 0, because the code must
    // stop before asking for a file.
    int dialogs() const { return static_cast<int>(op.fileRequests().size()); }

    testing::TempDir dir;
};

// Checks a full run: the RAM read, the block read, one dialog, and the file written with the
// sensor's values.
TEST_F(HwInfoFileTest, WritesTheSensorsRamAndBlockWithEepromSelected) {
    // The page shows ON TIME 9999, but both the file and the page end with 500 from the RAM reply,
    // so the RAM read replaces what the operator typed.
    op.editShownParameters(
        ParameterSet{1, 9999, 100, 0x1F});  // not sent: the sensor's RAM replaces it
    answer(ReadRam, kReadRamReply);
    answer(ReadHwInfo, hwInfoReply(countingBlock(520)));
    const std::string chosen = dir.file("support.ini");
    op.answerFile(FILE_SELECT_NEW, chosen);

    (void)GenerateHWInfoFile(ctx, UseLink(ctx, ctx.linkSettings));  // told by the box and the file

    // RAM is read before the block, and each is asked for exactly once.
    EXPECT_EQ(requests(), (std::vector<Bytes>{kReadRamRequest, kReadHwInfoRequest}));
    EXPECT_EQ(readBytes(chosen), kHwInfoFile);
    EXPECT_EQ(sys.statusBox(), "File has been saved!\n" + chosen + "\n\n");
    EXPECT_EQ(op.offlineCount(), 0);
    // The chosen path is remembered, so the next dialog starts from it.
    EXPECT_EQ(ctx.app.hwInfoFilePath, chosen);
    ASSERT_TRUE(op.shownParameters().has_value());
    EXPECT_EQ(op.shownParameters()->onTime, 500);
    EXPECT_EQ(ctx.link.LinkOk, 1);

    EXPECT_TRUE(op.messages().empty());
    EXPECT_TRUE(op.confirmations().empty());
    ASSERT_EQ(op.fileRequests().size(), 1u);
    test::expectIniFileDialog(op.fileRequests()[0], dir.path().string(), "HardwareInitialFile.ini",
                              "HardwareInitialFile");
}

// Checks a block shorter than 512 bytes. The four bytes 00 01 02 03 form the words 0x0100 and
// 0x0302, written as "01000302". The remaining 252 words are written as zeros, filling 1024 digits
// in all: twelve lines of 80 and one of 64.
TEST_F(HwInfoFileTest, ShortBlockReadsAsZerosAfterItsBytes) {
    ctx.app.language = LANGUAGE_GERMAN;
    ctx.link.FirmwareId = "QUORVANE V1.0";
    answer(ReadRam, kReadRamReply);
    answer(ReadHwInfo, hwInfoReply({0x00, 0x01, 0x02, 0x03}));
    const std::string chosen = dir.file("short.ini");
    // An existing file is accepted as well as a new one, and it is overwritten.
    op.answerFile(FILE_SELECT_EXISTING, chosen);

    (void)GenerateHWInfoFile(ctx, UseLink(ctx, ctx.linkSettings));  // told by the box and the file

    const std::string zeros(80, '0');
    std::string data;
    data += "DATA Line0001 = \"01000302" + std::string(72, '0') + "\"\r\n";
    for (const char* line :
         {"0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009", "0010", "0011", "0012"}) {
        data += std::string("DATA Line") + line + " = \"" + zeros + "\"\r\n";
    }
    data += "DATA Line0013 = \"" + std::string(64, '0') + "\"\r\n";
    EXPECT_EQ(readBytes(chosen),
              "[GENERAL INFO]\r\nFILE TYPE: = \"Hardware Initial File\"\r\nSCOPE VERSION: = "
              "\"QUORVANE V1.0.0\"\r\nFIRMWARE VERSION: = \"QUORVANE V1.0\"\r\n\r\n[HARDWARE "
              "INFO]\r\n" +
                  data +
                  "\r\n[PARAMETER]\r\nCONTROL MODE = 1\r\nON TIME = 500\r\nOFF TIME = "
                  "100\r\nOUTs = 31\r\n\r\n");
    EXPECT_EQ(sys.statusBox(), "Datei wurde gespeichert!\n" + chosen + "\n\n");
}

// No file answer is queued, so the dialog is taken as cancelled, even though both reads were
// answered.
TEST_F(HwInfoFileTest, CancelledDialogWritesNothingAndKeepsTheLink) {
    answer(ReadRam, kReadRamReply);
    answer(ReadHwInfo, hwInfoReply(countingBlock(512)));

    (void)GenerateHWInfoFile(ctx, UseLink(ctx, ctx.linkSettings));  // the dialog is cancelled

    EXPECT_EQ(sys.statusBox(), "No file was selected! \nProcess will not be done!\n\n");
    // A cancelled dialog leaves the directory empty, and the link stays up because the reads
    // themselves succeeded.
    EXPECT_EQ(dir.entryCount(), 0u);
    EXPECT_EQ(ctx.link.LinkOk, 1);
    // The RAM read has already been shown on the page.
    ASSERT_TRUE(op.shownParameters().has_value());
    EXPECT_EQ(op.shownParameters()->onTime, 500);
}

// The RAM read times out, so the block is never requested, although a ReadHwInfo reply is queued.
TEST_F(HwInfoFileTest, FailedRamReadStopsBeforeTheBlock) {
    ctx.link.LinkOk = 0;  // a broken link earlier does not stop a new try
    answer(ReadHwInfo, hwInfoReply(countingBlock(512)));

    (void)GenerateHWInfoFile(ctx, UseLink(ctx, ctx.linkSettings));  // ReadRam is not answered

    EXPECT_EQ(requests(), (std::vector<Bytes>{kReadRamRequest}));
    test::expectLinkErrorReport(ctx, op, test::kTimeoutReport.english);
    EXPECT_EQ(dialogs(), 0);
    EXPECT_EQ(dir.entryCount(), 0u);
}

TEST_F(HwInfoFileTest, FailedBlockReadOpensNoDialog) {
    answer(ReadRam, kReadRamReply);

    (void)GenerateHWInfoFile(ctx, UseLink(ctx, ctx.linkSettings));  // ReadHwInfo is not answered

    // Both requests went out, but with no block reply the timeout report is written and no dialog
    // opens.
    EXPECT_EQ(requests(), (std::vector<Bytes>{kReadRamRequest, kReadHwInfoRequest}));
    test::expectLinkErrorReport(ctx, op, test::kTimeoutReport.english);
    EXPECT_EQ(dialogs(), 0);
    EXPECT_EQ(dir.entryCount(), 0u);
}

// Each pair of bytes is one little-endian word of four hex digits. 12 34 gives "3412" and 05 00
// gives "0005". The lone AB gives "00AB". The text is then padded with zeros up to 256 words,
// which is 1024 characters.
TEST(HwInfoDataText, WordsAreLittleEndianFourDigitsEach) {
    const std::uint8_t data[] = {0x12, 0x34, 0x05, 0x00, 0xAB};
    const std::string text = HwInfoDataText(data, sizeof data);
    ASSERT_EQ(text.size(), 1024u);
    EXPECT_EQ(text.substr(0, 16), "3412000500AB0000");
    EXPECT_EQ(text.find_first_not_of('0', 12), std::string::npos);
}

// A file that cannot be written is reported instead of "saved", naming the file and why.
class HwInfoFailedSaveTest : public HwInfoFileTest,
                             public ::testing::WithParamInterface<test::SaveFailureCase> {};

// Both reads succeed, and only the write of the file fails, in each failure case in each language.
TEST_P(HwInfoFailedSaveTest, IsReportedInTheStatusBox) {
    const test::SaveFailureCase& c = GetParam();
    ctx.app.language = c.language;
    const test::UnwritableTarget target =
        test::makeUnwritable(dir, c.kind, "HardwareInitialFile.ini");
    answer(ReadRam, kReadRamReply);
    answer(ReadHwInfo, hwInfoReply(countingBlock(512)));
    op.answerFile(FILE_SELECT_NEW, target.path);

    (void)GenerateHWInfoFile(ctx, UseLink(ctx, ctx.linkSettings));  // told by the box and the file

    EXPECT_EQ(sys.statusBox(), test::expectedFailureText(c, target) + "\n\n");
    // A failed save may leave the target itself in place, but nothing else may appear in the
    // directory.
    EXPECT_EQ(test::entriesBesides(dir, target), 0u);
    // The path is remembered even when the save fails, so the next dialog opens at the same file.
    EXPECT_EQ(ctx.app.hwInfoFilePath, target.path);
}

// Each instance is named after its case's name field, so a failure points to its case.
INSTANTIATE_TEST_SUITE_P(Targets, HwInfoFailedSaveTest,
                         ::testing::ValuesIn(test::kSaveFailureCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qv
