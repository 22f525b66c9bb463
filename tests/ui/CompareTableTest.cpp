// The compare table on the parameter page: what it shows of the page, the sensor's RAM and
// EEPROM and a file, its marks, and taking values into the page.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "support/TempDir.h"
#include "ui/CompareTable.h"
#include "ui/PanelMapping.h"

namespace qv {
namespace {

// The sensor's RAM as the fixture sets it: mode 1, on time 500, off time 100 and outputs 0x1F,
// which is bits 0 to 4 and shows as "1,2,3,4,5".
const ParameterSet kRam{1, 500, 100, 0x1F};
// Differs from kRam in every field, so reading the EEPROM marks every row. Outputs 0x03 is bits 0
// and 1, shown as "1,2".
const ParameterSet kEeprom{2, 700, 50, 0x03};

// Connects over TCP to a sensor with known RAM and EEPROM before each test, so every test starts
// with the page and the RAM column filled.
class CompareTableTest : public test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // After a fatal failure in the base setup there is no panel to connect with, so the rest
        // of SetUp is skipped.
        if (HasFatalFailure()) {
            return;
        }
        sensor.ram = kRam;
        sensor.eeprom = kEeprom;
        chooseTcp();
        click(CONNP_BUTTON_TRY_TO_CONNECT);
        // Every test assumes a live link. The ASSERT ends SetUp here if the connect failed.
        ASSERT_EQ(ctx.link.LinkOk, 1);
    }

    // Dereferenced without a check: the compare table is expected to exist on the parameter page.
    const ControlState& table() const {
        return *panel.ui.control(ctx.panel.parameterPage, PARAP_TABLE_COMPARE);
    }
    // One column of cell texts, top to bottom.
    std::vector<std::string> column(int c) const {
        std::vector<std::string> texts;
        for (const auto& row : table().cells) {
            // at() throws when a row has no cell c, so a wrong column index fails the test instead
            // of reading past the row.
            texts.push_back(row.at(static_cast<std::size_t>(c)).text);
        }
        return texts;
    }
    // Each cell's marked flag in column c, in the same row order as column().
    std::vector<bool> marked(int c) const {
        std::vector<bool> marks;
        for (const auto& row : table().cells) {
            marks.push_back(row.at(static_cast<std::size_t>(c)).marked);
        }
        return marks;
    }
    int press(ParameterPageControl control) {
        return panel.ui.dispatchControlEvent(ctx.panel.parameterPage, control, EVENT_COMMIT);
    }
    // Commits the table at (row, c), as a double click does. Row -1 stands for the column header
    // and takes the whole column.
    void take(int row, int c) {
        panel.ui.dispatchControlEvent(ctx.panel.parameterPage, PARAP_TABLE_COMPARE, EVENT_COMMIT,
                                      row, c);
    }
};

// The outputs as the table names them: numbers joined by ",", never a range.
TEST(CompareTableOutputsText, NamesTheActiveOutputsByNumber) {
    // A 16-bit output mask and its expected text in both languages. The two texts differ only when
    // no output is set.
    struct Case {
        std::uint16_t outs;
        const char* english;
        const char* german;
    };
    // Output n is bit n-1. For example, 0x13 is bits 0, 1 and 4, hence "1,2,5".
    const Case cases[] = {
        {0x00, "none", "keine"},
        {0x01, "1", "1"},
        {0x04, "3", "3"},
        {0x10, "5", "5"},
        {0x13, "1,2,5", "1,2,5"},
        {0x15, "1,3,5", "1,3,5"},
        {0x1A, "2,4,5", "2,4,5"},
        {0x1F, "1,2,3,4,5", "1,2,3,4,5"},
        // Bits above the five outputs switch nothing.
        {0x20, "none", "keine"},
        {0xFFE0, "none", "keine"},
        {0x35, "1,3,5", "1,3,5"},
        {0xFFFF, "1,2,3,4,5", "1,2,3,4,5"},
    };
    for (const Case& c : cases) {
        // Streaming c.outs names the failing mask in the message.
        EXPECT_EQ(OutputsText(c.outs, LANGUAGE_ENGLISH), c.english) << c.outs;
        EXPECT_EQ(OutputsText(c.outs, LANGUAGE_GERMAN), c.german) << c.outs;
    }
}

// Right after connecting, the page and RAM agree and the EEPROM and file columns show "-". Only
// the RAM header carries a note: the time it was read.
TEST_F(CompareTableTest, ConnectingShowsTheRamBesideThePageAndTheRestAsNotRead) {
    EXPECT_EQ(column(COMPARE_COLUMN_PAGE),
              (std::vector<std::string>{"ALT. HI", "500", "100", "1,2,3,4,5"}));
    EXPECT_EQ(column(COMPARE_COLUMN_RAM), column(COMPARE_COLUMN_PAGE));
    EXPECT_EQ(column(COMPARE_COLUMN_EEPROM), (std::vector<std::string>{"-", "-", "-", "-"}));
    EXPECT_EQ(column(COMPARE_COLUMN_FILE), (std::vector<std::string>{"-", "-", "-", "-"}));
    EXPECT_EQ(table().columnNotes, (std::vector<std::string>{"", "12:00:00", "", ""}));
}

TEST_F(CompareTableTest, ReadEepromMarksWhatDiffersAndChangesNeitherPageNorSensor) {
    press(PARAP_BUTTON_READ_EEPROM);

    // Every EEPROM value differs from the page, so each cell gets the "≠" prefix and its marked
    // flag.
    EXPECT_EQ(column(COMPARE_COLUMN_EEPROM),
              (std::vector<std::string>{"≠ALT. LO", "≠700", "≠50", "≠1,2"}));
    EXPECT_EQ(marked(COMPARE_COLUMN_EEPROM), (std::vector<bool>{true, true, true, true}));
    // The RAM agrees with the page, but none of it is stored.
    EXPECT_EQ(column(COMPARE_COLUMN_RAM),
              (std::vector<std::string>{"ALT. HI*", "500*", "100*", "1,2,3,4,5*"}));
    EXPECT_EQ(marked(COMPARE_COLUMN_RAM), (std::vector<bool>{false, false, false, false}));
    // Row 1 is the on time. The tooltip names the EEPROM value that the RAM value is not stored
    // as.
    EXPECT_EQ(table().cells[1][COMPARE_COLUMN_RAM].tooltip, "Not stored: the EEPROM holds 700");
    // Reading the EEPROM only fills its column. The page and the sensor's RAM both keep kRam.
    EXPECT_EQ(ShownParameterSet(ctx), kRam);
    EXPECT_EQ(sensor.ram, kRam);
}

TEST_F(CompareTableTest, TakingACellOrAColumnChangesThePageOnly) {
    press(PARAP_BUTTON_READ_EEPROM);
    // Requests sent so far. Taking values must add none.
    const std::size_t sent = sensor.requests().size();

    // Taking one cell copies only that row into the page. The RAM cell now differs from the page,
    // and the EEPROM cell, now equal to it, loses its "≠".
    take(COMPARE_ROW_ON, COMPARE_COLUMN_EEPROM);
    EXPECT_EQ(ShownParameterSet(ctx), (ParameterSet{1, 700, 100, 0x1F}));
    EXPECT_EQ(table().cells[COMPARE_ROW_ON][COMPARE_COLUMN_RAM].text, "≠500*");
    EXPECT_EQ(table().cells[COMPARE_ROW_ON][COMPARE_COLUMN_EEPROM].text, "700");

    // A header take copies the whole column. kEeprom has mode 2, which leaves the on-time knob
    // undimmed.
    take(-1, COMPARE_COLUMN_EEPROM);  // a double click on the column's header
    EXPECT_EQ(ShownParameterSet(ctx), kEeprom);
    EXPECT_FALSE(isDimmed(ctx, PARAP_NUMKNOB_ON_TIME));

    // Selecting a cell in the RAM column makes RAM the column that Take all copies.
    panel.ui.operatorSelectCell(ctx.panel.parameterPage, PARAP_TABLE_COMPARE, 2,
                                COMPARE_COLUMN_RAM);
    press(PARAP_BUTTON_TAKE_ALL);
    EXPECT_EQ(ShownParameterSet(ctx), kRam);

    // The file column is unread, and taking the page column copies the page onto itself, so
    // neither take changes the page.
    take(0, COMPARE_COLUMN_FILE);  // not read: nothing to take
    take(0, COMPARE_COLUMN_PAGE);
    EXPECT_EQ(ShownParameterSet(ctx), kRam);
    // No take sent anything to the sensor.
    EXPECT_EQ(sensor.requests().size(), sent);
}

TEST_F(CompareTableTest, SendFillsWhatItWroteAndDisconnectingForgetsTheSensor) {
    press(PARAP_BUTTON_READ_EEPROM);
    take(-1, COMPARE_COLUMN_EEPROM);
    // With the EEPROM button on, Send writes the page, now equal to kEeprom, to the sensor.
    // Afterwards both sensor columns show the written values without "*", since they agree.
    panel.ui.operatorSetValue(ctx.panel.mainPanel, MAINP_BUTTON_EEPROM, 1);
    click(MAINP_BUTTON_SEND);

    EXPECT_EQ(sensor.eeprom, kEeprom);
    EXPECT_EQ(column(COMPARE_COLUMN_RAM),
              (std::vector<std::string>{"ALT. LO", "700", "50", "1,2"}));
    EXPECT_EQ(column(COMPARE_COLUMN_EEPROM), column(COMPARE_COLUMN_RAM));

    // Disconnecting clears both sensor columns back to "-".
    click(CONNP_BUTTON_DISCONNECT);
    EXPECT_EQ(column(COMPARE_COLUMN_RAM), (std::vector<std::string>{"-", "-", "-", "-"}));
    EXPECT_EQ(column(COMPARE_COLUMN_EEPROM), (std::vector<std::string>{"-", "-", "-", "-"}));
}

TEST_F(CompareTableTest, TheTableFollowsTheOperatorsEdits) {
    // The page column follows each edit at once, and the RAM cell gains "≠" because it now
    // differs.
    panel.ui.operatorSetValue(ctx.panel.parameterPage, PARAP_NUMKNOB_OFF_TIME, 250);
    EXPECT_EQ(table().cells[COMPARE_ROW_OFF][COMPARE_COLUMN_PAGE].text, "250");
    EXPECT_EQ(table().cells[COMPARE_ROW_OFF][COMPARE_COLUMN_RAM].text, "≠100");
    // Switching output 5 off drops 5 from the page's list.
    panel.ui.operatorSetValue(ctx.panel.parameterPage, PARAP_TGBTN_OUT5, 0);
    EXPECT_EQ(table().cells[COMPARE_ROW_OUTS][COMPARE_COLUMN_PAGE].text, "1,2,3,4");
}

TEST_F(CompareTableTest, ReadsAreDimmedWhileTheyRun) {
    std::vector<bool> dimmedMeanwhile;
    // Fires 5 ms into the read that the press below starts, so it samples the dimming mid-read.
    panel.events.scheduleIn(0.005, [&] {
        for (ParameterPageControl c :
             {PARAP_TABLE_COMPARE, PARAP_BUTTON_READ_RAM, PARAP_BUTTON_READ_EEPROM,
              PARAP_BUTTON_OPEN_FILE, PARAP_BUTTON_TAKE_ALL}) {
            dimmedMeanwhile.push_back(isDimmed(ctx, c));
        }
    });
    // press returns only after the read is done, running the scheduled check on the way.
    press(PARAP_BUTTON_READ_RAM);
    EXPECT_EQ(dimmedMeanwhile, (std::vector<bool>{true, true, true, true, true}));
    // Once the read ends, its controls are usable again.
    EXPECT_FALSE(isDimmed(ctx, PARAP_BUTTON_READ_EEPROM));
}

TEST_F(CompareTableTest, AFileGoesIntoItsColumnAndARefusedOneLeavesIt) {
    testing::TempDir dir;
    const std::string good = dir.file("line3.ini");
    // A parameter file with CRLF line ends. Mode 0 and outputs 1 differ from the page; the on and
    // off times match.
    testing::writeBytes(good,
                        "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\nSCOPE VERSION: = "
                        "\"QUORVANE V1.0\"\r\n\r\n[PARAMETER]\r\nCONTROL MODE = 0\r\nON TIME = "
                        "500\r\nOFF TIME = 100\r\nOUTs = 1\r\n");
    // The scripted file dialog answers with this path when the open button asks for an existing
    // file.
    panel.popups.answerFile(FILE_SELECT_EXISTING, good);
    press(PARAP_BUTTON_OPEN_FILE);
    EXPECT_EQ(column(COMPARE_COLUMN_FILE),
              (std::vector<std::string>{"≠STATIC", "500", "100", "≠1"}));
    // A file fills only its own column. The page keeps the RAM values.
    EXPECT_EQ(ShownParameterSet(ctx), kRam);
    // The header names the file; its tooltip gives the whole path and when it was read.
    EXPECT_EQ(table().columnNotes[COMPARE_COLUMN_FILE], "line3.ini");
    EXPECT_EQ(table().columnTooltips[COMPARE_COLUMN_FILE], good + "\nRead at 12:00:00");
    EXPECT_EQ(table().columnNotes[COMPARE_COLUMN_RAM], "12:00:00");
    EXPECT_EQ(table().columnTooltips[COMPARE_COLUMN_RAM], "");

    const std::string other = dir.file("other.ini");
    testing::writeBytes(other, "[PARAMETER]\r\nON TIME = 9\r\n");
    panel.popups.answerFile(FILE_SELECT_EXISTING, other);
    // The second file has no general-info section. Answering 0 refuses it, so the file column,
    // note and tooltip must stay those of the first file.
    panel.popups.answerConfirm(0);  // not a parameter file: do not go on
    press(PARAP_BUTTON_OPEN_FILE);
    EXPECT_EQ(column(COMPARE_COLUMN_FILE),
              (std::vector<std::string>{"≠STATIC", "500", "100", "≠1"}));
    EXPECT_EQ(table().columnNotes[COMPARE_COLUMN_FILE], "line3.ini");
    EXPECT_EQ(table().columnTooltips[COMPARE_COLUMN_FILE], good + "\nRead at 12:00:00");
}

TEST_F(CompareTableTest, GermanNamesTheModesInGerman) {
    // The German texts come from the resource folder, so the data directory is pointed there
    // before the language changes.
    panel.system.setDataDir(
        std::filesystem::path(test::resourcePath("QuorvaneV10.uir")).parent_path().string());
    panel.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_LANGUAGE, LANGUAGE_GERMAN);
    EXPECT_EQ(table().cells[COMPARE_ROW_MODE][COMPARE_COLUMN_PAGE].text, "ABW. HI");
    for (ParameterPageControl out : {PARAP_TGBTN_OUT1, PARAP_TGBTN_OUT2, PARAP_TGBTN_OUT3,
                                     PARAP_TGBTN_OUT4, PARAP_TGBTN_OUT5}) {
        panel.ui.operatorSetValue(ctx.panel.parameterPage, out, 0);
    }
    // With every output off the page says "keine". The RAM still has all five outputs and is
    // marked as differing.
    EXPECT_EQ(table().cells[COMPARE_ROW_OUTS][COMPARE_COLUMN_PAGE].text, "keine");
    EXPECT_EQ(table().cells[COMPARE_ROW_OUTS][COMPARE_COLUMN_RAM].text, "≠1,2,3,4,5");
    EXPECT_EQ(table().columnLabels, (std::vector<std::string>{"Seite", "RAM", "EEPROM", "Datei"}));
    EXPECT_EQ(table().rowLabels, (std::vector<std::string>{"Steuermodus", "Einschaltzeit",
                                                           "Ausschaltzeit", "Ausgänge"}));
}

TEST_F(CompareTableTest, RowNamesFollowTheLanguageBackToEnglish) {
    panel.system.setDataDir(
        std::filesystem::path(test::resourcePath("QuorvaneV10.uir")).parent_path().string());
    panel.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_LANGUAGE, LANGUAGE_GERMAN);
    // Switching back must restore the English row and column labels rather than keep the German
    // ones.
    panel.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_LANGUAGE, LANGUAGE_ENGLISH);
    EXPECT_EQ(table().rowLabels,
              (std::vector<std::string>{"Control mode", "On time", "Off time", "Outputs"}));
    EXPECT_EQ(table().columnLabels, (std::vector<std::string>{"Page", "RAM", "EEPROM", "File"}));
}

}  // namespace
}  // namespace qv
