// The panel settings file: what closing the window writes, and what start-up takes from it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/PanelSettings.h"
#include "support/SaveFailureCases.h"
#include "support/TempDir.h"
#include "support/TestPanel.h"
#include "ui/ConnectionControls.h"
#include "ui/ConnectionPage.h"
#include "ui/Controls.h"
#include "ui/SettingsControls.h"
#include "ui/StartUp.h"

namespace qv {

// Found by argument-dependent lookup, so beside the type's namespace.
static bool operator==(const Rect& a, const Rect& b) {
    // Rect has no equality of its own; gtest needs one to compare rectangles in EXPECT_EQ.
    return a.top == b.top && a.left == b.left && a.width == b.width && a.height == b.height;
}
// Lets gtest print a differing Rect field by field in failure messages.
static void PrintTo(const Rect& r, std::ostream* os) {
    *os << "top " << r.top << " left " << r.left << " width " << r.width << " height " << r.height;
}

namespace {

using testing::readBytes;
using testing::writeBytes;

// Longer than one DIRECTORIES item holds, so the file splits it after 80 characters into Line0001
// and Line0002.
const char* const kLongPath =
    "/srv/quorvane/operators/maintenance team/press line 3/parameter sets 2024/Parameter.ini";
const char* const kHwPath = "/srv/quorvane/support/HardwareInitialFile.ini";

// A German operator on a TCP link with two addresses in the history.
const std::string kExampleFile =
    "[GENERAL INFO]\r\n"
    "FILE TYPE: = \"Panel Settings\"\r\n"
    "SCOPE VERSION: = \"QUORVANE V1.0\"\r\n"
    "PANEL ID: = \"Press 3 \\\"left\\\"\"\r\n"
    "LANGUAGE = 0\r\n"
    "\r\n"
    "[PANEL POSITION]\r\n"
    "MAINPANEL FULLSCREEN = 0\r\n"
    "MAINPANEL LEFT = 10\r\n"
    "MAINPANEL TOP = 40\r\n"
    "MAINPANEL WIDTH = 386\r\n"
    "MAINPANEL HEIGHT = 690\r\n"
    "\r\n"
    "[DIRECTORIES]\r\n"
    "PARAMETER FILE Line0001 = "
    "\"/srv/quorvane/operators/maintenance team/press line 3/parameter sets 2024/Parame\"\r\n"
    "PARAMETER FILE Line0002 = \"ter.ini\"\r\n"
    "HARDWARE INI FILE = \"/srv/quorvane/support/HardwareInitialFile.ini\"\r\n"
    "\r\n"
    "[IP ADDRESSES]\r\n"
    "LIST ITEMS = 2\r\n"
    "IP ADDR 1 = \"192.168.0.17\"\r\n"
    "IP ADDR 2 = \"sensor-a.local\"\r\n"
    "\r\n"
    "[COMMUNICATION SETTINGS]\r\n"
    "COMPROTOCOL = 1\r\n"
    "COMPORT = 1\r\n"
    "BAUDRATE = 4\r\n"
    "IP ADRESS = \"192.168.0.17\"\r\n"
    "PORT NUMBER = \"5000\"\r\n"
    "\r\n";

// The main panel as the panel file places it.
constexpr Rect kPanelFileRect{40, 80, 386, 690};

// Start-up's part before the settings are read: paths known, the address field a combo box.
// The language files are small ones of the test's own, so a label shows which one was applied.
struct SettingsPanel {
    // Runs start-up's steps that come before the settings are read. The two language files hold
    // only the FILE button's label, so that label shows which file, if any, was applied.
    explicit SettingsPanel(const testing::TempDir& dir) {
        // The language files are read from the data directory, here the program directory.
        panel.system.setProjectDir(dir.path().string());
        ctx.app.projectDir = dir.path().string();
        ctx.app.settingsFilePath = dir.file("PanelSettings.cfg");
        writeBytes(dir.file("language_ger.lwl"), "[MAINP_BUTTON_FILE]\r\nLABEL = \"DATEI\"\r\n");
        writeBytes(dir.file("language_eng.lwl"),
                   "[MAINP_BUTTON_FILE]\r\nLABEL = \"FILE (eng)\"\r\n");
        // Turns the address field into a combo box; the history helpers and the IP ADDRESSES
        // section depend on it.
        MakeAddressCombo(ctx);
    }
    std::vector<std::string> history() const {
        std::vector<std::string> items;
        const int page = ctx.panel.connectionPage;
        for (int i = 0; i < panel.ui.comboItemCount(page, CONNP_STRING_IP_ADRESS); ++i) {
            items.push_back(panel.ui.comboItem(page, CONNP_STRING_IP_ADRESS, i));
        }
        return items;
    }
    Rect rect() const { return panel.ui.panel(ctx.panel.mainPanel)->rect; }
    bool zoomed() const { return panel.ui.panel(ctx.panel.mainPanel)->zoomed; }
    std::string fileButtonLabel() const {
        return panel.ui.label(ctx.panel.mainPanel, MAINP_BUTTON_FILE);
    }
    // Same order as start-up: the panel settings first, then the link settings from the same file.
    void startUp() {
        LoadPanelSettings(ctx);
        GetConnectionSettingsFromFile(ctx);
    }

    test::TestPanel panel;
    // Declared after panel, so it is bound only once panel, which owns the context, has been
    // built.
    PanelContext& ctx = panel.ctx;
};

class PanelSettingsTest : public ::testing::Test {
  protected:
    // Every test depends on the panel file having loaded; stopping here avoids a flood of
    // unrelated failures.
    void SetUp() override { ASSERT_TRUE(p.panel.loaded()); }

    void writeSettings(const std::string& text) { writeBytes(ctx.app.settingsFilePath, text); }
    std::string withGeneralInfo(const std::string& rest) const {
        return "[GENERAL INFO]\r\nFILE TYPE: = \"Panel Settings\"\r\n" + rest;
    }
    std::string projectFile(const std::string& name) const { return dir.file(name); }

    testing::TempDir dir;
    // Declared after dir, so the temporary directory exists before SettingsPanel writes its
    // language files into it.
    SettingsPanel p{dir};
    PanelContext& ctx = p.ctx;
};

// Store writes the controls' values into linkSettings, overwriting the deliberately different
// values set just before, and then writes the file.
TEST_F(PanelSettingsTest, StoreWritesEveryItemInOrderAndTheLinkControlsWin) {
    setText(ctx, CONNP_STRING_ID, "Press 3 \"left\"");
    setValue(ctx, CONNP_EDIT_LANGUAGE, LANGUAGE_GERMAN);
    // setPanelPos takes top then left, and setPanelSize takes height then width, which gives LEFT
    // 10, TOP 40, WIDTH 386 and HEIGHT 690 in the file.
    ctx.ui.setPanelPos(ctx.panel.mainPanel, 40, 10);
    ctx.ui.setPanelSize(ctx.panel.mainPanel, 690, 386);
    ctx.app.parameterFilePath = kLongPath;
    ctx.app.hwInfoFilePath = kHwPath;
    AddToAddressHistory(ctx, "sensor-a.local");
    AddToAddressHistory(ctx, "192.168.0.17");
    setValue(ctx, CONNP_EDIT_COM_PROTOCOL, LINK_TCPIP);
    setValue(ctx, CONNP_EDIT_COM_PORT, 1);
    setValue(ctx, CONNP_EDIT_BAUDRATE, 4);
    setText(ctx, CONNP_STRING_IP_ADRESS, "192.168.0.17");
    setText(ctx, CONNP_STRING_PORT_NUMBER, "5000");
    ctx.linkSettings = LinkSettings{LINK_RS232, 9, 2, "old", "1", 0, ""};

    StorePanelSettings(ctx);

    EXPECT_EQ(readBytes(ctx.app.settingsFilePath), kExampleFile);
    EXPECT_EQ(ctx.linkSettings.protocol, LINK_TCPIP);
    EXPECT_EQ(ctx.linkSettings.comPort, 1);
    EXPECT_EQ(ctx.linkSettings.baudIndex, 4);
    EXPECT_EQ(ctx.linkSettings.serverName, "192.168.0.17");
    EXPECT_EQ(ctx.linkSettings.portText, "5000");
}

TEST_F(PanelSettingsTest, ReconnectSameSensorIsStoredOnlyWhenTurnedOff) {
    writeSettings(kExampleFile);
    p.startUp();
    // A file of an earlier version has no such item: on.
    EXPECT_TRUE(ctx.app.reconnectSameSensor);
    EXPECT_EQ(getValue(ctx, CONNP_TGBTN_RECONNECT), 1);

    setValue(ctx, CONNP_TGBTN_RECONNECT, 0);
    StorePanelSettings(ctx);
    // The item is appended as the last line of COMMUNICATION SETTINGS, so the expected text is the
    // example without its final blank line, plus the new line and the blank line again.
    EXPECT_EQ(readBytes(ctx.app.settingsFilePath), kExampleFile.substr(0, kExampleFile.size() - 2) +
                                                       "RECONNECT SAME SENSOR = 0\r\n\r\n");

    // A second panel on the same directory reads the written file as a new start-up would.
    SettingsPanel again{dir};
    again.startUp();
    EXPECT_FALSE(again.ctx.app.reconnectSameSensor);
    EXPECT_EQ(getValue(again.ctx, CONNP_TGBTN_RECONNECT), 0);
}

TEST_F(PanelSettingsTest, ExampleFileComesBackAtTheNextStart) {
    writeSettings(kExampleFile);

    p.startUp();

    EXPECT_EQ(ctx.app.parameterFilePath, kLongPath);
    EXPECT_EQ(ctx.app.hwInfoFilePath, kHwPath);
    EXPECT_EQ(ctx.app.language, LANGUAGE_GERMAN);
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_LANGUAGE), LANGUAGE_GERMAN);
    EXPECT_EQ(p.fileButtonLabel(), "DATEI");
    EXPECT_EQ(getText(ctx, CONNP_STRING_ID), "Press 3 \"left\"");
    // Position and size come back exactly as stored, because this place lies on the model's
    // screen.
    EXPECT_EQ(p.rect(), (Rect{40, 10, 386, 690}));
    EXPECT_FALSE(p.zoomed());
    EXPECT_EQ(p.history(), (std::vector<std::string>{"192.168.0.17", "sensor-a.local"}));
    EXPECT_EQ(ctx.linkSettings.protocol, LINK_TCPIP);
    EXPECT_EQ(ctx.linkSettings.comPort, 1);
    EXPECT_EQ(ctx.linkSettings.baudIndex, 4);
    EXPECT_EQ(ctx.linkSettings.serverName, "192.168.0.17");
    EXPECT_EQ(ctx.linkSettings.portText, "5000");
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_COM_PROTOCOL), LINK_TCPIP);
    EXPECT_EQ(getText(ctx, CONNP_STRING_IP_ADRESS), "192.168.0.17");

    // Stored again unchanged, the file is the same byte for byte.
    StorePanelSettings(ctx);
    EXPECT_EQ(readBytes(ctx.app.settingsFilePath), kExampleFile);
}

TEST_F(PanelSettingsTest, StoreKeepsAtMostTenAddressesAndTheMaximisedState) {
    for (int i = 12; i >= 1; --i) {
        ctx.ui.insertComboItem(ctx.panel.connectionPage, CONNP_STRING_IP_ADRESS, 0,
                               "10.0.0." + std::to_string(i));
    }
    ctx.ui.setPanelZoomed(ctx.panel.mainPanel, true);

    StorePanelSettings(ctx);

    const std::string text = readBytes(ctx.app.settingsFilePath);
    // A maximised window is stored as FULLSCREEN = 2, and only the first ten addresses are stored,
    // with the section ending after the tenth.
    EXPECT_NE(text.find("MAINPANEL FULLSCREEN = 2\r\n"), std::string::npos);
    EXPECT_NE(text.find("LIST ITEMS = 10\r\nIP ADDR 1 = \"10.0.0.1\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("IP ADDR 10 = \"10.0.0.10\"\r\n\r\n[COMMUNICATION SETTINGS]"),
              std::string::npos);
    EXPECT_EQ(text.find("IP ADDR 11"), std::string::npos);
}

// A file that is absent or not a settings file gives every default and touches neither the
// window nor the language.
struct UnusedFileCase {
    const char* name;
    const char* text;  // nullptr: no file
};

void PrintTo(const UnusedFileCase& c, std::ostream* os) {
    *os << c.name;
}

class UnusedFileTest : public PanelSettingsTest,
                       public ::testing::WithParamInterface<UnusedFileCase> {};

// Controls, linkSettings and the language are first set away from their defaults, so each
// expectation below proves a reset rather than an untouched value.
TEST_P(UnusedFileTest, EverythingTakesItsDefault) {
    if (GetParam().text != nullptr) {
        writeSettings(GetParam().text);
    }
    setValue(ctx, CONNP_EDIT_COM_PROTOCOL, LINK_TCPIP);
    setValue(ctx, CONNP_EDIT_COM_PORT, 9);
    setText(ctx, CONNP_STRING_PORT_NUMBER, "77");
    setText(ctx, CONNP_STRING_ID, "left over");
    ctx.linkSettings = LinkSettings{LINK_TCPIP, 9, 2, "old", "1", 0, ""};
    ctx.app.language = LANGUAGE_GERMAN;

    p.startUp();

    EXPECT_EQ(ctx.app.parameterFilePath, projectFile("Parameter.ini"));
    EXPECT_EQ(ctx.app.hwInfoFilePath, projectFile("HardwareInitialFile.ini"));
    EXPECT_EQ(ctx.app.language, LANGUAGE_ENGLISH);
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_LANGUAGE), LANGUAGE_ENGLISH);
    // "FILE" comes from the panel file, not from either language file, so no language file was
    // applied.
    EXPECT_EQ(p.fileButtonLabel(), "FILE");  // no language file applied
    EXPECT_EQ(getText(ctx, CONNP_STRING_ID), "");
    EXPECT_EQ(p.rect(), kPanelFileRect);
    EXPECT_FALSE(p.zoomed());
    EXPECT_TRUE(p.history().empty());
    EXPECT_EQ(ctx.linkSettings.protocol, LINK_RS232);
    EXPECT_EQ(ctx.linkSettings.comPort, 1);
    EXPECT_EQ(ctx.linkSettings.baudIndex, 4);
    EXPECT_EQ(ctx.linkSettings.serverName, "");
    EXPECT_EQ(ctx.linkSettings.portText, "5000");
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_COM_PROTOCOL), LINK_RS232);
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_COM_PORT), 1);
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_BAUDRATE), 4);
    EXPECT_EQ(getText(ctx, CONNP_STRING_IP_ADRESS), "");
    EXPECT_EQ(getText(ctx, CONNP_STRING_PORT_NUMBER), "5000");
}

// The file type value is compared with its letter case, so "panel settings" counts as no settings
// file, and neither does a file without a file type.
INSTANTIATE_TEST_SUITE_P(
    Files, UnusedFileTest,
    ::testing::Values(UnusedFileCase{"NoFile", nullptr},
                      UnusedFileCase{
                          "FileTypeInOtherLetterCase",
                          "[GENERAL INFO]\r\nFILE TYPE: = \"panel settings\"\r\nPANEL ID: = "
                          "\"x\"\r\nLANGUAGE = 0\r\n[PANEL POSITION]\r\nMAINPANEL FULLSCREEN = "
                          "2\r\n[IP ADDRESSES]\r\nLIST ITEMS = 1\r\nIP ADDR 1 = \"a\"\r\n"
                          "[COMMUNICATION SETTINGS]\r\nCOMPROTOCOL = 1\r\nCOMPORT = 7\r\n"},
                      UnusedFileCase{"NoFileType", "[COMMUNICATION SETTINGS]\r\nCOMPORT = 7\r\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Unlike the file type value, section and tag names match in any letter case.
TEST_F(PanelSettingsTest, TagsAndSectionsInOtherLetterCaseAreUsed) {
    writeSettings(
        "[general info]\r\nfile type: = \"Panel Settings\"\r\nLanguage = 0\r\n"
        "[communication settings]\r\nComPort = 7\r\n");
    p.startUp();
    EXPECT_EQ(ctx.app.language, LANGUAGE_GERMAN);
    EXPECT_EQ(ctx.linkSettings.comPort, 7);
}

// Without a PARAMETER FILE item the path is the program directory itself with no file name,
// whereas no file at all gives Parameter.ini inside it.
TEST_F(PanelSettingsTest, MissingDirectoriesFallBackToTheProgramDirectoryAlone) {
    writeSettings(withGeneralInfo("[DIRECTORIES]\r\nHARDWARE INI FILE = \"/data/hw.ini\"\r\n"));
    LoadPanelSettings(ctx);
    EXPECT_EQ(ctx.app.parameterFilePath, dir.path().string());
    EXPECT_EQ(ctx.app.hwInfoFilePath, "/data/hw.ini");
}

struct GeometryCase {
    const char* name;
    const char* section;  // the [PANEL POSITION] lines
    Rect rect;
    bool zoomed;
};

void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.name;
}

class GeometryTest : public PanelSettingsTest,
                     public ::testing::WithParamInterface<GeometryCase> {};

// Only the parsed FULLSCREEN item decides whether the four place and size items are used; the
// rectangle is then fitted to the screen.
TEST_P(GeometryTest, RestoresWhatTheZoomItemAllows) {
    writeSettings(withGeneralInfo(std::string("[PANEL POSITION]\r\n") + GetParam().section));
    LoadPanelSettings(ctx);
    EXPECT_EQ(p.rect(), GetParam().rect);
    EXPECT_EQ(p.zoomed(), GetParam().zoomed);
}

// Model screen 1280 x 1024. FULLSCREEN 1 counts as not maximised, and an unreadable HEIGHT takes
// its default of 690. Sizes are clamped between the panel file's size and the screen, and a place
// off the screen centres the window, for example left (1280 - 386) / 2 = 447.
INSTANTIATE_TEST_SUITE_P(
    Files, GeometryTest,
    ::testing::Values(
        GeometryCase{"AllItems",
                     "MAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 200\r\nMAINPANEL TOP = "
                     "100\r\nMAINPANEL WIDTH = 500\r\nMAINPANEL HEIGHT = 800\r\n",
                     {100, 200, 500, 800},
                     false},
        GeometryCase{"MaximisedIgnoresPositionAndSize",
                     "MAINPANEL FULLSCREEN = 2\r\nMAINPANEL LEFT = 200\r\nMAINPANEL TOP = "
                     "100\r\nMAINPANEL WIDTH = 500\r\nMAINPANEL HEIGHT = 800\r\n",
                     kPanelFileRect, true},
        GeometryCase{"NoZoomItemIgnoresTheOtherFour",
                     "MAINPANEL LEFT = 200\r\nMAINPANEL TOP = 100\r\nMAINPANEL WIDTH = "
                     "500\r\nMAINPANEL HEIGHT = 800\r\n",
                     kPanelFileRect, false},
        GeometryCase{"NonIntegerZoomItemIgnoresTheOtherFour",
                     "MAINPANEL FULLSCREEN = max\r\nMAINPANEL LEFT = 200\r\n", kPanelFileRect,
                     false},
        GeometryCase{"MissingItemsTakeTheirDefaults",
                     "MAINPANEL FULLSCREEN = 1\r\nMAINPANEL LEFT = 200\r\nMAINPANEL HEIGHT = "
                     "x\r\n",
                     {40, 200, 386, 690},
                     false},
        // The model's screen is 1280 x 1024 at the origin: the panel file's size centred on it
        // is at left 447, top 167.
        GeometryCase{"OffTheScreenToTheLeftIsCentred",
                     "MAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = -5000\r\nMAINPANEL TOP = "
                     "40\r\nMAINPANEL WIDTH = 386\r\nMAINPANEL HEIGHT = 690\r\n",
                     {167, 447, 386, 690},
                     false},
        GeometryCase{"OffTheScreenToTheRightIsCentred",
                     "MAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 5000\r\nMAINPANEL TOP = "
                     "40\r\nMAINPANEL WIDTH = 386\r\nMAINPANEL HEIGHT = 690\r\n",
                     {167, 447, 386, 690},
                     false},
        GeometryCase{"LargestIntsAreCentredAtTheLargestSize",
                     "MAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 2147483647\r\nMAINPANEL TOP "
                     "= 2147483647\r\nMAINPANEL WIDTH = 2147483647\r\nMAINPANEL HEIGHT = "
                     "2147483647\r\n",
                     {0, 0, 1280, 1024},
                     false},
        GeometryCase{"HugeWidthShrinksToTheScreen",
                     "MAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 0\r\nMAINPANEL TOP = "
                     "40\r\nMAINPANEL WIDTH = 100000\r\nMAINPANEL HEIGHT = 800\r\n",
                     {40, 0, 1280, 800},
                     false},
        GeometryCase{"SizeBelowThePanelFilesGrowsToIt",
                     "MAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 200\r\nMAINPANEL TOP = "
                     "100\r\nMAINPANEL WIDTH = 0\r\nMAINPANEL HEIGHT = -5\r\n",
                     {100, 200, 386, 690},
                     false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Under Wayland the compositor places the windows: the remembered places are not applied, and
// what the program reads back (nothing sensible) does not overwrite them; sizes still count.
TEST_F(PanelSettingsTest, WhereWindowsCannotBePlacedTheRememberedPlacesStayAsTheyWere) {
    // Window positions cannot be set here, so the file's place is not applied and the panel keeps
    // the panel file's place, while the size of 500 x 800 is applied.
    ctx.ui.setWindowPositionsSettable(false);
    ctx.ui.setScreenAreas({{0, 0, 1920, 1050}});
    writeSettings(withGeneralInfo(
        "[PANEL POSITION]\r\nMAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 200\r\n"
        "MAINPANEL TOP = 100\r\nMAINPANEL WIDTH = 500\r\nMAINPANEL HEIGHT = 800\r\n"
        "[TRAFFIC WINDOW]\r\nLEFT = 300\r\nTOP = 150\r\nWIDTH = 900\r\nHEIGHT = 400\r\n"));
    LoadPanelSettings(ctx);
    EXPECT_EQ(p.rect().top, kPanelFileRect.top);
    EXPECT_EQ(p.rect().left, kPanelFileRect.left);
    EXPECT_EQ(p.rect().width, 500);
    EXPECT_EQ(p.rect().height, 800);
    // What a Wayland window reports as its place, and a new size.
    ctx.ui.setPanelPos(ctx.panel.mainPanel, 0, 0);
    ctx.ui.setPanelSize(ctx.panel.mainPanel, 700, 420);
    // The read-back place of 0, 0 is ignored and the file's 200 and 100 are written again; the new
    // size is stored as WIDTH 420 and HEIGHT 700.
    ASSERT_EQ(StorePanelSettings(ctx), 0);
    const std::string text = readBytes(ctx.app.settingsFilePath);
    EXPECT_NE(text.find("MAINPANEL LEFT = 200\r\nMAINPANEL TOP = 100\r\nMAINPANEL WIDTH = "
                        "420\r\nMAINPANEL HEIGHT = 700\r\n"),
              std::string::npos)
        << text;

    // A file without places gets the defaults, not the read-back ones.
    writeSettings(withGeneralInfo("LANGUAGE = 1\r\n"));
    // With no place in the file, the defaults LEFT 10 and TOP 40 are written instead of the
    // window's read-back place.
    ASSERT_EQ(StorePanelSettings(ctx), 0);
    EXPECT_NE(
        readBytes(ctx.app.settingsFilePath).find("MAINPANEL LEFT = 10\r\nMAINPANEL TOP = 40\r\n"),
        std::string::npos)
        << readBytes(ctx.app.settingsFilePath);
}

// Left 2500 lies beyond a single 1920-wide screen, so the window is centred: (1920 - 386) / 2 =
// 767 and (1050 - 690) / 2 = 180, and that current place is stored.
TEST_F(PanelSettingsTest, APlaceOnAScreenThatIsGoneIsStoredWhereTheWindowIsNow) {
    ctx.ui.setScreenAreas({{0, 0, 1920, 1050}});
    writeSettings(withGeneralInfo(
        "[PANEL POSITION]\r\nMAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 2500\r\n"
        "MAINPANEL TOP = 100\r\nMAINPANEL WIDTH = 386\r\nMAINPANEL HEIGHT = 690\r\n"));
    LoadPanelSettings(ctx);
    ASSERT_EQ(StorePanelSettings(ctx), 0);
    EXPECT_NE(readBytes(ctx.app.settingsFilePath)
                  .find("[PANEL POSITION]\r\nMAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = "
                        "767\r\nMAINPANEL TOP = 180\r\nMAINPANEL WIDTH = 386\r\nMAINPANEL "
                        "HEIGHT = 690\r\n\r\n"),
              std::string::npos)
        << readBytes(ctx.app.settingsFilePath);

    // The same place with the second screen back comes back as it was.
    ctx.ui.setScreenAreas({{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}});
    writeSettings(withGeneralInfo(
        "[PANEL POSITION]\r\nMAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 2500\r\n"
        "MAINPANEL TOP = 100\r\nMAINPANEL WIDTH = 386\r\nMAINPANEL HEIGHT = 690\r\n"));
    // With a second screen spanning 1920 to 3200, left 2500 lies on it, so the stored place is
    // used unchanged.
    LoadPanelSettings(ctx);
    EXPECT_EQ(p.rect(), (Rect{100, 2500, 386, 690}));
}

// An ID of 120 characters is cut to 99 on loading.
TEST_F(PanelSettingsTest, LongIdComesBackCutTo99Characters) {
    const std::string id(120, 'x');
    writeSettings(withGeneralInfo("PANEL ID: = \"" + id + "\"\r\n"));
    LoadPanelSettings(ctx);
    EXPECT_EQ(getText(ctx, CONNP_STRING_ID), std::string(99, 'x'));
}

struct HistoryCase {
    const char* name;
    std::string section;  // the [IP ADDRESSES] lines
    std::vector<std::string> history;
};

void PrintTo(const HistoryCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds count lines of the form IP ADDR i = "hosti", numbered from 1.
std::string addressLines(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i) {
        lines += "IP ADDR " + std::to_string(i) + " = \"host" + std::to_string(i) + "\"\r\n";
    }
    return lines;
}

class HistoryTest : public PanelSettingsTest, public ::testing::WithParamInterface<HistoryCase> {};

// Up to LIST ITEMS numbered entries are taken, and at most ten. Missing numbers are skipped
// without leaving a gap, and a zero, negative or missing count loads nothing even when entries are
// present.
TEST_P(HistoryTest, LoadsTheEntriesFoundInOrder) {
    writeSettings(withGeneralInfo("[IP ADDRESSES]\r\n" + GetParam().section));
    LoadPanelSettings(ctx);
    EXPECT_EQ(p.history(), GetParam().history);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HistoryTest,
    ::testing::Values(
        HistoryCase{"GapLeavesNoGap",
                    "LIST ITEMS = 3\r\nIP ADDR 1 = \"first\"\r\nIP ADDR 3 = \"third\"\r\n",
                    {"first", "third"}},
        HistoryCase{"AtMostTen",
                    "LIST ITEMS = 12\r\n" + addressLines(12),
                    {"host1", "host2", "host3", "host4", "host5", "host6", "host7", "host8",
                     "host9", "host10"}},
        HistoryCase{"CountBeyondTheEntries", "LIST ITEMS = 3\r\n" + addressLines(1), {"host1"}},
        HistoryCase{"ZeroCount", "LIST ITEMS = 0\r\n" + addressLines(2), {}},
        HistoryCase{"NegativeCount", "LIST ITEMS = -1\r\n" + addressLines(2), {}},
        HistoryCase{"NoCount", addressLines(2), {}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Only the low 16 bits are kept: 65537 (0x10001) becomes 1 and 65543 (0x10007) becomes 7. The
// absent PORT NUMBER takes its default of 5000.
TEST_F(PanelSettingsTest, LinkNumbersKeepTheirLow16Bits) {
    writeSettings(withGeneralInfo(
        "[COMMUNICATION SETTINGS]\r\nCOMPROTOCOL = 65537\r\nCOMPORT = 65537\r\nBAUDRATE = "
        "65543\r\nIP ADRESS = \"sensor.example\"\r\n"));
    GetConnectionSettingsFromFile(ctx);
    EXPECT_EQ(ctx.linkSettings.protocol, 1);
    EXPECT_EQ(ctx.linkSettings.comPort, 1);
    EXPECT_EQ(ctx.linkSettings.baudIndex, 7);
    EXPECT_EQ(ctx.linkSettings.serverName, "sensor.example");
    EXPECT_EQ(ctx.linkSettings.portText, "5000");
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_COM_PROTOCOL), 1);
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_COM_PORT), 1);
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_BAUDRATE), 7);
    EXPECT_EQ(getText(ctx, CONNP_STRING_IP_ADRESS), "sensor.example");
}

// Non-integer values leave protocol and COM port at their defaults, while the well-formed baud
// index and port number in the same section are still used.
TEST_F(PanelSettingsTest, MalformedLinkItemsKeepTheirDefaults) {
    writeSettings(withGeneralInfo(
        "[COMMUNICATION SETTINGS]\r\nCOMPROTOCOL = TCP\r\nCOMPORT = 3.5\r\nBAUDRATE = 2\r\n"
        "PORT NUMBER = \"6001\"\r\n"));
    GetConnectionSettingsFromFile(ctx);
    EXPECT_EQ(ctx.linkSettings.protocol, LINK_RS232);
    EXPECT_EQ(ctx.linkSettings.comPort, 1);
    EXPECT_EQ(ctx.linkSettings.baudIndex, 2);
    EXPECT_EQ(ctx.linkSettings.portText, "6001");
    EXPECT_EQ(getText(ctx, CONNP_STRING_PORT_NUMBER), "6001");
}

struct LanguageCase {
    const char* name;
    const char* item;   // the LANGUAGE line, or ""
    int language;       // afterwards, in the program and the control
    const char* label;  // the file button's label: which language file was applied
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

class LanguageTest : public PanelSettingsTest,
                     public ::testing::WithParamInterface<LanguageCase> {};

// After loading, the program's language, the language control and the applied language file must
// all agree.
TEST_P(LanguageTest, ControlProgramAndLanguageFileAgree) {
    writeSettings(withGeneralInfo(GetParam().item));
    LoadPanelSettings(ctx);
    EXPECT_EQ(ctx.app.language, GetParam().language);
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_LANGUAGE), GetParam().language);
    EXPECT_EQ(p.fileButtonLabel(), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LanguageTest,
    ::testing::Values(LanguageCase{"German", "LANGUAGE = 0\r\n", LANGUAGE_GERMAN, "DATEI"},
                      LanguageCase{"EnglishAppliesNoFile", "LANGUAGE = 1\r\n", LANGUAGE_ENGLISH,
                                   "FILE"},
                      LanguageCase{"MissingIsEnglish", "", LANGUAGE_ENGLISH, "FILE"},
                      // The control does not take 5 and keeps English, which then applies its file.
                      LanguageCase{"UnknownBecomesWhatTheControlHolds", "LANGUAGE = 5\r\n",
                                   LANGUAGE_ENGLISH, "FILE (eng)"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The path is a directory, so the store cannot replace it. The failure must stay silent: no pop-up
// and no status text, the directory is left empty, and the unchanged entry count shows that no
// temporary file was left.
TEST_F(PanelSettingsTest, FailedStoreSaysNothingAndLeavesNothingBehind) {
    // A directory where the settings file should be cannot be replaced, by any user.
    std::filesystem::create_directory(ctx.app.settingsFilePath);
    const std::size_t entries = dir.entryCount();

    StorePanelSettings(ctx);

    EXPECT_TRUE(std::filesystem::is_directory(ctx.app.settingsFilePath));
    EXPECT_TRUE(std::filesystem::is_empty(ctx.app.settingsFilePath));
    EXPECT_EQ(dir.entryCount(), entries);
    EXPECT_TRUE(p.panel.popups.calls().empty());
    EXPECT_EQ(p.panel.statusBox(), "");
}

// Closing the window or accepting with a settings file that cannot be written: one pop-up in
// the operator's language names the file and why, the older file stays, and a close still ends
// the program.
class SettingsSaveFailureTest : public ::testing::TestWithParam<test::SaveFailureCase> {
  protected:
    // Not derived from PanelSettingsTest because the parameter comes from TestWithParam; the setup
    // is repeated here.
    void SetUp() override { ASSERT_TRUE(p.panel.loaded()); }

    testing::TempDir dir;
    SettingsPanel p{dir};
    PanelContext& ctx = p.ctx;
};

// A close event with an unwritable settings file shows one message in the operator's language, and
// the program still quits.
TEST_P(SettingsSaveFailureTest, CloseReportsTheFileAndWhyAndStillEnds) {
    const test::SaveFailureCase& c = GetParam();
    const test::UnwritableTarget target = test::makeUnwritable(dir, c.kind, "PanelSettings.cfg");
    ctx.app.settingsFilePath = target.path;
    ctx.app.language = c.language;
    const std::size_t entries = test::entriesBesides(dir, target);

    // Sent as the close event on the main panel, the same way the window would deliver it.
    CBF_MAINP(ctx, ctx.panel.mainPanel, EVENT_CLOSE);

    const auto& calls = p.panel.popups.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, test::ScriptedPopups::Kind::Message);
    EXPECT_EQ(calls[0].title, c.language == LANGUAGE_GERMAN ? "Info!" : "Message!");
    EXPECT_EQ(calls[0].text, test::expectedFailureText(c, target));
    // The quit is pending: the loop returns at once with 0.
    EXPECT_EQ(p.panel.events.runUserInterface(), 0);
    EXPECT_EQ(test::entriesBesides(dir, target), entries) << "a temporary file was left behind";
}

// Accepting with an unwritable file reports the same failure text but goes on to the parameter
// page instead of ending.
TEST_P(SettingsSaveFailureTest, AcceptReportsTheFileAndWhyAndGoesOn) {
    const test::SaveFailureCase& c = GetParam();
    const test::UnwritableTarget target = test::makeUnwritable(dir, c.kind, "PanelSettings.cfg");
    ctx.app.settingsFilePath = target.path;
    ctx.app.language = c.language;

    CBF_ButtonAccept(ctx, ctx.panel.connectionPage, CONNP_BUTTON_ACCEPT, EVENT_COMMIT);

    const auto& calls = p.panel.popups.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, test::expectedFailureText(c, target));
    EXPECT_EQ(p.panel.activePage(), PARAMETER_PAGE_INDEX);
}

// One instance for each unwritable kind and language in kSaveFailureCases, each named after its
// case.
INSTANTIATE_TEST_SUITE_P(Targets, SettingsSaveFailureTest,
                         ::testing::ValuesIn(test::kSaveFailureCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qv
