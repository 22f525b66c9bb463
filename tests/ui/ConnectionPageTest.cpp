/*
 * Tests the connection page through the UiTest fixture: the address field's recent list, the port
 * and sensor searches, the reconnect watch, and which controls show for each protocol. A
 * parameterised table then fixes, for events after a successful connect, which link-dependent
 * buttons stay usable. Each test drives the panel as the operator would, through operator calls or
 * dispatched events. It then reads back the control state and the link context.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "protocol/LinkError.h"
#include "protocol/ProtocolMessages.h"
#include "protocol/WireContract.h"
#include "support/LinkReports.h"
#include "ui/UiFixture.h"

namespace qv::test {
namespace {

class AddressHistory : public UiTest {
  protected:
    // Commits text into the address field as the operator would. history() reads the list items
    // back in order.
    void commit(const std::string& text) {
        panel.ui.operatorSetText(ctx.panel.connectionPage, CONNP_STRING_IP_ADRESS, text);
    }
    std::vector<std::string> history() const {
        std::vector<std::string> items;
        const int n = panel.ui.comboItemCount(ctx.panel.connectionPage, CONNP_STRING_IP_ADRESS);
        for (int i = 0; i < n; ++i) {
            items.push_back(
                panel.ui.comboItem(ctx.panel.connectionPage, CONNP_STRING_IP_ADRESS, i));
        }
        return items;
    }
    void SetUp() override {
        UiTest::SetUp();
        // The address field belongs to TCP, so each test starts with TCP chosen.
        chooseTcp();
    }
};

TEST_F(AddressHistory, MostRecentFirstWithoutDuplicates) {
    using V = std::vector<std::string>;
    // Committed as C, B, A, so the latest, A, is listed first.
    for (const char* a : {"C", "B", "A"}) {
        commit(a);
    }
    ASSERT_EQ(history(), (V{"A", "B", "C"}));
    // Committing an address already listed moves it to the front instead of adding a copy.
    commit("C");
    EXPECT_EQ(history(), (V{"C", "A", "B"}));
    commit("D");
    EXPECT_EQ(history(), (V{"D", "C", "A", "B"}));
    // An empty commit is listed too and becomes the server name.
    commit("");
    EXPECT_EQ(history(), (V{"", "D", "C", "A", "B"}));
    EXPECT_EQ(ctx.linkSettings.serverName, "");
}

// Eleven commits into a list that keeps ten. The first, host1, drops off the end.
TEST_F(AddressHistory, KeepsTenDroppingTheOldest) {
    for (int i = 1; i <= 10; ++i) {
        commit("host" + std::to_string(i));
    }
    commit("host11");
    const auto h = history();
    ASSERT_EQ(h.size(), 10u);
    EXPECT_EQ(h.front(), "host11");
    EXPECT_EQ(h.back(), "host2");
}

TEST_F(AddressHistory, FieldIsAnEditableListWithALightGreyFrame) {
    const ControlState* c = panel.ui.control(ctx.panel.connectionPage, CONNP_STRING_IP_ADRESS);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->combo);
    EXPECT_EQ(c->comboFrameColor, 0xE0E0E0u);
    commit("192.168.0.10");
    // Committing an address also sets the link's server name.
    EXPECT_EQ(ctx.linkSettings.serverName, "192.168.0.10");
}

TEST_F(UiTest, FindComPortsAndTheControlModeRingWorkThroughTheirBindings) {
    // Ports 1 and 3 are present, and the status box lists them in that order.
    panel.serial.setPresentPorts({1, 3});
    click(CONNP_BUTTON_FIND_COM_PORTS);
    EXPECT_EQ(panel.statusBox(), "Following COM PORTS are available:\nCOM1\nCOM3\n\n");

    // Mode 0 dims both time knobs. Mode 2 makes them usable and reaches the parameter set.
    panel.ui.operatorSetValue(ctx.panel.parameterPage, PARAP_EDIT_CTRL_MODE, 0);
    EXPECT_TRUE(isDimmed(ctx, PARAP_NUMKNOB_ON_TIME));
    EXPECT_TRUE(isDimmed(ctx, PARAP_NUMKNOB_OFF_TIME));
    panel.ui.operatorSetValue(ctx.panel.parameterPage, PARAP_EDIT_CTRL_MODE, 2);
    EXPECT_FALSE(isDimmed(ctx, PARAP_NUMKNOB_ON_TIME));
    EXPECT_FALSE(isDimmed(ctx, PARAP_NUMKNOB_OFF_TIME));
    EXPECT_EQ(ctx.parameterSet.controlMode, 2);
}

TEST_F(UiTest, FindSensorProbesOnlyTheChosenPortAndSetsTheRateItAnswersAt) {
    // A sensor on COM6 that answers at 19200 only; COM5 is present too but not chosen.
    panel.serial.setPresentPorts({5, 6});
    // Canned replies to the identity order and to the other order the search sends.
    const Bytes firmware = {0x55, 0x07, 0x00, 0x00, 0x0F, 0x00, 0x60, 0xB9, 'Q', 'U', 'O', 'R',
                            'V',  'A',  'N',  'E',  ' ',  'V',  '1',  '.',  '0', '.', '0'};
    const Bytes name = {0x55, 0x0F, 0x67, 0x12, 0x06, 0x00, 0x63,
                        0x0B, 'Q',  'V',  '-',  'S',  'I',  'M'};
    // The fake answers only while port 6 runs at 19200, so the search must go through the rates
    // until it reaches that one.
    panel.serial.onWrite(6, [&](const Bytes& request) {
        if (panel.serial.baudRate(6) == 19200) {
            // Byte 1 of a request is the order. The identity order gets the firmware reply; any
            // other order gets the name reply.
            panel.serial.deliverIn(0.001, 6, request.at(1) == ReadFirmwareId ? firmware : name);
        }
    });
    panel.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_COM_PORT, 6);

    click(CONNP_BUTTON_FIND_SENSOR);

    EXPECT_EQ(panel.statusBox(),
              "Searching the sensor on COM6 ...\nSensor found at 19200 baud: QUORVANE V1.0.0\n"
              "Sensor: QV-SIM\nSerial number: 4711\n\n");
    // The baud-rate ring moves to index 1, the rate the sensor answered at.
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_BAUDRATE), 1);
    // Port 5 saw no write, so only the chosen port was probed.
    EXPECT_TRUE(panel.serial.log(5).empty());
    // The search closes the port again and leaves connect and find usable.
    EXPECT_FALSE(panel.serial.isOpen(6));
    EXPECT_FALSE(isDimmed(ctx, CONNP_BUTTON_TRY_TO_CONNECT));
    EXPECT_FALSE(isDimmed(ctx, CONNP_BUTTON_FIND_SENSOR));
}

TEST_F(UiTest, TurningReconnectOffEndsAWatchRunningNow) {
    // Simulates a running watch on port 4, as when reconnect is on.
    ctx.link.watchedComPort = 4;
    panel.serial.watchForDevice(4, "", 0.25, [](int) {});
    EXPECT_TRUE(ctx.app.reconnectSameSensor);

    // Turning the toggle off clears the setting and ends the watch on the watched port. Turning it
    // on again only sets the flag.
    panel.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_TGBTN_RECONNECT, 0);

    EXPECT_FALSE(ctx.app.reconnectSameSensor);
    EXPECT_FALSE(panel.serial.watching(4));
    panel.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_TGBTN_RECONNECT, 1);
    EXPECT_TRUE(ctx.app.reconnectSameSensor);
}

TEST_F(UiTest, ProtocolShowsItsOwnControls) {
    const ConnectionPageControl rs232[] = {
        CONNP_BUTTON_FIND_COM_PORTS,  CONNP_EDIT_COM_PORT,      CONNP_EDIT_BAUDRATE,
        CONNP_BUTTON_CHANGE_BAUDRATE, CONNP_BUTTON_FIND_SENSOR, CONNP_TGBTN_RECONNECT};
    const ConnectionPageControl tcp[] = {CONNP_STRING_IP_ADRESS, CONNP_STRING_PORT_NUMBER};
    // TCP, serial, then TCP again, so each switch must set both groups' visibility in both
    // directions.
    for (int protocol : {LINK_TCPIP, LINK_RS232, LINK_TCPIP}) {
        panel.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_COM_PROTOCOL, protocol);
        const bool onTcp = protocol == LINK_TCPIP;
        for (auto c : rs232) {
            EXPECT_EQ(isVisible(ctx, c), !onTcp) << c;
        }
        for (auto c : tcp) {
            EXPECT_EQ(isVisible(ctx, c), onTcp) << c;
        }
        // The combo's own list visibility follows the address field.
        EXPECT_EQ(panel.ui.control(ctx.panel.connectionPage, CONNP_STRING_IP_ADRESS)->comboVisible,
                  onTcp);
        EXPECT_EQ(ctx.linkSettings.protocol, protocol);
    }
}

TEST_F(UiTest, ShowingAndHidingKeepsValuesAndDimming) {
    // Value and dimming are set directly, then the protocol is switched away and back. Both must
    // survive the hiding and showing.
    panel.ui.setValue(ctx.panel.connectionPage, CONNP_EDIT_BAUDRATE, 6);
    setDimmed(ctx, CONNP_EDIT_BAUDRATE, true);
    chooseTcp();
    chooseSerial();
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_BAUDRATE), 6);
    EXPECT_TRUE(dimmed(CONNP_EDIT_BAUDRATE));
}

// Each row: what happens after a successful connection, and which of accept, change baud rate
// and hardware info are still usable afterwards.
struct DimmingRow {
    // Becomes the suffix of the test's name (see the generator at the end).
    const char* name;
    // Runs against the panel once it is connected.
    std::function<void(PanelContext&, TestPanel&, FakeSensor&)> event;
    // Expected usability, in the order linkDependentUsable reports it.
    std::vector<bool> usable;
};

// gtest prints a parameter through PrintTo. Printing only the name keeps failure messages short.
void PrintTo(const DimmingRow& row, std::ostream* os) {
    *os << row.name;
}

class LinkDependentButtons : public UiTest, public testing::WithParamInterface<DimmingRow> {};

// Every row starts from a serial connect with all three buttons usable.
TEST_P(LinkDependentButtons, FollowTheirRule) {
    chooseSerial();
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    ASSERT_EQ(linkDependentUsable(), (std::vector<bool>{true, true, true}));
    GetParam().event(ctx, panel, sensor);
    EXPECT_EQ(linkDependentUsable(), GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LinkDependentButtons,
    testing::Values(
        DimmingRow{"LinkErrorReport",
                   [](PanelContext& ctx, TestPanel&, FakeSensor&) {
                       // A link error report dims all three buttons.
                       ReportLinkError(ctx, kTimeoutMessage);
                   },
                   {false, false, false}},
        DimmingRow{
            "ConnectionPageComesToTheFront",
            [](PanelContext& ctx, TestPanel& p, FakeSensor&) {
                // Leaving for the parameter page and coming back dims them. Showing the parameter
                // page alone does not (next row).
                p.ui.operatorSelectTab(ctx.panel.mainPanel, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
                p.ui.operatorSelectTab(ctx.panel.mainPanel, MAINP_TABMAIN1, CONNECTION_PAGE_INDEX);
            },
            {false, false, false}},
        DimmingRow{"ParameterPageComesToTheFront",
                   [](PanelContext& ctx, TestPanel& p, FakeSensor&) {
                       p.ui.operatorSelectTab(ctx.panel.mainPanel, MAINP_TABMAIN1,
                                              PARAMETER_PAGE_INDEX);
                   },
                   {true, true, true}},
        DimmingRow{"ProtocolCommitted",
                   [](PanelContext& ctx, TestPanel& p, FakeSensor&) {
                       // Committing the protocol or the COM port dims all three. Committing the
                       // baud rate, address or port number dims only the first.
                       p.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_COM_PROTOCOL, 0);
                   },
                   {false, false, false}},
        DimmingRow{"ComPortCommitted",
                   [](PanelContext& ctx, TestPanel& p, FakeSensor&) {
                       p.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_COM_PORT, 4);
                   },
                   {false, false, false}},
        DimmingRow{"BaudRateCommitted",
                   [](PanelContext& ctx, TestPanel& p, FakeSensor&) {
                       p.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_BAUDRATE, 2);
                   },
                   {false, true, true}},
        DimmingRow{"AddressCommitted",
                   [](PanelContext& ctx, TestPanel& p, FakeSensor&) {
                       // The TCP fields are hidden while serial is chosen. They are shown here so
                       // the operator's commit reaches them.
                       p.ui.setVisible(ctx.panel.connectionPage, CONNP_STRING_IP_ADRESS, true);
                       p.ui.operatorSetText(ctx.panel.connectionPage, CONNP_STRING_IP_ADRESS, "h");
                   },
                   {false, true, true}},
        DimmingRow{"PortNumberCommitted",
                   [](PanelContext& ctx, TestPanel& p, FakeSensor&) {
                       p.ui.setVisible(ctx.panel.connectionPage, CONNP_STRING_PORT_NUMBER, true);
                       p.ui.operatorSetText(ctx.panel.connectionPage, CONNP_STRING_PORT_NUMBER,
                                            "5001");
                   },
                   {false, true, true}},
        DimmingRow{"ChangeBaudrateUnanswered",
                   [](PanelContext& ctx, TestPanel& p, FakeSensor& sensor) {
                       // The sensor ignores the set-baud-rate order, so the change goes unanswered
                       // and all three buttons are dimmed.
                       sensor.silentOrders.insert(SetBaudrate);
                       p.ui.dispatchControlEvent(ctx.panel.connectionPage,
                                                 CONNP_BUTTON_CHANGE_BAUDRATE, EVENT_COMMIT);
                   },
                   {false, false, false}},
        DimmingRow{"SetButtonsDimmedOn",
                   [](PanelContext& ctx, TestPanel&, FakeSensor&) { SetButtonsDimmed(ctx, 1); },
                   {true, false, false}},
        DimmingRow{"SendToRam",
                   [](PanelContext& ctx, TestPanel& p, FakeSensor&) {
                       // Sending gives the same pattern as SetButtonsDimmed(1): the first button
                       // usable, the other two dimmed.
                       p.ui.dispatchControlEvent(ctx.panel.mainPanel, MAINP_BUTTON_SEND,
                                                 EVENT_COMMIT);
                   },
                   {true, false, false}},
        DimmingRow{"ConnectingAgain",
                   [](PanelContext& ctx, TestPanel& p, FakeSensor&) {
                       // A second successful connect makes all three usable again.
                       p.ui.dispatchControlEvent(ctx.panel.connectionPage,
                                                 CONNP_BUTTON_TRY_TO_CONNECT, EVENT_COMMIT);
                   },
                   {true, true, true}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qv::test
