/*
 * Tests a connect attempt end to end against a fake sensor over TCP and serial. It checks which
 * orders are sent and in what order (identity, serial number, RAM), what the status box and popups
 * show, and how the firmware identity is split and accepted or refused. It also checks the state
 * that failures, disconnects and new attempts leave. The last tests click everything, and close
 * the window, during a slow handshake, and require that no second exchange or attempt starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "link/Connection.h"
#include "protocol/LinkError.h"
#include "protocol/WireContract.h"
#include "support/LinkReports.h"
#include "support/TempDir.h"
#include "ui/PanelMapping.h"
#include "ui/UiFixture.h"

namespace qv::test {
namespace {

// Text of the two-button popup after a failed attempt. It also ends the mismatch popup's text.
constexpr const char* kCouldNotConnect =
    "Could not establish connection! \nClose window or work in offline mode!";
// Start of the mismatch text. The refused version is appended to it.
constexpr const char* kMismatch =
    "Sensor firmware and scope version do not match! \nFirmware of connected sensor is: ";

// Runs the same test once per protocol.
class Connecting : public UiTest, public ::testing::WithParamInterface<LinkProtocol> {};

TEST_P(Connecting, ShowsIdentityNameSerialNumberAndParameters) {
    choose(GetParam());
    click(CONNP_BUTTON_TRY_TO_CONNECT);

    EXPECT_EQ(panel.statusBox(),
              "Try to connect!\nQUORVANE V1.0\nSensor: QV-1\nSerial number: 4711\n\n");
    // Exactly these three orders, in this order. An extra order or a reordering fails here.
    EXPECT_EQ(sensor.requests(),
              (std::vector<std::string>{kReadFirmwareIdRequest, kReadSerialNumberRequest,
                                        kReadRamRequest}));
    EXPECT_EQ(ctx.link.LinkOk, 1);
    // The stored identity keeps its third number, while the status-box line drops it.
    EXPECT_EQ(ctx.link.FirmwareId, "QUORVANE V1.0.0");
    EXPECT_EQ(ctx.link.SensorName, "QV-1");
    EXPECT_EQ(getValue(ctx, PARAP_EDIT_CTRL_MODE), 1);
    EXPECT_EQ(getValue(ctx, PARAP_NUMKNOB_ON_TIME), 500);
    EXPECT_EQ(getValue(ctx, PARAP_NUMKNOB_OFF_TIME), 100);
    EXPECT_NE(getValue(ctx, PARAP_TGBTN_OUT5), 0);
    EXPECT_EQ(linkDependentUsable(), (std::vector<bool>{true, true, true}));
    for (MainPanelControl c : {MAINP_BUTTON_RAM, MAINP_BUTTON_EEPROM, MAINP_BUTTON_FILE,
                               MAINP_BUTTON_SEND, MAINP_BUTTON_GET}) {
        EXPECT_FALSE(dimmed(c)) << c;
    }
    EXPECT_FALSE(dimmed(CONNP_BUTTON_TRY_TO_CONNECT));
    EXPECT_FALSE(dimmed(CONNP_BUTTON_DISCONNECT));
    // A successful attempt raises no popup.
    EXPECT_TRUE(panel.popups.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Links, Connecting, ::testing::Values(LINK_TCPIP, LINK_RS232),
                         [](const auto& paramInfo) {
                             return std::string(paramInfo.param == LINK_TCPIP ? "Tcp" : "Serial");
                         });

TEST_F(UiTest, GermanAttemptUsesGermanTexts) {
    // Set in the context directly rather than through the language ring.
    ctx.app.language = LANGUAGE_GERMAN;
    chooseSerial();
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    EXPECT_EQ(panel.statusBox(),
              "Verbindungsaufbau!\nQUORVANE V1.0\nSensor: QV-1\nSeriennummer: 4711\n\n");
}

TEST_F(UiTest, LinkSettingsAreReadFromTheControls) {
    const struct {
        const char* portText;
        std::int32_t tcpPort;
    } cases[] = {{"5000", 5000}, {"50x12", 50}, {"", 0}, {" 7", 7}};
    for (const auto& c : cases) {
        chooseTcp();
        panel.ui.setText(ctx.panel.connectionPage, CONNP_STRING_PORT_NUMBER, c.portText);
        panel.ui.setValue(ctx.panel.connectionPage, CONNP_EDIT_BAUDRATE, 6);
        (void)TryToConnect(ctx);  // only what it read from the controls counts here
        EXPECT_EQ(ctx.linkSettings.protocol, LINK_TCPIP);
        EXPECT_EQ(ctx.linkSettings.serverName, "sensor");
        EXPECT_EQ(ctx.linkSettings.portText, c.portText);
        EXPECT_EQ(ctx.linkSettings.tcpPort, c.tcpPort) << c.portText;
        // The baud index is read even while TCP is chosen.
        EXPECT_EQ(ctx.linkSettings.baudIndex, 6);
        ASSERT_FALSE(panel.tcp.connects().empty());
        EXPECT_EQ(panel.tcp.connects().back().port, c.tcpPort);
    }
}

struct IdentityCase {
    const char* name;
    Bytes data;
    bool accepted;
    const char* shownOrVersion;  // the status-box line, or the version in the refusal
};

void PrintTo(const IdentityCase& c, std::ostream* os) {
    *os << c.name;
}

class Identity : public UiTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(Identity, IsAcceptedOrRefusedByItsVersion) {
    const IdentityCase& c = GetParam();
    sensor.firmwareData = c.data;
    chooseSerial();
    // Starts unlinked, so LinkOk == 1 below can only come from this attempt.
    ctx.link.LinkOk = 0;
    // Answers Offline to any refusal, so the event loop is not told to quit.
    panel.popups.answerTwoButton(2);
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    // Only two-button popups count. An accepted identity raises none.
    const auto choices = popups(ScriptedPopups::Kind::TwoButton);
    if (c.accepted) {
        EXPECT_TRUE(choices.empty());
        EXPECT_EQ(panel.statusBox(), std::string("Try to connect!\n") + c.shownOrVersion +
                                         "\nSensor: QV-1\nSerial number: 4711\n\n");
        EXPECT_EQ(ctx.link.LinkOk, 1);
        return;
    }
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].title, "Message!");
    EXPECT_EQ(choices[0].text,
              std::string(kMismatch) + c.shownOrVersion + "\n\n" + kCouldNotConnect);
    EXPECT_EQ(choices[0].button1, "Close");
    EXPECT_EQ(choices[0].button2, "Offline");
    // Nothing about the refusal in the status box; Offline then says so.
    EXPECT_EQ(panel.statusBox(), "Try to connect!\nNo sensor connected!\n\n");
    // The refusal comes right after the identity, before the serial number is asked for.
    EXPECT_EQ(sensor.requests(), std::vector<std::string>{kReadFirmwareIdRequest});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Identity,
    ::testing::Values(
        IdentityCase{"ThirdNumberDropped", FakeSensor::toBytes("QUORVANE V1.0.0"), true,
                     "QUORVANE V1.0"},
        IdentityCase{"VersionAlone", FakeSensor::toBytes("QUORVANE V1.0"), true, "QUORVANE V1.0"},
        IdentityCase{"BuildLetterKept", FakeSensor::toBytes("QUORVANE V1.0.3 B"), true,
                     "QUORVANE V1.0B"},
        IdentityCase{
            "TerminatedEarly",
            Bytes{'Q', 'U', 'O', 'R', 'V', 'A', 'N', 'E', ' ', 'V', '1', '.', '0', 0, '.', '9'},
            true, "QUORVANE V1.0"},
        IdentityCase{"SecondNumberOne", FakeSensor::toBytes("QUORVANE V1.1.0"), false,
                     "QUORVANE V1.1"},
        IdentityCase{"TwoZeros", FakeSensor::toBytes("QUORVANE V1.00.0"), false, "QUORVANE V1.00"},
        IdentityCase{"LowerCase", FakeSensor::toBytes("quorvane v1.0.0"), false, "quorvane v1.0"},
        IdentityCase{"AllZero", Bytes(16, 0), false, "."},
        IdentityCase{"Empty", Bytes{}, false, "."},
        IdentityCase{"NoDotAtAll", FakeSensor::toBytes("QUORVANE"), false, "QUORVANE."}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Splits on dots into three tokens, skipping leading and repeated dots. The fourth token is what
// follows the single space after the third. Tokens not found are empty strings: "A." gives "A" and
// three empty ones.
TEST(FirmwareIdentity, SplitsLikeTheSensorWritesIt) {
    const struct {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"QUORVANE V1.0.5 B", {"QUORVANE V1", "0", "5", "B"}},
        {"..QUORVANE V1..0", {"QUORVANE V1", "0", "", ""}},
        {"QUORVANE V1.0.5   B C", {"QUORVANE V1", "0", "5", "  B C"}},
        {"A.", {"A", "", "", ""}},
        {"", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        const FirmwareIdentity id = SplitFirmwareId(c.text);
        EXPECT_EQ((std::vector<std::string>{id.token1, id.token2, id.token3, id.token4}), c.tokens)
            << c.text;
    }
}

TEST_F(UiTest, FirmwareIdKeepsAtMost72Characters) {
    // The 116-character identity is cut to 72: the 16-character prefix plus 56 x's.
    sensor.firmwareData = FakeSensor::toBytes("QUORVANE V1.0.0 " + std::string(100, 'x'));
    chooseSerial();
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    EXPECT_EQ(ctx.link.FirmwareId, "QUORVANE V1.0.0 " + std::string(72 - 16, 'x'));
}

TEST_F(UiTest, SerialNumberIsUnsignedAndLongNamesAreCut) {
    // 0xFFFF prints as 65535, so the serial number is read unsigned. The 300-byte name is cut to
    // 255.
    sensor.serialNumber = 0xFFFF;
    sensor.nameData = Bytes(300, 'N');
    chooseTcp();
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    EXPECT_EQ(ctx.link.SensorName, std::string(255, 'N'));
    EXPECT_EQ(panel.statusBox(), "Try to connect!\nQUORVANE V1.0\nSensor: " +
                                     std::string(255, 'N') + "\nSerial number: 65535\n\n");
}

// Where an attempt fails, and what the operator sees before the choice.
struct FailureCase {
    const char* name;
    int failingOrder;  // silent from this order on; 0: the port does not open
    const char* statusBox;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedAttempt : public UiTest, public ::testing::WithParamInterface<FailureCase> {
  protected:
    // Port failure makes opening the sensor port return an error code; any other case silences the
    // sensor from that order on. The EEPROM target is chosen first so the tests can see whether
    // failing moves it.
    void startFailingAttempt() {
        if (GetParam().failingOrder == 0) {
            panel.serial.setOpenResult(kSensorPort, -6);
        } else {
            sensor.silentOrders.insert(GetParam().failingOrder);
        }
        chooseSerial();
        SelectMemoryTargetForTest(MemoryTarget::Eeprom);
        click(CONNP_BUTTON_TRY_TO_CONNECT);
    }
    void SelectMemoryTargetForTest(MemoryTarget target) {
        panel.ui.operatorSetValue(
            ctx.panel.mainPanel,
            target == MemoryTarget::Eeprom ? MAINP_BUTTON_EEPROM : MAINP_BUTTON_RAM, 1);
    }
};

TEST_P(FailedAttempt, OfflineEntersTheOfflineState) {
    panel.popups.answerTwoButton(2);
    startFailingAttempt();
    const auto choices = popups(ScriptedPopups::Kind::TwoButton);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].text, kCouldNotConnect);
    // Offline appends "No sensor connected!" to what the attempt wrote.
    EXPECT_EQ(panel.statusBox(), std::string(GetParam().statusBox) + "No sensor connected!\n\n");
    EXPECT_EQ(ctx.link.LinkOk, 0);
    // Going offline switches the target to File and sets only the file button. It dims all three
    // target buttons but leaves Send and Get usable.
    EXPECT_EQ(ctx.memoryTarget, MemoryTarget::File);
    EXPECT_EQ(getValue(ctx, MAINP_BUTTON_FILE), 1);
    EXPECT_EQ(getValue(ctx, MAINP_BUTTON_RAM), 0);
    EXPECT_EQ(getValue(ctx, MAINP_BUTTON_EEPROM), 0);
    for (MainPanelControl c : {MAINP_BUTTON_RAM, MAINP_BUTTON_EEPROM, MAINP_BUTTON_FILE}) {
        EXPECT_TRUE(dimmed(c)) << c;
    }
    EXPECT_FALSE(dimmed(MAINP_BUTTON_SEND));
    EXPECT_FALSE(dimmed(MAINP_BUTTON_GET));
    EXPECT_FALSE(dimmed(CONNP_BUTTON_TRY_TO_CONNECT));
    EXPECT_FALSE(dimmed(CONNP_EDIT_BAUDRATE));
    EXPECT_TRUE(dimmed(CONNP_BUTTON_DISCONNECT));
    EXPECT_TRUE(dimmed(CONNP_BUTTON_CHANGE_BAUDRATE));
    EXPECT_TRUE(dimmed(CONNP_BUTTON_GEN_HW_INFO_FILE));
    // The port opened for the attempt is closed again.
    EXPECT_FALSE(panel.serial.isOpen(kSensorPort));
}

TEST_P(FailedAttempt, CloseEndsTheEventLoop) {
    panel.popups.answerTwoButton(1);
    startFailingAttempt();
    EXPECT_EQ(popups(ScriptedPopups::Kind::TwoButton).size(), 1u);
    // Close adds nothing after the attempt's own text.
    EXPECT_EQ(panel.statusBox(), GetParam().statusBox);
    // The quit is pending: the loop returns at once.
    EXPECT_EQ(panel.events.runUserInterface(), 0);
    EXPECT_EQ(ctx.memoryTarget, MemoryTarget::Eeprom);
}

const std::string kTimeout = std::string(kTimeoutReport.english) + "\n\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedAttempt,
    ::testing::Values(
        FailureCase{"PortDoesNotOpen", 0,
                    "Try to connect!\nNo serial port found\n\n"
                    "COM3 at 115200: no such device. quorvane-cli ports lists the serial ports "
                    "present.\n\n"},
        FailureCase{"IdentityUnanswered", ReadFirmwareId,
                    "Try to connect!\nTIMEOUT! \nNo data received! "
                    "\nCommunication error! \nCheck power supply and COM "
                    "settings. \nTry to connect again!\n\n"
                    "COM3 at 115200: no answer to order 7 (ReadFirmwareId) within 3 s. Is the "
                    "sensor on this port and at this rate?\n\n"},
        FailureCase{"SerialNumberUnanswered", ReadSerialNumber,
                    "Try to connect!\nQUORVANE V1.0TIMEOUT! \nNo data received! \nCommunication "
                    "error! \nCheck power supply and COM settings. \nTry to connect again!\n\n"
                    "COM3 at 115200: no answer to order 15 (ReadSerialNumber) within 3 s. Is the "
                    "sensor on this port and at this rate?\n\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(UiTest, ParameterReadThatFailsLeavesConnectAndDisconnectUsable) {
    // The identity and serial number are answered and only the RAM read is silent. No popup
    // appears and the link is not set, yet connect and disconnect stay usable.
    sensor.silentOrders.insert(ReadRam);
    chooseSerial();
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    EXPECT_TRUE(popups(ScriptedPopups::Kind::TwoButton).empty());
    EXPECT_EQ(ctx.link.LinkOk, 0);
    EXPECT_EQ(linkDependentUsable(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(dimmed(CONNP_BUTTON_TRY_TO_CONNECT));
    EXPECT_FALSE(dimmed(CONNP_BUTTON_DISCONNECT));
    EXPECT_TRUE(dimmed(MAINP_BUTTON_SEND));

    // The operator can try again, and this time the sensor answers.
    sensor.silentOrders.clear();
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    EXPECT_EQ(ctx.link.LinkOk, 1);
    EXPECT_FALSE(dimmed(MAINP_BUTTON_SEND));
}

TEST_F(UiTest, DisconnectClosesThePortThatIsOpenNotTheOneSelectedSince) {
    chooseSerial(kSensorPort);
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    ASSERT_TRUE(panel.serial.isOpen(kSensorPort));
    // The port ring now points at 5, yet disconnect must close the port that the link opened.
    panel.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_COM_PORT, 5);
    click(CONNP_BUTTON_DISCONNECT);
    EXPECT_FALSE(panel.serial.isOpen(kSensorPort));
    EXPECT_EQ(ctx.link.openComPort, 0);
    // 22 is the length of "No sensor connected!\n\n": 20 characters plus two newlines.
    EXPECT_EQ(panel.statusBox().substr(panel.statusBox().size() - 22), "No sensor connected!\n\n");
}

TEST_F(UiTest, NewAttemptClosesThePortOfThePreviousOne) {
    chooseSerial(kSensorPort);
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    panel.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_COM_PORT, 4);
    // The fake sensor also answers on port 4, so the second attempt succeeds there.
    sensor.listenOnSerial(4);
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    EXPECT_FALSE(panel.serial.isOpen(kSensorPort));
    EXPECT_TRUE(panel.serial.isOpen(4));
    EXPECT_EQ(ctx.link.LinkOk, 1);
}

TEST_F(UiTest, SerialAttemptEndsTheTcpConversation) {
    chooseTcp();
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    ASSERT_EQ(ctx.link.tcpConnected, 1);
    chooseSerial();
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    // Exactly one TCP disconnect: the serial attempt ends the TCP link before its own exchange.
    EXPECT_EQ(panel.tcp.disconnectCalls(), 1);
    EXPECT_EQ(ctx.link.tcpConnected, 0);
    EXPECT_EQ(ctx.link.LinkOk, 1);
    // No timeout was reported, so the open TCP link did not disturb the serial handshake.
    EXPECT_EQ(panel.statusBox().find("TIMEOUT"), std::string::npos);
}

TEST_F(UiTest, DisconnectEndsTheTcpConversation) {
    chooseTcp();
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    click(CONNP_BUTTON_DISCONNECT);
    EXPECT_EQ(panel.tcp.disconnectCalls(), 1);
    EXPECT_EQ(ctx.link.tcpConnected, 0);
    EXPECT_EQ(ctx.link.LinkOk, 0);
}

// While the handshake waits for a slow sensor, the operator clicks everything there is; nothing
// may start a second exchange or a second attempt inside the first.
TEST_F(UiTest, ClicksDuringASlowHandshakeStartNothing) {
    // Each answer takes 1 s, so the three-order handshake spans about 3 s.
    sensor.delay = 1.0;
    chooseSerial();
    int rounds = 0;
    auto clickEverything = [&] {
        ++rounds;
        // Every control on the three panels gets a commit and a right click, except the status
        // box.
        for (int page : {ctx.panel.mainPanel, ctx.panel.connectionPage, ctx.panel.parameterPage}) {
            for (const auto& [id, control] : panel.ui.panel(page)->controls) {
                if (id == CONNP_TEXTBOX_STATUS && page == ctx.panel.connectionPage) {
                    continue;
                }
                panel.ui.dispatchControlEvent(page, id, EVENT_COMMIT);
                panel.ui.dispatchControlEvent(page, id, EVENT_RIGHT_CLICK);
            }
        }
        // A key press that reaches the callbacks past the dimming.
        for (const char* name :
             {"CBF_ButtonTryToConnect", "CBF_ButtonSend", "CBF_ButtonGet",
              "CBF_ButtonChangeBaudrate", "CBF_ButtonGenHwInfoFile", "CBF_ButtonDisconnect"}) {
            // Calls the bound callbacks directly by name, so the dimming of their buttons cannot
            // stop them.
            for (const auto& binding : ControlCallbacks()) {
                if (std::string(binding.name) == name) {
                    binding.callback(ctx, ctx.panel.connectionPage, 0, EVENT_COMMIT);
                }
            }
        }
    };
    // Rounds at 0.2, 0.7, 1.2, 1.7, 2.2 and 2.7 s: six within the handshake's span, of which at
    // least five must run.
    for (double t = 0.2; t < 3.0; t += 0.5) {
        panel.events.scheduleIn(t, clickEverything);
    }
    click(CONNP_BUTTON_TRY_TO_CONNECT);

    EXPECT_GE(rounds, 5);
    EXPECT_EQ(sensor.requests(),
              (std::vector<std::string>{kReadFirmwareIdRequest, kReadSerialNumberRequest,
                                        kReadRamRequest}));
    const std::string box = panel.statusBox();
    // find equals rfind only when the text occurs once, so there was a single attempt.
    EXPECT_EQ(box.find("Try to connect!"), box.rfind("Try to connect!"));
    EXPECT_EQ(box.find("No sensor connected"), std::string::npos);
    EXPECT_EQ(ctx.link.LinkOk, 1);
    EXPECT_TRUE(popups(ScriptedPopups::Kind::TwoButton).empty());
    // The running flag is cleared once the handshake returns.
    EXPECT_FALSE(ctx.app.operationRunning);
}

// The window's close stays usable during a handshake and stores what the controls show; the
// exchange that runs keeps the link it started on.
TEST_F(UiTest, ClosingTheWindowDuringAHandshakeKeepsItsLink) {
    qv::testing::TempDir dir;
    // The settings file goes to a temporary folder, so the close writes nowhere else.
    ctx.app.settingsFilePath = (dir.path() / "PanelSettings.cfg").string();
    sensor.delay = 1.0;
    chooseSerial();
    panel.events.scheduleIn(0.5, [&] {
        // Mid-handshake the protocol is switched to TCP and the window is closed.
        panel.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_COM_PROTOCOL, LINK_TCPIP);
        panel.ui.dispatchPanelEvent(ctx.panel.mainPanel, EVENT_CLOSE);
    });
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    // The attempt still completes on serial with all three orders.
    EXPECT_EQ(ctx.link.LinkOk, 1) << panel.statusBox();
    EXPECT_EQ(sensor.requests().size(), 3u);
    // The close wrote the settings file.
    EXPECT_TRUE(std::filesystem::exists(ctx.app.settingsFilePath));
    // The next attempt takes what the operator chose.
    EXPECT_EQ(panel.events.runUserInterface(), 0);
}

}  // namespace
}  // namespace qv::test
