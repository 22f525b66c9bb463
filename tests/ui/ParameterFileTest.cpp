// The parameter file: what a save writes, how a load judges and takes a file, and what the
// operator is told on the way.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/IniFileDialog.h"
#include "support/SaveFailureCases.h"
#include "support/TempDir.h"
#include "support/TestPanel.h"
#include "ui/Controls.h"
#include "ui/PanelMapping.h"
#include "ui/ParameterFileDialog.h"

namespace qv {

// Found by argument-dependent lookup, so beside the type's namespace.
static void PrintTo(const ParameterSet& s, std::ostream* os) {
    *os << "{" << s.controlMode << ", " << s.onTime << ", " << s.offTime << ", " << s.outs << "}";
}

namespace {

using test::ScriptedPopups;
using testing::readBytes;
using testing::writeBytes;

const std::string kSavedFile =
    "[GENERAL INFO]\r\n"
    "FILE TYPE: = \"Parameter File\"\r\n"
    "SCOPE VERSION: = \"QUORVANE V1.0\"\r\n"
    "\r\n"
    "[PARAMETER]\r\n"
    "CONTROL MODE = 1\r\n"
    "ON TIME = 500\r\n"
    "OFF TIME = 100\r\n"
    "OUTs = 31\r\n"
    "\r\n";

const std::string kGeneralInfo =
    "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\nSCOPE VERSION: = \"QUORVANE "
    "V1.0\"\r\n\r\n";

const char* const kNoFileEnglish = "No file was selected! \nProcess will not be done!";
const char* const kNoFileGerman = "Keine Datei ausgewaehlt! \nAktion wird nicht ausgefuehrt!";

class ParameterFileTest : public test::PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        // This must follow PanelTest::SetUp so the context exists. The file is not created, so dir
        // starts empty and entryCount checks see only what the code under test writes.
        ctx.app.parameterFilePath = dir.file("Parameter.ini");
    }

    // Puts the set into the context and lets ShowParameterSet draw it, so the page and the set
    // agree before the action under test.
    void showOnPage(const ParameterSet& set) {
        ctx.parameterSet = set;
        ShowParameterSet(ctx);
    }
    // Reads the set back from the page's controls rather than from ctx.parameterSet, so tests can
    // tell the two apart. Toggle button i sets bit i. For example, OUT1, OUT2 and OUT5 on give 1 +
    // 2 + 16 = 19. Only these five bits are rebuilt.
    ParameterSet page() const {
        ParameterSet shown{static_cast<std::uint16_t>(getValue(ctx, PARAP_EDIT_CTRL_MODE)),
                           static_cast<std::uint16_t>(getValue(ctx, PARAP_NUMKNOB_ON_TIME)),
                           static_cast<std::uint16_t>(getValue(ctx, PARAP_NUMKNOB_OFF_TIME)), 0};
        // The order fixes the bit numbers: OUT1 is bit 0 and OUT5 is bit 4.
        const ParameterPageControl outs[] = {PARAP_TGBTN_OUT1, PARAP_TGBTN_OUT2, PARAP_TGBTN_OUT3,
                                             PARAP_TGBTN_OUT4, PARAP_TGBTN_OUT5};
        for (int i = 0; i < 5; ++i) {
            if (getValue(ctx, outs[i]) != 0) {
                shown.outs |= static_cast<std::uint16_t>(1 << i);
            }
        }
        return shown;
    }
    // The pop-ups after the file dialog, as "kind: text".
    std::vector<std::string> popupsAfterDialog() const {
        std::vector<std::string> shown;
        const auto& calls = panel.popups.calls();
        // Index 0 is skipped as the file dialog, which every caller scripts as the first pop-up.
        for (std::size_t i = 1; i < calls.size(); ++i) {
            // Kinds other than confirm and message are labelled "other: ". An unexpected pop-up
            // therefore shows up in the comparison instead of vanishing.
            const char* kind = calls[i].kind == ScriptedPopups::Kind::Confirm   ? "question: "
                               : calls[i].kind == ScriptedPopups::Kind::Message ? "message: "
                                                                                : "other: ";
            shown.push_back(kind + calls[i].text);
        }
        return shown;
    }
    // Every pop-up except the file dialog must carry the language's title. On failure the pop-up
    // text is printed to say which one differed.
    void expectTitles(const char* title) const {
        for (const auto& call : panel.popups.calls()) {
            if (call.kind != ScriptedPopups::Kind::File) {
                EXPECT_EQ(call.title, title) << call.text;
            }
        }
    }

    // Holds every file a test chooses; dir.file builds the paths inside it.
    testing::TempDir dir;
};

// A save takes its values from the page, not from ctx.parameterSet. The set is overwritten after
// showing, yet the file still holds {1, 500, 100, 31}, where outs 31 means all five buttons are
// on.
TEST_F(ParameterFileTest, SaveWritesThePageAsTheFileAndRemembersIt) {
    showOnPage(ParameterSet{1, 500, 100, 31});
    ctx.parameterSet = ParameterSet{2, 7, 7, 0};  // the page wins over what the set last held
    const std::string chosen = dir.file("saved.ini");
    // FILE_SELECT_NEW: the dialog reports a name that does not exist yet, and the save creates it.
    panel.popups.answerFile(FILE_SELECT_NEW, chosen);

    SendParaToFile(ctx);

    EXPECT_EQ(readBytes(chosen), kSavedFile);
    // The chosen path becomes the remembered one, which the next dialog starts from.
    EXPECT_EQ(ctx.app.parameterFilePath, chosen);
    ASSERT_EQ(panel.popups.calls().size(), 1u);  // the dialog, and no message after a save
    // The dialog opens in the directory of the remembered path, offers "Parameter.ini" as the
    // default name and is titled "Parameter".
    test::expectIniFileDialog(panel.popups.calls()[0].request, dir.path().string(), "Parameter.ini",
                              "Parameter");
}

// The old file's comment line, unrelated section and extra keys all disappear: the result equals
// kSavedFile byte for byte. The single directory entry shows that no side file stays behind.
TEST_F(ParameterFileTest, SavingOverAFileReplacesItWhole) {
    const std::string chosen = dir.file("old.ini");
    writeBytes(
        chosen,
        "; hand-written\r\n[EXTRA]\r\nKEEP = 1\r\n[PARAMETER]\r\nOUTs = 3\r\nNOTE = \"x\"\r\n");
    showOnPage(ParameterSet{1, 500, 100, 31});
    panel.popups.answerFile(FILE_SELECT_EXISTING, chosen);

    SendParaToFile(ctx);

    EXPECT_EQ(readBytes(chosen), kSavedFile);
    EXPECT_EQ(dir.entryCount(), 1u);
}

// One dialog outcome that yields no file, with the language to run under and the message expected
// in that language.
struct NoFileCase {
    const char* name;
    int dialogResult;
    Language language;
    const char* message;
};

void PrintTo(const NoFileCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs both a save and a load against each outcome that yields no file.
class NoFileTest : public ParameterFileTest, public ::testing::WithParamInterface<NoFileCase> {};

TEST_P(NoFileTest, SaveWritesNothing) {
    const NoFileCase& c = GetParam();
    ctx.app.language = c.language;
    // Kept so the test can show that a save without a file leaves the remembered path as it was.
    const std::string remembered = ctx.app.parameterFilePath;
    // A name is scripted with the answer to show it is ignored: nothing named never.ini appears.
    panel.popups.answerFile(c.dialogResult, dir.file("never.ini"));

    SendParaToFile(ctx);

    EXPECT_EQ(popupsAfterDialog(), std::vector<std::string>{std::string("message: ") + c.message});
    // German pop-ups are titled "Info!", English ones "Message!".
    expectTitles(c.language == LANGUAGE_GERMAN ? "Info!" : "Message!");
    EXPECT_EQ(dir.entryCount(), 0u);
    EXPECT_EQ(ctx.app.parameterFilePath, remembered);
}

// The file exists and would set mode 2, yet nothing changes. The unsent 777 edit also survives, so
// a load without a file does not redraw the page.
TEST_P(NoFileTest, LoadChangesNeitherSetNorPage) {
    const NoFileCase& c = GetParam();
    ctx.app.language = c.language;
    const std::string file = dir.file("set.ini");
    writeBytes(file, kGeneralInfo + "[PARAMETER]\r\nCONTROL MODE = 2\r\nON TIME = 9\r\n");
    showOnPage(ParameterSet{1, 500, 100, 31});
    setValue(ctx, PARAP_NUMKNOB_ON_TIME, 777);  // an edit that was neither sent nor saved
    panel.popups.answerFile(c.dialogResult, file);

    ReadParaFromFile(ctx);

    EXPECT_EQ(popupsAfterDialog(), std::vector<std::string>{std::string("message: ") + c.message});
    expectTitles(c.language == LANGUAGE_GERMAN ? "Info!" : "Message!");
    EXPECT_EQ(ctx.parameterSet, (ParameterSet{1, 500, 100, 31}));
    EXPECT_EQ(page(), (ParameterSet{1, 777, 100, 31}));
}

// Two cases: a cancel in English, and a dialog result of -1 in German. Both are treated as no file
// chosen.
INSTANTIATE_TEST_SUITE_P(DialogResults, NoFileTest,
                         ::testing::Values(NoFileCase{"Cancelled", FILE_SELECT_CANCELLED,
                                                      LANGUAGE_ENGLISH, kNoFileEnglish},
                                           NoFileCase{"DialogFailed", -1, LANGUAGE_GERMAN,
                                                      kNoFileGerman}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A name that does not exist is refused with the same no-file message. The English text follows
// from the fixture's language, which this test leaves unset.
TEST_F(ParameterFileTest, LoadingANameThatDoesNotExistIsRefused) {
    showOnPage(ParameterSet{1, 500, 100, 31});
    panel.popups.answerFile(FILE_SELECT_NEW, dir.file("new.ini"));

    ReadParaFromFile(ctx);

    EXPECT_EQ(popupsAfterDialog(),
              std::vector<std::string>{std::string("message: ") + kNoFileEnglish});
    EXPECT_EQ(ctx.parameterSet, (ParameterSet{1, 500, 100, 31}));
}

// Empty file text means a directory is placed at the chosen path. Confirm answers are consumed in
// order. The expected set must match both ctx.parameterSet and the page.
struct LoadCase {
    const char* name;
    Language language;
    std::string file;
    std::vector<int> confirmAnswers;
    std::vector<std::string> popups;  // after the file dialog
    ParameterSet set;                 // afterwards, shown on the page too
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

// When both questions are asked, the type question comes first and the version question second.
const std::string kTypeQuestion =
    "question: Selected file is not a parameter file! \nDo you want to proceed anyway?";
const std::string kVersionQuestion =
    "question: Selected file and scope version do not match! \nDo you want to proceed anyway?";
// The names of the missing items follow this header, one per line, in the order CONTROL MODE, ON
// TIME, OFF TIME, OUTs.
const std::string kMissingHeader =
    "message: Following parameter could not be read \nand were set to default value:\n\n";

// What the page shows before each load; a refused load shows it again.
constexpr ParameterSet kBefore{1, 1234, 4321, 0x15};

// The defaults are mode 0, on time 500, off time 1 and outs 0, as NoParameterSection shows. A
// value that is not a plain decimal integer, such as "1.0", "7x" or "0x10", counts as missing.
// Out-of-range values keep their low 16 bits: 65537 gives 1, -1 gives 65535, 65536 gives 0, and
// 131103 = 2·65536 + 31 gives 31. The type text is compared with case, so "parameter file" asks.
// Answering 0 to either question reads nothing and redraws kBefore.
const std::vector<LoadCase> kLoadCases = {
    {"AllItems",
     LANGUAGE_ENGLISH,
     kGeneralInfo +
         "[PARAMETER]\r\nCONTROL MODE = 2\r\nON TIME = 300\r\nOFF TIME = 200\r\nOUTs = 5\r\n",
     {},
     {},
     {2, 300, 200, 5}},
    {"MissingItemsGetDefaultsAndOneMessage",
     LANGUAGE_ENGLISH,
     kGeneralInfo + "[PARAMETER]\r\nCONTROL MODE = 2\r\nOFF TIME = 200\r\n",
     {},
     {kMissingHeader + "ON TIME\nOUTs\n"},
     {2, 500, 200, 0}},
    {"MissingItemsGerman",
     LANGUAGE_GERMAN,
     kGeneralInfo + "[PARAMETER]\r\nON TIME = 300\r\nOUTs = 3\r\n",
     {},
     {"message: Folgende Parameter konnten nicht eingelesen werden \nund wurden auf "
      "Voreinstellung gesetzt:\n\nCONTROL MODE\nOFF TIME\n"},
     {0, 300, 1, 3}},
    {"EmptyOrNonIntegerValuesCountAsMissing",
     LANGUAGE_ENGLISH,
     kGeneralInfo +
         "[PARAMETER]\r\nCONTROL MODE = 1.0\r\nON TIME = 700\r\nOFF TIME = 7x\r\nOUTs = 0x10\r\n",
     {},
     {kMissingHeader + "CONTROL MODE\nOFF TIME\nOUTs\n"},
     {0, 700, 1, 0}},
    {"OutOfRangeValuesKeepTheirLow16Bits",
     LANGUAGE_ENGLISH,
     kGeneralInfo + "[PARAMETER]\r\nCONTROL MODE = 65537\r\nON TIME = -1\r\nOFF TIME = "
                    "65536\r\nOUTs = 131103\r\n",
     {},
     {},
     {1, 65535, 0, 31}},
    {"NoParameterSection",
     LANGUAGE_ENGLISH,
     kGeneralInfo,
     {},
     {kMissingHeader + "CONTROL MODE\nON TIME\nOFF TIME\nOUTs\n"},
     {0, 500, 1, 0}},
    {"NoGeneralInfoAsksBothQuestions",
     LANGUAGE_ENGLISH,
     "[PARAMETER]\r\nCONTROL MODE = 2\r\nON TIME = 300\r\nOFF TIME = 200\r\nOUTs = 5\r\n",
     {1, 1},
     {kTypeQuestion, kVersionQuestion},
     {2, 300, 200, 5}},
    {"FileTypeInOtherLetterCase",
     LANGUAGE_ENGLISH,
     "[GENERAL INFO]\r\nFILE TYPE: = \"parameter file\"\r\nSCOPE VERSION: = \"QUORVANE "
     "V1.0\"\r\n[PARAMETER]\r\nCONTROL MODE = 2\r\nON TIME = 300\r\nOFF TIME = 200\r\nOUTs = "
     "5\r\n",
     {1},
     {kTypeQuestion},
     {2, 300, 200, 5}},
    {"HardwareInfoFileAfterTwoYes",
     LANGUAGE_ENGLISH,
     "[GENERAL INFO]\r\nFILE TYPE: = \"Hardware Initial File\"\r\nSCOPE VERSION: = \"QUORVANE "
     "V1.0.0\"\r\nFIRMWARE VERSION: = \"QUORVANE V1.0\"\r\n\r\n[HARDWARE INFO]\r\nDATA Line0001 "
     "= \"0100\"\r\n\r\n[PARAMETER]\r\nCONTROL MODE = 1\r\nON TIME = 40\r\nOFF TIME = "
     "60\r\nOUTs = 17\r\n\r\n",
     {1, 1},
     {kTypeQuestion, kVersionQuestion},
     {1, 40, 60, 17}},
    {"NoToTheTypeQuestionReadsNothing",
     LANGUAGE_ENGLISH,
     "[GENERAL INFO]\r\nFILE TYPE: = \"Hardware Initial File\"\r\n[PARAMETER]\r\nON TIME = 40\r\n",
     {0},
     {kTypeQuestion, "message: No parameter were read!"},
     kBefore},
    {"NoToTheVersionQuestionReadsNothing",
     LANGUAGE_GERMAN,
     "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\nSCOPE VERSION: = \"QUORVANE "
     "V2.0\"\r\n[PARAMETER]\r\nON TIME = 40\r\n",
     {0},
     {"question: Gewaehlte Datei und Scope-Version stimmen nicht ueberein! \nTrotzdem "
      "fortfahren?",
      "message: Keine Parameter eingelesen!"},
     kBefore},
    {"UnreadableFileIsAFileWithoutItems",
     LANGUAGE_ENGLISH,
     "",
     {1, 1},
     {kTypeQuestion, kVersionQuestion, kMissingHeader + "CONTROL MODE\nON TIME\nOFF TIME\nOUTs\n"},
     {0, 500, 1, 0}},
};

class LoadTest : public ParameterFileTest, public ::testing::WithParamInterface<LoadCase> {};

// An accepted load shows the loaded set. A refused load redraws kBefore, which replaces the 777
// edit. In both cases the chosen path is remembered.
TEST_P(LoadTest, SetAndPageShowWhatWasAccepted) {
    const LoadCase& c = GetParam();
    ctx.app.language = c.language;
    const std::string file = dir.file("chosen.ini");
    // A directory at the chosen path lets the dialog's answer exist while reading it as a file
    // fails.
    if (!c.file.empty()) {
        writeBytes(file, c.file);
    } else {
        std::filesystem::create_directory(file);  // chosen, but cannot be read as a file
    }
    showOnPage(kBefore);
    setValue(ctx, PARAP_NUMKNOB_ON_TIME, 777);  // an edit that was neither sent nor saved
    panel.popups.answerFile(FILE_SELECT_EXISTING, file);
    // Answers are queued in order. The check for unused answers makes a case fail if it scripts
    // more answers than questions are asked.
    for (int answer : c.confirmAnswers) {
        panel.popups.answerConfirm(answer);
    }

    ReadParaFromFile(ctx);

    EXPECT_EQ(popupsAfterDialog(), c.popups);
    expectTitles(c.language == LANGUAGE_GERMAN ? "Info!" : "Message!");
    EXPECT_EQ(panel.popups.unusedAnswers(), 0);
    EXPECT_EQ(ctx.parameterSet, c.set);
    EXPECT_EQ(page(), c.set);
    // The time knobs follow the mode that was loaded.
    EXPECT_EQ(isDimmed(ctx, PARAP_NUMKNOB_ON_TIME), c.set.controlMode == 0);
    // The chosen path is remembered even when the operator declined a question.
    EXPECT_EQ(ctx.app.parameterFilePath, file);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// No answer is scripted, so the dialog returns cancelled; only its request is checked. The
// directory is the remembered path's parent, even though that folder does not exist. The default
// name stays "Parameter.ini", not "Earlier.ini".
TEST_F(ParameterFileTest, LoadDialogStartsInTheRememberedDirectory) {
    ctx.app.parameterFilePath = dir.file("sub/Earlier.ini");
    ReadParaFromFile(ctx);  // cancelled
    ASSERT_FALSE(panel.popups.calls().empty());
    const FileSelectRequest& request = panel.popups.calls()[0].request;
    EXPECT_EQ(request.directory, dir.file("sub"));
    EXPECT_EQ(request.defaultFileName, "Parameter.ini");
    EXPECT_EQ(request.title, "Parameter");
    EXPECT_EQ(request.fileTypeList, "*.ini");
}

// A save that cannot be written is reported under the usual title, naming the file and why;
// nothing is left behind.
class FailedSaveTest : public ParameterFileTest,
                       public ::testing::WithParamInterface<test::SaveFailureCase> {};

// The target is made unwritable in the way the case's kind names. The expected text comes from the
// shared failure cases. The path is remembered despite the failure, and apart from the target the
// directory stays empty.
TEST_P(FailedSaveTest, IsReportedInAPopup) {
    const test::SaveFailureCase& c = GetParam();
    ctx.app.language = c.language;
    const test::UnwritableTarget target = test::makeUnwritable(dir, c.kind, "Parameter.ini");
    showOnPage(ParameterSet{1, 500, 100, 31});
    panel.popups.answerFile(FILE_SELECT_NEW, target.path);

    SendParaToFile(ctx);

    EXPECT_EQ(popupsAfterDialog(),
              std::vector<std::string>{"message: " + test::expectedFailureText(c, target)});
    expectTitles(c.language == LANGUAGE_GERMAN ? "Info!" : "Message!");
    EXPECT_EQ(ctx.app.parameterFilePath, target.path);
    EXPECT_EQ(test::entriesBesides(dir, target), 0u);
}

// Each instantiation is named after its case, as the other suites are.
INSTANTIATE_TEST_SUITE_P(Targets, FailedSaveTest, ::testing::ValuesIn(test::kSaveFailureCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qv
