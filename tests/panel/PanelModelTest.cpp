/*
 * Checks PanelModel against the real panel file and against small hand-written ones. MainPanelTest
 * loads the main panel and looks up the tab pages of MAINP_TABMAIN1 by index. Each test then
 * drives the model through those handles: values and texts, operator input that fires bound
 * callbacks, observers, localization, tables, combos and discarding. The broken-file suite writes
 * each bad text to a temporary directory and expects the load to fail with nothing left
 * registered. Every test builds its own PanelModel, so no state carries from one test to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/PanelModel.h"
#include "ui/ControlIds.h"

namespace qv {
namespace {

// Built from the QV_RESOURCE_DIR macro, which must expand to something a std::string can be made
// from. The panel file and both language files are read from this directory.
const std::string kResourceDir = QV_RESOURCE_DIR;
const std::string kPanelFile = kResourceDir + "/QuorvaneV10.uir";

// Creates a directory under the system temp path for the life of one test and removes it, with
// everything in it, on destruction. Broken panel files therefore do not outlive the test that
// wrote them.
class TempDir {
  public:
    TempDir() {
        // The gtest random seed and the running test's name make the path differ between tests.
        // This includes each instance of a parameterized test, whose name carries its parameter
        // suffix.
        path_ = std::filesystem::temp_directory_path() /
                ("qv_panel_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string write(const std::string& name, const std::string& text) const {
        const std::filesystem::path file = path_ / name;
        // Binary mode writes the bytes as given, with no newline translation, so the embedded NUL
        // of the garbage case reaches the loader unchanged. The temporary stream is flushed and
        // closed at the end of this statement, before the path is returned.
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

  private:
    std::filesystem::path path_;
};

// The real panel file, loaded, with the handles the program uses.
class MainPanelTest : public ::testing::Test {
  protected:
    // ASSERT in SetUp stops the test before its body runs if the file fails to load or a page is
    // missing, because every test uses these handles. The third argument names the panel resource
    // in the file, and a positive handle means success.
    void SetUp() override {
        main = model.loadPanel(0, kPanelFile, MAINP);
        ASSERT_GT(main, 0);
        // Each tab page is a panel of its own with its own handle. It is found by page index on
        // the main panel's tab control.
        connection = model.tabPagePanel(main, MAINP_TABMAIN1, CONNECTION_PAGE_INDEX);
        parameter = model.tabPagePanel(main, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
        settings = model.tabPagePanel(main, MAINP_TABMAIN1, SETTINGS_PAGE_INDEX);
        ASSERT_GT(connection, 0);
        ASSERT_GT(parameter, 0);
        ASSERT_GT(settings, 0);
    }
    // Maps a catalog page code to a handle: a negative code is the main panel, 0 the connection
    // page, and any other value the parameter page. The settings page cannot be reached through
    // it.
    int page(int index) const { return index < 0 ? main : index == 0 ? connection : parameter; }

    PanelModel model;
    int main = 0, connection = 0, parameter = 0, settings = 0;
};

// One expected control: the page that holds it, its name as the panel file spells it, its header
// constant, and the kind, value width and callback name the model must have read from the file.
struct CatalogEntry {
    int page;  // -1 main panel, 0 connection page, 1 parameter page
    const char* name;
    int id;
    ControlKind kind;
    ValueType type;
    const char* callback;
};

// Expectations for the controls of the real panel file. Several toggle buttons share one callback,
// so a callback name alone does not identify a control.
const CatalogEntry kCatalog[] = {
    {-1, "MAINP_BUTTON_RAM", MAINP_BUTTON_RAM, ControlKind::ToggleButton, ValueType::I32,
     "CBF_ButtonSelectMem"},
    {-1, "MAINP_BUTTON_EEPROM", MAINP_BUTTON_EEPROM, ControlKind::ToggleButton, ValueType::I32,
     "CBF_ButtonSelectMem"},
    {-1, "MAINP_BUTTON_FILE", MAINP_BUTTON_FILE, ControlKind::ToggleButton, ValueType::I32,
     "CBF_ButtonSelectMem"},
    {-1, "MAINP_BUTTON_SEND", MAINP_BUTTON_SEND, ControlKind::CommandButton, ValueType::I32,
     "CBF_ButtonSend"},
    {-1, "MAINP_BUTTON_GET", MAINP_BUTTON_GET, ControlKind::CommandButton, ValueType::I32,
     "CBF_ButtonGet"},
    {-1, "MAINP_TABMAIN1", MAINP_TABMAIN1, ControlKind::Tab, ValueType::I32, "CBF_TabMain1"},
    {0, "CONNP_EDIT_COM_PROTOCOL", CONNP_EDIT_COM_PROTOCOL, ControlKind::Ring, ValueType::U16,
     "CBF_EditCommunicationProtocol"},
    {0, "CONNP_BUTTON_FIND_COM_PORTS", CONNP_BUTTON_FIND_COM_PORTS, ControlKind::CommandButton,
     ValueType::I32, "CBF_ButtonFindComPorts"},
    {0, "CONNP_EDIT_COM_PORT", CONNP_EDIT_COM_PORT, ControlKind::Numeric, ValueType::U16,
     "CBF_EditSelectComPort"},
    {0, "CONNP_EDIT_BAUDRATE", CONNP_EDIT_BAUDRATE, ControlKind::Ring, ValueType::U16,
     "CBF_EditSelectBaudrate"},
    {0, "CONNP_STRING_IP_ADRESS", CONNP_STRING_IP_ADRESS, ControlKind::String, ValueType::Text,
     "CBF_StringIpAdress"},
    {0, "CONNP_STRING_PORT_NUMBER", CONNP_STRING_PORT_NUMBER, ControlKind::String, ValueType::Text,
     "CBF_StringPortNumber"},
    {0, "CONNP_BUTTON_TRY_TO_CONNECT", CONNP_BUTTON_TRY_TO_CONNECT, ControlKind::CommandButton,
     ValueType::I32, "CBF_ButtonTryToConnect"},
    {0, "CONNP_BUTTON_DISCONNECT", CONNP_BUTTON_DISCONNECT, ControlKind::CommandButton,
     ValueType::I32, "CBF_ButtonDisconnect"},
    {0, "CONNP_TEXTBOX_STATUS", CONNP_TEXTBOX_STATUS, ControlKind::TextBox, ValueType::Text,
     "CBF_DispStatus"},
    {0, "CONNP_BUTTON_ACCEPT", CONNP_BUTTON_ACCEPT, ControlKind::CommandButton, ValueType::I32,
     "CBF_ButtonAccept"},
    {0, "CONNP_BUTTON_CHANGE_BAUDRATE", CONNP_BUTTON_CHANGE_BAUDRATE, ControlKind::CommandButton,
     ValueType::I32, "CBF_ButtonChangeBaudrate"},
    {0, "CONNP_BUTTON_GEN_HW_INFO_FILE", CONNP_BUTTON_GEN_HW_INFO_FILE, ControlKind::CommandButton,
     ValueType::I32, "CBF_ButtonGenHwInfoFile"},
    {0, "CONNP_STRING_ID", CONNP_STRING_ID, ControlKind::String, ValueType::Text, "CBF_EditID"},
    {0, "CONNP_BUTTON_FIND_SENSOR", CONNP_BUTTON_FIND_SENSOR, ControlKind::CommandButton,
     ValueType::I32, "CBF_ButtonFindSensor"},
    {0, "CONNP_TGBTN_RECONNECT", CONNP_TGBTN_RECONNECT, ControlKind::ToggleButton, ValueType::I32,
     "CBF_TgBtnReconnect"},
    {0, "CONNP_EDIT_LANGUAGE", CONNP_EDIT_LANGUAGE, ControlKind::Ring, ValueType::I32,
     "CBF_EditLanguage"},
    {1, "PARAP_EDIT_CTRL_MODE", PARAP_EDIT_CTRL_MODE, ControlKind::Ring, ValueType::U16,
     "CBF_EditCtrlMode"},
    {1, "PARAP_TGBTN_OUT5", PARAP_TGBTN_OUT5, ControlKind::ToggleButton, ValueType::I32,
     "CBF_TgBtnCtrlMode"},
    {1, "PARAP_TGBTN_OUT4", PARAP_TGBTN_OUT4, ControlKind::ToggleButton, ValueType::I32,
     "CBF_TgBtnCtrlMode"},
    {1, "PARAP_TGBTN_OUT3", PARAP_TGBTN_OUT3, ControlKind::ToggleButton, ValueType::I32,
     "CBF_TgBtnCtrlMode"},
    {1, "PARAP_TGBTN_OUT2", PARAP_TGBTN_OUT2, ControlKind::ToggleButton, ValueType::I32,
     "CBF_TgBtnCtrlMode"},
    {1, "PARAP_TGBTN_OUT1", PARAP_TGBTN_OUT1, ControlKind::ToggleButton, ValueType::I32,
     "CBF_TgBtnCtrlMode"},
    {1, "PARAP_NUMKNOB_ON_TIME", PARAP_NUMKNOB_ON_TIME, ControlKind::Numeric, ValueType::U16,
     "CBF_NumKnobOnTime"},
    {1, "PARAP_NUMKNOB_OFF_TIME", PARAP_NUMKNOB_OFF_TIME, ControlKind::Numeric, ValueType::U16,
     "CBF_NumKnobOffTime"},
};

// For each entry, the name lookup must give the same id as the header constant, which catches a
// header and a panel file that disagree. Kind, width and callback are compared after that, and the
// main panel's own callback and size are checked last.
TEST_F(MainPanelTest, EveryControlOfTheCatalogHasItsIdKindWidthAndCallback) {
    for (const CatalogEntry& e : kCatalog) {
        SCOPED_TRACE(e.name);
        const int p = page(e.page);
        ASSERT_EQ(model.controlId(p, e.name), e.id);
        const ControlState* c = model.control(p, e.id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind, e.kind);
        EXPECT_EQ(c->valueType, e.type);
        EXPECT_EQ(c->callbackName, e.callback);
    }
    EXPECT_EQ(model.panel(main)->callbackName, "CBF_MAINP");
    EXPECT_EQ(model.panel(main)->rect.width, 386);
    EXPECT_EQ(model.panel(main)->rect.height, 690);
}

TEST_F(MainPanelTest, RingsOfferTheValuesTheProgramUses) {
    // Collects the item values of a ring in file order. It dereferences the result of control
    // directly, so the id must exist on that page.
    auto values = [&](int p, int id) {
        std::vector<int> v;
        for (const RingItem& item : model.control(p, id)->items) {
            v.push_back(item.value);
        }
        return v;
    };
    EXPECT_EQ(values(connection, CONNP_EDIT_COM_PROTOCOL), (std::vector<int>{0, 1}));
    // Eight baud rate entries, numbered 0 to 7 in order.
    EXPECT_EQ(values(connection, CONNP_EDIT_BAUDRATE), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(values(connection, CONNP_EDIT_LANGUAGE), (std::vector<int>{0, 1}));
    const std::vector<int> modes = values(parameter, PARAP_EDIT_CTRL_MODE);
    // Only the first mode is pinned here; the ring must simply hold at least three.
    ASSERT_GE(modes.size(), 3u);
    EXPECT_EQ(modes.front(), 0);  // STATIC
    // maxLength is the byte limit a String control cuts its text to, as
    // StringControlReplacesAndCutsToItsLength shows for the 31 of the port field.
    EXPECT_EQ(model.control(connection, CONNP_STRING_IP_ADRESS)->maxLength, 255);
    EXPECT_EQ(model.control(connection, CONNP_STRING_PORT_NUMBER)->maxLength, 31);
    EXPECT_EQ(model.control(connection, CONNP_STRING_ID)->maxLength, 99);
    EXPECT_EQ(model.control(main, MAINP_BUTTON_SEND)->shortcutKey, "F9");
    EXPECT_EQ(model.control(main, MAINP_BUTTON_GET)->shortcutKey, "F10");
}

TEST_F(MainPanelTest, ValuesKeepTheWidthOfTheirControl) {
    // A 16-bit control keeps the low 16 bits, a 32-bit one the whole value.
    model.setValue(parameter, PARAP_NUMKNOB_ON_TIME, 0x1FFFF);
    // 0x1FFFF needs 17 bits, so dropping bit 16 leaves 0xFFFF for the U16 knob. The I32 toggle
    // keeps 16 and the I32 RAM button keeps -1 unchanged.
    EXPECT_EQ(model.value(parameter, PARAP_NUMKNOB_ON_TIME), 0xFFFF);
    model.setValue(parameter, PARAP_TGBTN_OUT1, 16);
    EXPECT_EQ(model.value(parameter, PARAP_TGBTN_OUT1), 16);
    model.setValue(main, MAINP_BUTTON_RAM, -1);
    EXPECT_EQ(model.value(main, MAINP_BUTTON_RAM), -1);
}

TEST_F(MainPanelTest, RingRefusesAValueNoneOfItsItemsHasAndKeepsItsOwn) {
    // Value 1 must be one of the ring's items for this call to succeed. The rejected 999 must then
    // leave that 1 in place.
    ASSERT_EQ(model.setValue(parameter, PARAP_EDIT_CTRL_MODE, 1), PANEL_OK);
    EXPECT_EQ(model.setValue(parameter, PARAP_EDIT_CTRL_MODE, 999), PANEL_ERR_NOT_IN_LIST);
    EXPECT_EQ(model.value(parameter, PARAP_EDIT_CTRL_MODE), 1);
}

TEST_F(MainPanelTest, StatusBoxAppendsAndOnlyResetEmptiesIt) {
    // A text box appends each text to what it already holds, with no separator added, so these
    // three calls build one string; setText never clears it.
    model.setText(connection, CONNP_TEXTBOX_STATUS, "Try to connect!\n");
    model.setText(connection, CONNP_TEXTBOX_STATUS, "TIMEOUT!");
    model.setText(connection, CONNP_TEXTBOX_STATUS, "\n\n");
    EXPECT_EQ(model.text(connection, CONNP_TEXTBOX_STATUS), "Try to connect!\nTIMEOUT!\n\n");
    // resetTextBox with an empty string is the way shown here to empty the box.
    model.resetTextBox(connection, CONNP_TEXTBOX_STATUS, "");
    EXPECT_EQ(model.text(connection, CONNP_TEXTBOX_STATUS), "");
}

TEST_F(MainPanelTest, StringControlReplacesAndCutsToItsLength) {
    // A String control replaces its text instead of appending, so the second call overwrites 5001.
    model.setText(connection, CONNP_STRING_PORT_NUMBER, "5001");
    model.setText(connection, CONNP_STRING_PORT_NUMBER, "6000");
    EXPECT_EQ(model.text(connection, CONNP_STRING_PORT_NUMBER), "6000");
    model.setText(connection, CONNP_STRING_PORT_NUMBER, std::string(40, '7'));
    // The 40 bytes are cut to the control's 31-byte limit.
    EXPECT_EQ(model.text(connection, CONNP_STRING_PORT_NUMBER), std::string(31, '7'));
    // "ä" takes bytes 31 and 32: it does not fit whole and is left out, not cut in two.
    model.setText(connection, CONNP_STRING_PORT_NUMBER, std::string(30, '7') + "\xC3\xA4" + "9");
    EXPECT_EQ(model.text(connection, CONNP_STRING_PORT_NUMBER), std::string(30, '7'));
    model.setText(connection, CONNP_STRING_PORT_NUMBER, std::string(29, '7') + "\xC3\xA4" + "9");
    // 29 bytes plus the two-byte character make exactly 31, so the character stays whole.
    EXPECT_EQ(model.text(connection, CONNP_STRING_PORT_NUMBER), std::string(29, '7') + "\xC3\xA4");
}

TEST_F(MainPanelTest, DimmedAndVisibleAreSeparateAttributes) {
    // Setting value 6 first checks that hiding and showing a control keeps its value as well as
    // its dimmed state.
    model.setValue(connection, CONNP_EDIT_BAUDRATE, 6);
    model.setDimmed(connection, CONNP_EDIT_BAUDRATE, true);
    model.setVisible(connection, CONNP_EDIT_BAUDRATE, false);
    EXPECT_TRUE(model.dimmed(connection, CONNP_EDIT_BAUDRATE));
    EXPECT_FALSE(model.visible(connection, CONNP_EDIT_BAUDRATE));
    model.setVisible(connection, CONNP_EDIT_BAUDRATE, true);
    EXPECT_TRUE(model.dimmed(connection, CONNP_EDIT_BAUDRATE));
    EXPECT_EQ(model.value(connection, CONNP_EDIT_BAUDRATE), 6);
}

TEST_F(MainPanelTest, OperatorInputBecomesEventsAndDimmedControlsTakeNone) {
    std::vector<int> events;
    model.bindControlCallback("CBF_ButtonSelectMem", [&](int, int, int event, int, int) {
        events.push_back(event);
        return 0;
    });
    // The operator path fires the callback twice for one toggle change: value change first, commit
    // second.
    model.operatorSetValue(main, MAINP_BUTTON_EEPROM, 1);
    EXPECT_EQ(events, (std::vector<int>{EVENT_VAL_CHANGED, EVENT_COMMIT}));

    events.clear();
    model.setDimmed(main, MAINP_BUTTON_EEPROM, true);
    // While the button is dimmed, both operator input and a dispatched right click are dropped. No
    // callback runs, and the value stays at the 1 set above.
    model.operatorSetValue(main, MAINP_BUTTON_EEPROM, 0);
    model.dispatchControlEvent(main, MAINP_BUTTON_EEPROM, EVENT_RIGHT_CLICK);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(model.value(main, MAINP_BUTTON_EEPROM), 1);
}

TEST_F(MainPanelTest, ProgramTabSwitchRaisesNoEventButTheOperatorsDoes) {
    std::vector<int> events;
    model.bindControlCallback("CBF_TabMain1", [&](int, int, int event, int d1, int) {
        events.push_back(event);
        events.push_back(d1);
        return 0;
    });
    // setActiveTabPage is the program's own switch and fires no callback. operatorSelectTab fires
    // EVENT_ACTIVE_TAB_CHANGE with the new page index as the first event datum.
    model.setActiveTabPage(main, MAINP_TABMAIN1, CONNECTION_PAGE_INDEX);
    EXPECT_TRUE(events.empty());
    model.operatorSelectTab(main, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
    EXPECT_EQ(events, (std::vector<int>{EVENT_ACTIVE_TAB_CHANGE, PARAMETER_PAGE_INDEX}));
    EXPECT_EQ(model.activeTabPage(main, MAINP_TABMAIN1), PARAMETER_PAGE_INDEX);

    // A hidden page cannot be chosen by the operator.
    events.clear();
    model.setTabPageVisible(main, MAINP_TABMAIN1, SETTINGS_PAGE_INDEX, false);
    model.operatorSelectTab(main, MAINP_TABMAIN1, SETTINGS_PAGE_INDEX);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(model.activeTabPage(main, MAINP_TABMAIN1), PARAMETER_PAGE_INDEX);
}

TEST_F(MainPanelTest, ComboHistoryInsertsAndDeletes) {
    // makeCombo gives the IP address String control an item list; it must succeed before items can
    // be inserted.
    ASSERT_EQ(model.makeCombo(connection, CONNP_STRING_IP_ADRESS), PANEL_OK);
    for (const char* host : {"C", "B", "A"}) {
        // Inserting each host at index 0 pushes the earlier ones down, so C, B, A leaves the list
        // A, B, C.
        model.insertComboItem(connection, CONNP_STRING_IP_ADRESS, 0, host);
    }
    EXPECT_EQ(model.comboIndexOf(connection, CONNP_STRING_IP_ADRESS, "B"), 1);
    EXPECT_EQ(model.comboIndexOf(connection, CONNP_STRING_IP_ADRESS, "Z"), -1);
    // Start 1 with count -1 deletes from index 1 to the end, removing B and C and leaving only A.
    model.deleteComboItems(connection, CONNP_STRING_IP_ADRESS, 1, -1);
    EXPECT_EQ(model.comboItemCount(connection, CONNP_STRING_IP_ADRESS), 1);
    EXPECT_EQ(model.comboItem(connection, CONNP_STRING_IP_ADRESS, 0), "A");
}

TEST_F(MainPanelTest, AutoCentreUsesTheScreenSize) {
    model.setScreenSize(1000, 800);
    model.setPanelSize(main, 690, 386);
    model.setPanelPos(main, PANEL_AUTO_CENTER, PANEL_AUTO_CENTER);
    // Centring uses the screen size set above: top is (800 - 690) / 2 = 55 and left is (1000 -
    // 386) / 2 = 307. So setPanelSize takes height before width.
    EXPECT_EQ(model.panel(main)->rect.top, 55);
    EXPECT_EQ(model.panel(main)->rect.left, 307);
}

TEST_F(MainPanelTest, ObserverHearsOfEveryChange) {
    // Records each control notification as a (panel, control) pair and each panel-wide change as
    // (panel, 0). Discard notices are ignored.
    struct Recorder : PanelObserver {
        std::vector<std::pair<int, int>> changed;
        void controlChanged(int p, int c) override { changed.emplace_back(p, c); }
        void controlCreated(int p, int c) override { changed.emplace_back(p, c); }
        void panelChanged(int p) override { changed.emplace_back(p, 0); }
        void panelDiscarded(int) override {}
    } recorder;
    model.addObserver(&recorder);
    // Each of these three calls must reach the observer once, in this order. The title change
    // counts as a panel change and is recorded as (main, 0).
    model.setDimmed(connection, CONNP_BUTTON_ACCEPT, false);
    model.setText(connection, CONNP_TEXTBOX_STATUS, "x");
    model.setPanelTitle(main, "QUORVANE V1.0");
    model.removeObserver(&recorder);
    // After removeObserver, this label change must not reach the recorder.
    model.setLabel(connection, CONNP_BUTTON_ACCEPT, "y");
    EXPECT_EQ(
        recorder.changed,
        (std::vector<std::pair<int, int>>{
            {connection, CONNP_BUTTON_ACCEPT}, {connection, CONNP_TEXTBOX_STATUS}, {main, 0}}));
}

TEST_F(MainPanelTest, LanguageFilesReplaceTheFixedTextsBothWays) {
    // Loading the German file and then the English one checks that localization overwrites button
    // labels, ring item labels and tab page labels in both directions.
    ASSERT_EQ(model.localizePanel(main, kResourceDir + "/language_ger.lwl"), PANEL_OK);
    EXPECT_EQ(model.label(main, MAINP_BUTTON_FILE), "DATEI");
    EXPECT_EQ(model.label(main, MAINP_BUTTON_SEND), "SENDEN");
    EXPECT_EQ(model.control(parameter, PARAP_EDIT_CTRL_MODE)->items[0].label, "STATISCH");
    EXPECT_EQ(model.control(main, MAINP_TABMAIN1)->pages[0].label, "Verbindung");

    ASSERT_EQ(model.localizePanel(main, kResourceDir + "/language_eng.lwl"), PANEL_OK);
    EXPECT_EQ(model.label(main, MAINP_BUTTON_FILE), "FILE");
    EXPECT_EQ(model.control(parameter, PARAP_EDIT_CTRL_MODE)->items[0].label, "STATIC");
    EXPECT_EQ(model.control(main, MAINP_TABMAIN1)->pages[0].label, "Connection");
}

TEST_F(MainPanelTest, MissingLanguageFileChangesNothing) {
    // A file that cannot be read returns PANEL_ERR_FILE and leaves the English label that was
    // loaded from the panel file.
    EXPECT_EQ(model.localizePanel(main, kResourceDir + "/no_such_language.lwl"), PANEL_ERR_FILE);
    EXPECT_EQ(model.label(main, MAINP_BUTTON_FILE), "FILE");
}

TEST_F(MainPanelTest, TextMessageMadeAtRunTime) {
    // The new text message is placed at top 15, left 20 on the main panel. Its id is required to
    // be greater than MAINP_TABMAIN1.
    const int id = model.newTextMessage(main, 15, 20);
    ASSERT_GT(id, MAINP_TABMAIN1);
    model.setTextAppearance(main, id, "NIDialogMetaFont", 0xFFFFFF, 0x000000, 22);
    model.setText(main, id, "QUORVANE V1.0");
    const ControlState* c = model.control(main, id);
    EXPECT_EQ(c->kind, ControlKind::TextMessage);
    EXPECT_EQ(c->rect.top, 15);
    EXPECT_EQ(c->rect.left, 20);
    EXPECT_EQ(c->pointSize, 22);
    EXPECT_EQ(c->text, "QUORVANE V1.0");
}

TEST_F(MainPanelTest, TableColumnsShareTheWidthByWeightAndTakeANoteWithATooltip) {
    // The panel file gives this table four columns with weights 6, 8, 7 and 7, and no notes or
    // tooltips yet.
    const ControlState& table = *model.control(parameter, PARAP_TABLE_COMPARE);
    EXPECT_EQ(table.columnWeights, (std::vector<int>{6, 8, 7, 7}));
    EXPECT_EQ(table.columnNotes, (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(table.columnTooltips, (std::vector<std::string>{"", "", "", ""}));

    EXPECT_EQ(model.setTableColumnNote(parameter, PARAP_TABLE_COMPARE, 3, "a.ini", "/d/a.ini"),
              PANEL_OK);
    // A note given without a tooltip leaves column 1's tooltip empty, while column 3 keeps the
    // tooltip that was set with its note.
    EXPECT_EQ(model.setTableColumnNote(parameter, PARAP_TABLE_COMPARE, 1, "12:00:00"), PANEL_OK);
    EXPECT_EQ(table.columnNotes, (std::vector<std::string>{"", "12:00:00", "", "a.ini"}));
    EXPECT_EQ(table.columnTooltips, (std::vector<std::string>{"", "", "", "/d/a.ini"}));
    // A note without a tooltip takes the old one away.
    EXPECT_EQ(model.setTableColumnNote(parameter, PARAP_TABLE_COMPARE, 3, ""), PANEL_OK);
    EXPECT_EQ(table.columnTooltips[3], "");
    // With four columns, index 4 is one past the end and is refused.
    EXPECT_EQ(model.setTableColumnNote(parameter, PARAP_TABLE_COMPARE, 4, "x", "y"),
              PANEL_ERR_BAD_INDEX);
}

TEST_F(MainPanelTest, TableRowLabelsAreSetOneByOneWithinTheRowsThePanelFileGave) {
    const ControlState& table = *model.control(parameter, PARAP_TABLE_COMPARE);
    // The panel file gives four rows. Labels can be changed only within those rows, one row per
    // call.
    ASSERT_EQ(table.rowLabels.size(), 4U);
    EXPECT_EQ(model.setTableRowLabel(parameter, PARAP_TABLE_COMPARE, 2, "Ausschaltzeit"), PANEL_OK);
    EXPECT_EQ(table.rowLabels[2], "Ausschaltzeit");
    EXPECT_EQ(table.rowLabels[1], "On time");
    // Indices 4 and -1 lie outside rows 0 to 3. A toggle button is not a table, so it gets a
    // different error.
    EXPECT_EQ(model.setTableRowLabel(parameter, PARAP_TABLE_COMPARE, 4, "x"), PANEL_ERR_BAD_INDEX);
    EXPECT_EQ(model.setTableRowLabel(parameter, PARAP_TABLE_COMPARE, -1, "x"), PANEL_ERR_BAD_INDEX);
    EXPECT_EQ(model.setTableRowLabel(parameter, PARAP_TGBTN_OUT1, 0, "x"), PANEL_ERR_WRONG_KIND);
    // After the refused calls, only row 2 differs from the labels the file gave.
    EXPECT_EQ(table.rowLabels,
              (std::vector<std::string>{"Control mode", "On time", "Ausschaltzeit", "Outputs"}));
}

TEST_F(MainPanelTest, DiscardFreesThePanelWithItsPages) {
    // Discarding the main panel also frees its tab pages. Their handles stop working, and calls on
    // them report PANEL_ERR_NO_PANEL.
    EXPECT_EQ(model.discardPanel(main), PANEL_OK);
    EXPECT_EQ(model.panel(main), nullptr);
    EXPECT_EQ(model.panel(connection), nullptr);
    EXPECT_EQ(model.setText(connection, CONNP_TEXTBOX_STATUS, "x"), PANEL_ERR_NO_PANEL);
}

// The smallest valid start: panel P with resource 1, a page panel PAGE under it, and tab control
// P_TAB with id 2 holding that page. Most broken cases add one bad control to PAGE after this
// head, which SmallPanelLoadsWithItsPage shows loads when the added control is valid.
const char* const kGoodHead =
    "[PANEL P]\nRESOURCE = 1\n\n[PANEL PAGE]\nPARENT = \"P\"\nTITLE = \"Page\"\n\n"
    "[CONTROL P_TAB]\nPANEL = \"P\"\nID = 2\nKIND = \"tab\"\nPAGES = \"PAGE\"\n\n";

// A named broken file: the name becomes the test name, and the text is written to disk as it is.
struct BrokenPanelFile {
    const char* what;
    std::string text;
};

class BrokenPanelFileTest : public ::testing::TestWithParam<BrokenPanelFile> {};

TEST_P(BrokenPanelFileTest, LoadingFails) {
    TempDir dir;
    PanelModel model;
    // Every case asks for resource 1, so the second case fails because its only panel has resource
    // 2. Besides the error code, a failed load must leave no panel registered, not even part of
    // one.
    EXPECT_EQ(model.loadPanel(0, dir.write("broken.uir", GetParam().text), 1), PANEL_ERR_FILE);
    EXPECT_TRUE(model.panelHandles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    PanelFile, BrokenPanelFileTest,
    ::testing::Values(
        BrokenPanelFile{"empty file", ""},
        BrokenPanelFile{"no panel with that resource", "[PANEL P]\nRESOURCE = 2\n"},
        BrokenPanelFile{"tab page without its section",
                        "[PANEL P]\nRESOURCE = 1\n[CONTROL T]\nPANEL = \"P\"\nID = 2\n"
                        "KIND = \"tab\"\nPAGES = \"MISSING\"\n"},
        BrokenPanelFile{"two controls with one id",
                        std::string(kGoodHead) +
                            "[CONTROL A]\nPANEL = \"PAGE\"\nID = 3\nKIND = \"command\"\n"
                            "[CONTROL B]\nPANEL = \"PAGE\"\nID = 3\nKIND = \"command\"\n"},
        BrokenPanelFile{
            "unknown kind",
            std::string(kGoodHead) + "[CONTROL A]\nPANEL = \"PAGE\"\nID = 3\nKIND = \"slider\"\n"},
        BrokenPanelFile{"control without id", std::string(kGoodHead) +
                                                  "[CONTROL A]\nPANEL = \"PAGE\"\n"
                                                  "KIND = \"command\"\n"},
        BrokenPanelFile{
            "ring without items",
            std::string(kGoodHead) + "[CONTROL A]\nPANEL = \"PAGE\"\nID = 3\nKIND = \"ring\"\n"},
        BrokenPanelFile{"ring value no item has",
                        std::string(kGoodHead) +
                            "[CONTROL A]\nPANEL = \"PAGE\"\nID = 3\nKIND = \"ring\"\n"
                            "ITEM 1 LABEL = \"x\"\nITEM 1 VALUE = 0\nVALUE = 5\n"},
        BrokenPanelFile{"table column without weight",
                        std::string(kGoodHead) +
                            "[CONTROL A]\nPANEL = \"PAGE\"\nID = 3\nKIND = \"table\"\n"
                            "ROW 1 LABEL = \"r\"\nCOLUMN 1 LABEL = \"c\"\nCOLUMN 1 WEIGHT = 0\n"},
        BrokenPanelFile{"binary garbage", std::string("\x01\x02[\xff\x00=\x7f", 8)}),
    [](const auto& paramInfo) {
        // gtest test names may hold only letters, digits and underscores, so every other character
        // of the description becomes '_'; for example, "empty file" gives empty_file. The cast
        // keeps isalnum from receiving a negative char.
        std::string name = paramInfo.param.what;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST(PanelFile, MissingFileFails) {
    PanelModel model;
    // A path that does not exist is reported as PANEL_ERR_FILE.
    EXPECT_EQ(model.loadPanel(0, kResourceDir + "/no_such_panel.uir", MAINP), PANEL_ERR_FILE);
}

TEST(PanelFile, SmallPanelLoadsWithItsPage) {
    TempDir dir;
    PanelModel model;
    // The ring has one item, with value 4, and no VALUE line, and the value read back below is 4.
    // TYPE gives the ring a 16-bit width.
    const int p = model.loadPanel(
        0,
        dir.write("small.uir", std::string(kGoodHead) +
                                   "[CONTROL A]\nPANEL = \"PAGE\"\nID = 3\nKIND = \"ring\"\n"
                                   "TYPE = \"u16\"\nITEM 1 LABEL = \"x\"\nITEM 1 VALUE = 4\n"),
        1);
    ASSERT_GT(p, 0);
    // Page 0 of the tab control with id 2 is the PAGE panel, which holds control 3. The page label
    // comes from that section's TITLE.
    const int pageHandle = model.tabPagePanel(p, 2, 0);
    ASSERT_GT(pageHandle, 0);
    EXPECT_EQ(model.value(pageHandle, 3), 4);
    EXPECT_EQ(model.control(p, 2)->pages[0].label, "Page");
}

}  // namespace
}  // namespace qv
