// The program from start to end on fakes: start-up with and without a settings file, the first
// connection attempt, closing the window, shutdown.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/ParameterFile.h"
#include "protocol/WireContract.h"
#include "support/FakeSensor.h"
#include "support/TempDir.h"
#include "support/TestPanel.h"
#include "ui/Controls.h"
#include "ui/ParameterFileDialog.h"
#include "ui/StartUp.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program directory of its own with the panel and language files beside the "program".
class StartUpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"QuorvaneV10.uir", "language_ger.lwl", "language_eng.lwl"}) {
            fs::copy_file(resourcePath(name), dir.path() / name);
        }
        system.setProjectDir(dir.path().string());
        sensor.listenOnSerial(1);
        sensor.listenOnTcp();
    }
    void writeSettings(const std::string& text) {
        std::ofstream(dir.path() / "PanelSettings.cfg", std::ios::binary) << text;
    }
    fs::path settingsPath() const { return dir.path() / "PanelSettings.cfg"; }
    // Loads the panel and runs everything before the event loop, as main does.
    void start() {
        ASSERT_EQ(LoadMainPanel(ctx), 0);
        InitAll(ctx);
    }
    std::string statusBox() const {
        return ui.text(ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS);
    }

    qv::testing::TempDir dir;
    TestPanel panel{false};
    FakeEventLoop& events = panel.events;
    ScriptedPopups& popups = panel.popups;
    InMemorySerialPorts& serial = panel.serial;
    InMemoryTcpClient& tcp = panel.tcp;
    NullSystem& system = panel.system;
    PanelModel& ui = panel.ui;
    PanelContext& ctx = panel.ctx;
    FakeSensor sensor{serial, tcp};
};

TEST_F(StartUpTest, WithoutSettingsConnectsOnCom1AtIndex4InEnglish) {
    start();
    const int main = ctx.panel.mainPanel;
    EXPECT_EQ(ui.panel(main)->title, "QUORVANE V1.0");
    EXPECT_TRUE(ui.panel(main)->displayed);
    EXPECT_EQ(ui.panel(main)->rect.left, 80);  // as the panel file gives it
    EXPECT_EQ(ui.panel(main)->rect.width, 386);
    EXPECT_EQ(ui.activeTabPage(main, MAINP_TABMAIN1), PARAMETER_PAGE_INDEX);
    EXPECT_FALSE(ui.tabPageVisible(main, MAINP_TABMAIN1, SETTINGS_PAGE_INDEX));
    EXPECT_EQ(ctx.app.language, LANGUAGE_ENGLISH);
    EXPECT_EQ(ctx.app.settingsFilePath, (dir.path() / "PanelSettings.cfg").string());
    EXPECT_EQ(ctx.linkSettings.protocol, LINK_RS232);
    EXPECT_EQ(ctx.linkSettings.comPort, 1);
    EXPECT_EQ(ctx.linkSettings.baudIndex, 4);
    EXPECT_EQ(serial.baudRate(1), 115200);
    EXPECT_EQ(statusBox(), "Try to connect!\nQUORVANE V1.0\nSensor: QV-1\nSerial number: 4711\n\n");
    EXPECT_EQ(ctx.link.LinkOk, 1);
    EXPECT_FALSE(isDimmed(ctx, MAINP_BUTTON_SEND));
    EXPECT_FALSE(ctx.app.operationRunning);
    EXPECT_EQ(ctx.memoryTarget, MemoryTarget::Ram);
    EXPECT_TRUE(ui.control(ctx.panel.connectionPage, CONNP_STRING_IP_ADRESS)->combo);
    // The window comes up before the attempt, so the operator watches it.
    EXPECT_FALSE(fs::exists(settingsPath()));
}

TEST_F(StartUpTest, StoredGermanTcpSettingsShowFromTheFirstMoment) {
    writeSettings(
        "[GENERAL INFO]\nFILE TYPE: = \"Panel Settings\"\nLANGUAGE = 0\n"
        "[COMMUNICATION SETTINGS]\nCOMPROTOCOL = 1\nIP ADRESS = \"sensor\"\nPORT NUMBER = "
        "\"5000\"\n");
    start();
    EXPECT_EQ(ctx.app.language, LANGUAGE_GERMAN);
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_LANGUAGE), 0);
    EXPECT_EQ(ctx.linkSettings.protocol, LINK_TCPIP);
    EXPECT_FALSE(isVisible(ctx, CONNP_EDIT_COM_PORT));
    EXPECT_TRUE(isVisible(ctx, CONNP_STRING_IP_ADRESS));
    EXPECT_EQ(statusBox().rfind("Verbindungsaufbau!\n", 0), 0u) << statusBox();
    EXPECT_EQ(ctx.link.LinkOk, 1);
    EXPECT_EQ(ui.control(ctx.panel.connectionPage, CONNP_BUTTON_ACCEPT)->tooltip,
              "Die Einstellungen werden gespeichert in:\n" + settingsPath().string());
}

TEST_F(StartUpTest, CloseChosenDuringTheFirstAttemptEndsWithoutWritingSettings) {
    sensor.silentOrders = {ReadFirmwareId};
    popups.answerTwoButton(1);
    start();
    EXPECT_EQ(ctx.link.LinkOk, 0);
    EXPECT_TRUE(isDimmed(ctx, MAINP_BUTTON_SEND));
    EXPECT_EQ(events.runUserInterface(), 0);  // returns at once: the quit is pending
    ShutDown(ctx);
    EXPECT_FALSE(fs::exists(settingsPath()));
    EXPECT_FALSE(serial.isOpen(1));
}

TEST_F(StartUpTest, OfflineChosenAtStartLeavesFileAsTheTarget) {
    sensor.silentOrders = {ReadFirmwareId};
    popups.answerTwoButton(2);
    start();
    EXPECT_EQ(ctx.memoryTarget, MemoryTarget::File);
    EXPECT_FALSE(isDimmed(ctx, MAINP_BUTTON_SEND));
    EXPECT_FALSE(isDimmed(ctx, CONNP_BUTTON_TRY_TO_CONNECT));
    EXPECT_TRUE(isDimmed(ctx, CONNP_BUTTON_DISCONNECT));
}

TEST_F(StartUpTest, ClosingTheWindowStoresTheSettingsThenQuits) {
    start();
    ui.setPanelPos(ctx.panel.mainPanel, 55, 66);
    bool fileBeforeQuit = false;
    events.scheduleIn(0, [&] {
        ui.dispatchPanelEvent(ctx.panel.mainPanel, EVENT_CLOSE);
        fileBeforeQuit = fs::exists(settingsPath());
    });
    EXPECT_EQ(events.runUserInterface(), 0);
    EXPECT_TRUE(fileBeforeQuit);
    const std::string text = readFile(settingsPath());
    EXPECT_NE(text.find("MAINPANEL TOP = 55"), std::string::npos) << text;
    EXPECT_NE(text.find("MAINPANEL LEFT = 66"), std::string::npos) << text;
}

// A close at any moment of the start-up is kept: before the handshake's first answer, between
// its requests, during the parameter read and right after it. The start-up finishes the
// exchange under way and the rest of its attempt; then the loop returns at once (the fake loop
// fails a test whose loop runs out without a quit), with the settings written.
class StartUpCloseTest : public StartUpTest, public ::testing::WithParamInterface<int> {};

TEST_P(StartUpCloseTest, EndsTheProgram) {
    const double at = GetParam() / 1000.0;
    int closes = 0;
    events.scheduleIn(at, [&] {
        ui.dispatchPanelEvent(ctx.panel.mainPanel, EVENT_CLOSE);
        ++closes;
    });
    start();
    EXPECT_EQ(events.runUserInterface(), 0);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ctx.link.LinkOk, 1);
    EXPECT_TRUE(fs::exists(settingsPath()));
    ShutDown(ctx);
    EXPECT_FALSE(serial.isOpen(1));
}

// Every millisecond of the three exchanges of 10 ms each, and a little beyond.
INSTANTIATE_TEST_SUITE_P(EveryMillisecond, StartUpCloseTest, ::testing::Range(0, 45),
                         [](const auto& paramInfo) {
                             return std::to_string(paramInfo.param) + "ms";
                         });

// Closed while the first attempt waits for a silent sensor: the operator has already chosen to
// close, so the attempt's failure asks nothing more, and the program ends.
TEST_F(StartUpTest, CloseDuringAFailingAttemptAsksNothingMore) {
    sensor.silentOrders = {ReadFirmwareId};
    events.scheduleIn(0.5, [&] { ui.dispatchPanelEvent(ctx.panel.mainPanel, EVENT_CLOSE); });
    start();
    EXPECT_EQ(ctx.link.LinkOk, 0);
    EXPECT_TRUE(popups.calls().empty());
    EXPECT_EQ(events.runUserInterface(), 0);
    EXPECT_TRUE(fs::exists(settingsPath()));
}

// An installed program reads its panel and language files from its data directory and keeps
// the operator's files in its program directory, which holds nothing else.
TEST_F(StartUpTest, DataDirectoryApartFromTheProgramDirectory) {
    qv::testing::TempDir user;
    system.setDataDir(dir.path().string());
    system.setProjectDir(user.path().string());
    // Settings in the data directory are not the operator's: not read, not written.
    const std::string notMine = "[GENERAL INFO]\nLANGUAGE = 0\n";
    writeSettings(notMine);
    start();
    EXPECT_EQ(ctx.app.language, LANGUAGE_ENGLISH);
    EXPECT_EQ(ctx.app.settingsFilePath, (user.path() / "PanelSettings.cfg").string());
    EXPECT_EQ(ctx.app.parameterFilePath, (user.path() / "Parameter.ini").string());
    EXPECT_EQ(ctx.app.hwInfoFilePath, (user.path() / "HardwareInitialFile.ini").string());
    // The accept button says where, from the start, although English applies no language file.
    const auto tooltip = [&] {
        return ui.control(ctx.panel.connectionPage, CONNP_BUTTON_ACCEPT)->tooltip;
    };
    EXPECT_EQ(tooltip(),
              "The settings are kept in:\n" + (user.path() / "PanelSettings.cfg").string());
    // The language files come from the data directory.
    ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_LANGUAGE, LANGUAGE_GERMAN);
    EXPECT_EQ(ui.label(ctx.panel.mainPanel, MAINP_BUTTON_FILE), "DATEI");
    ui.dispatchPanelEvent(ctx.panel.mainPanel, EVENT_CLOSE);
    EXPECT_NE(readFile(user.path() / "PanelSettings.cfg").find("LANGUAGE = 0"), std::string::npos);
    EXPECT_EQ(readFile(settingsPath()), notMine);
}

// An installed program's parameter file dialog opens first in the folder the system names
// (the documents folder), not in the hidden program directory; once a file was chosen, where
// that file is.
TEST_F(StartUpTest, FirstParameterFileDialogOpensInTheFolderTheSystemNames) {
    qv::testing::TempDir user;
    qv::testing::TempDir documents;
    system.setDataDir(dir.path().string());
    system.setProjectDir(user.path().string());
    system.setFirstDialogDir(documents.path().string());
    start();
    fs::create_directories(documents.path() / "line3");
    const std::string chosen = (documents.path() / "line3" / "sensor.ini").string();
    popups.answerFile(FILE_SELECT_NEW, chosen);
    popups.answerFile(FILE_SELECT_CANCELLED, "");

    SendParaToFile(ctx);
    SendParaToFile(ctx);

    std::vector<std::string> directories;
    for (const auto& call : popups.calls()) {
        if (call.kind == ScriptedPopups::Kind::File) {
            directories.push_back(call.request.directory);
        }
    }
    EXPECT_EQ(directories, (std::vector<std::string>{documents.path().string(),
                                                     (documents.path() / "line3").string()}));
    EXPECT_EQ(ctx.app.parameterFilePath, chosen);
}

TEST_F(StartUpTest, RightDoubleClickResizesAndCentresWithoutWriting) {
    start();
    ui.setScreenSize(1200, 900);
    ui.setPanelSize(ctx.panel.mainPanel, 300, 900);
    ui.dispatchPanelEvent(ctx.panel.mainPanel, EVENT_RIGHT_DOUBLE_CLICK);
    const Rect& r = ui.panel(ctx.panel.mainPanel)->rect;
    EXPECT_EQ(r.height, 690);
    EXPECT_EQ(r.width, 386);
    EXPECT_EQ(r.top, (900 - 690) / 2);
    EXPECT_EQ(r.left, (1200 - 386) / 2);
    EXPECT_FALSE(fs::exists(settingsPath()));
}

TEST_F(StartUpTest, ShutDownEndsTheTcpConversationAndTriesTheSerialPort) {
    writeSettings(
        "[GENERAL INFO]\nFILE TYPE: = \"Panel Settings\"\n[COMMUNICATION SETTINGS]\nCOMPROTOCOL = "
        "1\nIP ADRESS = \"sensor\"\nPORT NUMBER = "
        "\"5000\"\n");
    start();
    ASSERT_EQ(ctx.link.tcpConnected, 1) << statusBox();
    const int main = ctx.panel.mainPanel;
    ShutDown(ctx);
    EXPECT_EQ(tcp.disconnectCalls(), 1);
    EXPECT_EQ(ctx.link.tcpConnected, 0);
    EXPECT_EQ(ui.panel(main), nullptr);
}

TEST_F(StartUpTest, ShutDownClosesTheSerialPort) {
    start();
    ASSERT_TRUE(serial.isOpen(1)) << statusBox();
    ShutDown(ctx);
    EXPECT_FALSE(serial.isOpen(1));
    ASSERT_FALSE(serial.log(1).empty());
    EXPECT_EQ(serial.log(1).back(), "close");
    EXPECT_EQ(tcp.disconnectCalls(), 0);
}

}  // namespace
}  // namespace qv::test
