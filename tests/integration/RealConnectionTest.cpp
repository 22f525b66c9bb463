// Connection attempts and the baud-rate change against the simulated sensor, over loopback TCP
// and a pseudo-terminal, with the operator's clicks going through the bound callbacks.

#include <gtest/gtest.h>

#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "RealLinkTest.h"
#include "support/LinkReports.h"
#include "ui/Callbacks.h"
#include "ui/ConnectionControls.h"
#include "ui/Controls.h"

namespace qv::test {
namespace {

// Presses the connection page's buttons through the bound callbacks against a running simulator
// over TCP or a pseudo-terminal. It checks the status text, the requests the sensor logged, the
// page values and dimming, and the serial port's rate. SetUp binds the callbacks and builds the
// address combo; selectLink must then fill the link controls and call InitConnectPanel before a
// connect click. A click returns only when its callback has finished, and the event loop runs
// during the panel's waits, so a timer set beforehand fires inside a click.
class RealConnection : public RealLinkTest {
  protected:
    void SetUp() override {
        RealLinkTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Callbacks must be bound before any click, since click dispatches into them.
        BindCallbacks(ctx);
        MakeAddressCombo(ctx);
    }

    // Puts the link of the running simulator into the connection controls.
    void selectLink(LinkProtocol link) {
        const int page = ctx.panel.connectionPage;
        ui.setValue(page, CONNP_EDIT_COM_PROTOCOL, link);
        // TCP takes the loopback address and the port the simulator reports; the serial link takes
        // port number 7 and baud-rate index 4.
        if (link == LINK_TCPIP) {
            ui.setText(page, CONNP_STRING_IP_ADRESS, "127.0.0.1");
            ui.setText(page, CONNP_STRING_PORT_NUMBER, std::to_string(sensor->tcpPort()));
        } else {
            ui.setValue(page, CONNP_EDIT_COM_PORT, kSimPortNumber);
            ui.setValue(page, CONNP_EDIT_BAUDRATE, 4);
        }
        InitConnectPanel(ctx);
    }
    void click(ConnectionPageControl control) {
        // EVENT_COMMIT is the event a button press delivers; the tests read results right after
        // this returns.
        ui.dispatchControlEvent(ctx.panel.connectionPage, control, EVENT_COMMIT);
    }

    // Connects over a pseudo-terminal at index 4, clears the status box, selects index 7 and
    // presses the change-baud-rate button.
    void changeToIndex7OnAPseudoTerminal(QStringList sensorArguments) {
        startSensor(LINK_RS232, std::move(sensorArguments));
        ASSERT_FALSE(HasFatalFailure());
        selectLink(LINK_RS232);
        click(CONNP_BUTTON_TRY_TO_CONNECT);
        // The baud-rate change needs a working link, so the connect must succeed first.
        ASSERT_EQ(ctx.link.LinkOk, 1) << statusBox();
        // Clears the box so the expected text holds only what the change writes.
        ui.resetTextBox(ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS, "");
        ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_BAUDRATE, 7);
        click(CONNP_BUTTON_CHANGE_BAUDRATE);
    }
};

class RealConnecting : public RealConnection, public testing::WithParamInterface<LinkProtocol> {};

TEST_P(RealConnecting, HandshakeShowsTheSensorAndLoadsItsParameters) {
    // Name, serial number and RAM values differ from the simulator's defaults, so the handshake
    // visibly reads them.
    startSensor(GetParam(),
                {"--name", "Line 4 sensor", "--serial", "65535", "--ram", "1,750,250,0x15"});
    ASSERT_FALSE(HasFatalFailure());
    selectLink(GetParam());
    click(CONNP_BUTTON_TRY_TO_CONNECT);

    // The box holds the connect line, the firmware text, the sensor name, the serial number and an
    // empty line, and nothing else.
    EXPECT_EQ(statusBox(),
              "Try to connect!\nQUORVANE V1.0\nSensor: Line 4 sensor\nSerial number: 65535\n\n");
    EXPECT_EQ(ctx.link.LinkOk, 1);
    // The RAM values given to the simulator appear on the parameter page, so the connect also
    // loads the parameters.
    EXPECT_EQ(getValue(ctx, PARAP_EDIT_CTRL_MODE), 1);
    EXPECT_EQ(getValue(ctx, PARAP_NUMKNOB_ON_TIME), 750);
    EXPECT_EQ(getValue(ctx, PARAP_NUMKNOB_OFF_TIME), 250);
    // These buttons must be enabled after a successful connect.
    for (ConnectionPageControl c :
         {CONNP_BUTTON_ACCEPT, CONNP_BUTTON_CHANGE_BAUDRATE, CONNP_BUTTON_GEN_HW_INFO_FILE}) {
        EXPECT_FALSE(isDimmed(ctx, c)) << c;
    }
    // The handshake reads the firmware id, then the serial number, then RAM.
    EXPECT_EQ(sensor->requests(),
              (std::vector<std::string>{"55 07 00 00 00 00 AA 52", "55 0F 00 00 00 00 AA F3",
                                        "55 02 00 00 00 00 AA B9"}));
    // A good connect raises no popup.
    EXPECT_TRUE(popups.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Links, RealConnecting, testing::Values(LINK_TCPIP, LINK_RS232),
                         [](const auto& paramInfo) {
                             return std::string(linkName(paramInfo.param));
                         });

TEST_F(RealConnection, BaudRateChangeOnAPseudoTerminal) {
    changeToIndex7OnAPseudoTerminal({});
    ASSERT_FALSE(HasFatalFailure());

    // After the change the panel reconnects on its own, shows the handshake again, and then asks
    // for confirmation with EEPROM and SEND.
    EXPECT_EQ(statusBox(),
              "Try to change baudrate!\nSuccess!\nTry to connect!\nQUORVANE V1.0\nSensor: "
              "QV-SIM\nSerial number: 4711\n\nATTENTION!!!   Confirm new baudrate with EEPROM "
              "and SEND!\n\n");
    const auto requests = sensor->requests();
    // Seven requests: three for the first connect, the baud-rate order at index 3, then the three
    // of the reconnect, starting at index 4.
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[3], "55 BE 07 00 00 00 AA 92");
    EXPECT_EQ(requests[4], "55 07 00 00 00 00 AA 52");
    // Index 7 sets the port to 921600 baud.
    EXPECT_EQ(serial.baudRate(kSimPortNumber), 921600);
    EXPECT_EQ(ctx.link.LinkOk, 1);
}

TEST_F(RealConnection, BaudRateOrderUnansweredKeepsTheOldRate) {
    // Only order 190 goes unanswered, so the first connect succeeds and only the change times out.
    changeToIndex7OnAPseudoTerminal({"--fault-order", "190", "--silent"});
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(statusBox(), std::string("Try to change baudrate!\n") + kTimeoutReport.english +
                               "\n\n" +
                               lineAfter("no answer to order 190 (SetBaudrate) within 3 s. Is "
                                         "the sensor on this port and at this rate?"));
    // The port keeps 115200, the rate of index 4.
    EXPECT_EQ(serial.baudRate(kSimPortNumber), 115200);
    // Three handshake requests and the unanswered baud-rate order; no reconnect is tried.
    EXPECT_EQ(sensor->requests().size(), 4u);
}

TEST_F(RealConnection, ASensorEndedDuringTheParameterReadIsReportedAtOnce) {
    // The sensor answers the handshake but not ReadRam; while the panel waits for that answer,
    // the simulator ends and its terminal goes with it, as an adapter pulled out would.
    startSensor(LINK_RS232, {"--fault-order", "2", "--silent"});
    ASSERT_FALSE(HasFatalFailure());
    selectLink(LINK_RS232);
    // Stays -1 unless the timer fires during the click, which the assertion below checks.
    double endedAt = -1;
    // Fires 300 ms in, from inside the click's wait for the RAM answer; resetting the pointer ends
    // the simulator and its terminal.
    QTimer::singleShot(300, [&] {
        endedAt = events.timer();
        sensor.reset();
    });
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    // Seconds from the sensor's end to the click's return.
    const double reportAfter = events.timer() - endedAt;

    ASSERT_GE(endedAt, 0.0) << "the sensor was not ended during the parameter read";
    std::printf("report %.3f s after the sensor ended\n", reportAfter);
    // Well before the 3.0 s wait could have ended it.
    EXPECT_LT(reportAfter, 2.0);
    // The wait ends as a time-out report, followed by the port-gone line.
    EXPECT_EQ(statusBox(), std::string("Try to connect!\nQUORVANE V1.0\nSensor: QV-SIM\nSerial "
                                       "number: 4711\n\n") +
                               kTimeoutReport.english +
                               "\n\nCOM7: The port is gone, probably unplugged.\n");
    EXPECT_EQ(ctx.link.LinkOk, 0);
    EXPECT_EQ(ctx.link.openComPort, 0);
    // Once the port is closed its rate reads 0.
    EXPECT_EQ(serial.baudRate(kSimPortNumber), 0);
    // Connect can be tried again.
    EXPECT_FALSE(isDimmed(ctx, CONNP_BUTTON_TRY_TO_CONNECT));
    // Nothing more comes of it later.
    runEvents(0.3);
    // find and rfind agree only when "COM7:" occurs once, so no second report came during the
    // extra 0.3 s.
    EXPECT_EQ(statusBox().find("COM7:"), statusBox().rfind("COM7:"));
}

// One returning sensor: test name, extra simulator arguments, the exact status text expected and
// the LinkOk it leaves.
struct ReturnCase {
    const char* name;
    QStringList restartedWith;  // the simulator's arguments besides its terminal
    const char* report;
    int linkOk;
};

class SensorReturns : public RealConnection, public testing::WithParamInterface<ReturnCase> {
  protected:
    // Runs the event loop until `done` holds, at most `seconds`.
    template <class Done>
    bool waitFor(Done done, double seconds) {
        // Each wait is capped at the time left, and done is tested once more after the loop, so a
        // condition met at the deadline still counts.
        const double end = events.timer() + seconds;
        while (!done() && events.timer() < end) {
            events.waitForEvents(end - events.timer());
        }
        return done();
    }
};

TEST_P(SensorReturns, ToTheSamePathAndIsCheckedWithoutTouchingTheParameterPage) {
    const ReturnCase& c = GetParam();
    startSensor(LINK_RS232, {"--ram", "1,750,250,0x15"});
    ASSERT_FALSE(HasFatalFailure());
    selectLink(LINK_RS232);
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    ASSERT_EQ(ctx.link.LinkOk, 1) << statusBox();
    // The operator has changed a value and not sent it.
    ui.setValue(ctx.panel.parameterPage, PARAP_NUMKNOB_ON_TIME, 900);

    // Ending the simulator removes its terminal; the panel must notice while idle and drop the
    // link within 2 s.
    sensor.reset();
    ASSERT_TRUE(waitFor([&] { return ctx.link.LinkOk == 0; }, 2.0)) << statusBox();
    // Clears the box so only the report on the return is compared.
    ui.resetTextBox(ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS, "");
    QStringList arguments = c.restartedWith;
    // Reuses the --pty path that startSensor gave, so the ports/COM7 link is not made again; the
    // new RAM values differ from the first ones.
    arguments << "--pty" << programDir.filePath("sensor-pty") << "--ram"
              << "2,100,100,0";
    sensor = std::make_unique<SimulatedSensor>(arguments);
    ASSERT_TRUE(sensor->started()) << sensor->failure();

    // The panel finds the new terminal by itself; it gets up to 5 s to report.
    ASSERT_TRUE(waitFor([&] { return !statusBox().empty(); }, 5.0));
    EXPECT_EQ(statusBox(), c.report);
    EXPECT_EQ(ctx.link.LinkOk, c.linkOk);
    // When the same sensor is back, the port stays open at its old rate; for another sensor the
    // port is left closed.
    EXPECT_EQ(serial.baudRate(kSimPortNumber), c.linkOk == 1 ? 115200 : 0);
    // The unsent 900 stays, so the check on the returned sensor does not read RAM onto the page.
    EXPECT_EQ(getValue(ctx, PARAP_NUMKNOB_ON_TIME), 900);
    // The new process's log holds only its own requests: firmware id and serial number, with no
    // RAM read.
    EXPECT_EQ(sensor->requests(),
              (std::vector<std::string>{"55 07 00 00 00 00 AA 52", "55 0F 00 00 00 00 AA F3"}));
}

// Same: the default serial number 4711 matches and the link works again. Another: serial number 42
// differs, so the link stays off until the operator connects.
INSTANTIATE_TEST_SUITE_P(
    Sensors, SensorReturns,
    testing::Values(
        ReturnCase{"Same",
                   {},
                   "COM7: The same sensor is back (serial number 4711); the link works again.\n\n",
                   1},
        ReturnCase{"Another",
                   {"--serial", "42", "--name", "Line 2"},
                   "COM7: Another sensor answers: Line 2, Serial number: 42. Connect to work "
                   "with it.\n\n",
                   0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qv::test
