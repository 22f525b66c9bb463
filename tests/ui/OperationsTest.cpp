/*
 * Checks three operations of the main window through the UiTest fixture: which controls are dimmed
 * during, after and without a link; the baud-rate change; and the binding of panel-file callbacks.
 * Tests act through click and the fixture's helpers, then compare what the fake sensor recorded
 * against literal request strings and the status box against exact text. The BaudRateChange
 * fixture connects over serial before each test and notes how many requests were already sent.
 * newRequests therefore returns only the requests the test itself caused, so the reconnection
 * sequence after the order can be matched exactly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "link/BaudRateChange.h"
#include "link/Connection.h"
#include "protocol/WireContract.h"
#include "support/LinkReports.h"
#include "ui/UiFixture.h"

namespace qv::test {
namespace {

// A connected serial link is the starting point, so every control begins usable and each of the
// three situations is reached from a known state.
TEST_F(UiTest, ButtonsInTheThreeSituations) {
    chooseSerial();
    click(CONNP_BUTTON_TRY_TO_CONNECT);  // all usable now
    // dimmed is a lambda rather than a stored bool, so each loop reads the control's state at the
    // moment it checks.
    struct Row {
        std::function<bool()> dimmed;
        const char* name;
        bool on, off, offline;
    };
    // Columns give the expected dimmed state while running, after finishing and offline. While
    // running every control but Accept is dimmed. Finishing leaves only "change baud" and "hw
    // info" dimmed. Going offline dims RAM, EEPROM, FILE, disconnect, change baud and hw info, but
    // leaves SEND, GET, connect and the baud ring usable.
    const Row rows[] = {
        {[&] { return dimmed(MAINP_BUTTON_RAM); }, "RAM", true, false, true},
        {[&] { return dimmed(MAINP_BUTTON_EEPROM); }, "EEPROM", true, false, true},
        {[&] { return dimmed(MAINP_BUTTON_FILE); }, "FILE", true, false, true},
        {[&] { return dimmed(MAINP_BUTTON_SEND); }, "SEND", true, false, false},
        {[&] { return dimmed(MAINP_BUTTON_GET); }, "GET", true, false, false},
        {[&] { return dimmed(CONNP_BUTTON_TRY_TO_CONNECT); }, "connect", true, false, false},
        {[&] { return dimmed(CONNP_BUTTON_DISCONNECT); }, "disconnect", true, false, true},
        {[&] { return dimmed(CONNP_EDIT_BAUDRATE); }, "baud ring", true, false, false},
        {[&] { return dimmed(CONNP_BUTTON_CHANGE_BAUDRATE); }, "change baud", true, true, true},
        {[&] { return dimmed(CONNP_BUTTON_GEN_HW_INFO_FILE); }, "hw info", true, true, true},
        {[&] { return dimmed(CONNP_BUTTON_ACCEPT); }, "accept", false, false, false},
    };
    SetButtonsDimmed(ctx, 1);
    for (const Row& r : rows) {
        // The streamed text names the situation and the control, so a failure shows which row
        // broke.
        EXPECT_EQ(r.dimmed(), r.on) << "running: " << r.name;
    }
    SetButtonsDimmed(ctx, 0);
    for (const Row& r : rows) {
        EXPECT_EQ(r.dimmed(), r.off) << "finished: " << r.name;
    }
    Disconnect(ctx);
    for (const Row& r : rows) {
        EXPECT_EQ(r.dimmed(), r.offline) << "offline: " << r.name;
    }
    // Accept keeps its state through all three: dimmed stays dimmed too.
    setDimmed(ctx, CONNP_BUTTON_ACCEPT, true);
    // Accept is dimmed before these two calls, and after both it must still be dimmed, so neither
    // call writes Accept's state.
    SetButtonsDimmed(ctx, 0);
    Disconnect(ctx);
    EXPECT_TRUE(dimmed(CONNP_BUTTON_ACCEPT));
}

// SetButtonsDimmed must process pending events, so a callback scheduled with zero delay has
// already run when the call returns.
TEST_F(UiTest, SetButtonsDimmedLetsEventsRun) {
    bool ran = false;
    panel.events.scheduleIn(0, [&] { ran = true; });
    SetButtonsDimmed(ctx, 1);
    EXPECT_TRUE(ran);
}

// Fixture for the baud-rate change: a working serial link, an empty status box and baud index 7
// chosen on the ring, with the request count noted so later checks see only the change's traffic.
class BaudRateChange : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        chooseSerial();
        click(CONNP_BUTTON_TRY_TO_CONNECT);
        // ASSERT, not EXPECT, because every test below starts from a working link and would only
        // produce misleading failures without one.
        ASSERT_EQ(ctx.link.LinkOk, 1);
        // Clearing the status box lets the tests compare its whole text instead of a suffix.
        panel.ui.resetTextBox(ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS, "");
        panel.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_BAUDRATE, 7);
        // newRequests slices from this index onward, so it must be taken after the connection
        // requests and before the test clicks anything.
        requestsBefore = sensor.requests().size();
    }
    std::vector<std::string> newRequests() const {
        // The vector size is unsigned and the iterator offset is signed, hence the cast before
        // adding it to begin().
        return {sensor.requests().begin() + static_cast<long>(requestsBefore),
                sensor.requests().end()};
    }
    std::size_t requestsBefore = 0;
};

// Covers the successful path: the order goes out at the old rate, the port is reopened at the new
// one, and the usual connection requests follow.
TEST_F(BaudRateChange, OrdersTheRateReopensAndConnectsAgain) {
    long rateWhenOrdered = 0;
    // The hook runs when the fake sensor receives a request, so it captures the port rate at the
    // exact moment the SetBaudrate order arrives.
    sensor.onRequest = [&](const Bytes& request) {
        if (request[kHeaderOrderOffset] == SetBaudrate) {
            rateWhenOrdered = panel.serial.baudRate(kSensorPort);
        }
    };
    click(CONNP_BUTTON_CHANGE_BAUDRATE);
    // 115200 here shows that the port is switched only after the order was sent, not before.
    EXPECT_EQ(rateWhenOrdered, 115200);
    EXPECT_EQ(newRequests(),
              (std::vector<std::string>{"55 BE 07 00 00 00 AA 92", kReadFirmwareIdRequest,
                                        kReadSerialNumberRequest, kReadRamRequest}));
    EXPECT_EQ(panel.statusBox(),
              "Try to change baudrate!\nSuccess!\nTry to connect!\nQUORVANE V1.0\nSensor: "
              "QV-1\nSerial number: 4711\n\nATTENTION!!!   Confirm new baudrate with EEPROM and "
              "SEND!\n\n");
    // After the change the port runs at 921600, the rate that index 7 yields here, and the
    // link-dependent controls are usable again.
    EXPECT_EQ(panel.serial.baudRate(kSensorPort), 921600);
    EXPECT_EQ(linkDependentUsable(), (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(dimmed(MAINP_BUTTON_SEND));
}

// German is set before the click, so every status line is German; index 4 produces a different
// order request than index 7.
TEST_F(BaudRateChange, GermanTexts) {
    ctx.app.language = LANGUAGE_GERMAN;
    panel.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_BAUDRATE, 4);
    click(CONNP_BUTTON_CHANGE_BAUDRATE);
    EXPECT_EQ(newRequests().front(), "55 BE 04 00 00 00 AA DC");
    EXPECT_EQ(panel.statusBox(),
              "Baudrate aendern!\nErledigt!\nVerbindungsaufbau!\nQUORVANE V1.0\nSensor: "
              "QV-1\nSeriennummer: 4711\n\nACHTUNG!!!   Neue Baudrate mit EEPROM und SENDEN "
              "bestaetigen!\n\n");
}

// silentOrders makes the fake sensor ignore SetBaudrate, so the change waits for the timeout, and
// no reconnection requests follow the order.
TEST_F(BaudRateChange, UnansweredOrderKeepsTheOldRate) {
    sensor.silentOrders.insert(SetBaudrate);
    click(CONNP_BUTTON_CHANGE_BAUDRATE);
    EXPECT_EQ(newRequests(), std::vector<std::string>{"55 BE 07 00 00 00 AA 92"});
    EXPECT_EQ(panel.statusBox(),
              std::string("Try to change baudrate!\n") + kTimeoutReport.english + "\n\n" +
                  "COM3 at 921600: no answer to order 190 (SetBaudrate) within 3 s. Is the sensor "
                  "on this port and at this rate?\n\n");
    // Without an answer nothing changes: the port stays open at 115200, and the ring and
    // linkSettings both keep index 7.
    EXPECT_EQ(panel.serial.baudRate(kSensorPort), 115200);
    EXPECT_TRUE(panel.serial.isOpen(kSensorPort));
    EXPECT_EQ(getValue(ctx, CONNP_EDIT_BAUDRATE), 7);
    EXPECT_EQ(ctx.linkSettings.baudIndex, 7);
    EXPECT_TRUE(popups(ScriptedPopups::Kind::TwoButton).empty());
    // The action buttons are usable again whatever the outcome.
    EXPECT_FALSE(dimmed(MAINP_BUTTON_SEND));
    EXPECT_FALSE(dimmed(CONNP_BUTTON_TRY_TO_CONNECT));
}

// The reminder to store the rate belongs to a sensor that answered at it: a reconnection that
// fails after the order was taken ends with its own report and no reminder.
TEST_F(BaudRateChange, NoReminderWhenTheSensorIsNotTakenBackAtTheNewRate) {
    // Once the order arrives, the sensor's firmware id becomes one the reconnection refuses, so
    // the sequence stops after the firmware-id request.
    sensor.onRequest = [&](const Bytes& request) {
        if (request[kHeaderOrderOffset] == SetBaudrate) {
            sensor.firmwareData = FakeSensor::toBytes("QUORVANE V2.0.0");
        }
    };
    click(CONNP_BUTTON_CHANGE_BAUDRATE);
    EXPECT_EQ(newRequests(),
              (std::vector<std::string>{"55 BE 07 00 00 00 AA 92", kReadFirmwareIdRequest}));
    const std::string status = panel.statusBox();
    // rfind with a start position of 0 only matches at the very beginning, so this checks that the
    // status text starts with these lines.
    EXPECT_EQ(status.rfind("Try to change baudrate!\nSuccess!\nTry to connect!\n", 0), 0u)
        << status;
    EXPECT_EQ(status.find("Confirm new baudrate"), std::string::npos) << status;
    // The refused firmware is the question whether to close or to work offline.
    EXPECT_EQ(popups(ScriptedPopups::Kind::TwoButton).size(), 1u);
}

// Every callback the panel file names is bound, and every bound name is in the panel file, so
// a misspelt name cannot fail in silence.
TEST_F(PanelTest, EveryCallbackOfThePanelFileIsBoundAndNoOther) {
    // named collects every callback name that appears on any panel or control in the loaded panel
    // file; empty names mean no callback.
    std::set<std::string> named;
    for (int handle : ctx.ui.panelHandles()) {
        const PanelState* p = ctx.ui.panel(handle);
        if (!p->callbackName.empty()) {
            named.insert(p->callbackName);
        }
        for (const auto& [id, control] : p->controls) {
            if (!control.callbackName.empty()) {
                named.insert(control.callbackName);
            }
        }
    }
    // insert().second is false when a name is already in the set, so a name bound twice, even
    // across the two tables, is reported.
    std::set<std::string> bound;
    for (const auto& b : ControlCallbacks()) {
        EXPECT_TRUE(bound.insert(b.name).second) << "bound twice: " << b.name;
    }
    for (const auto& b : PanelCallbacks()) {
        EXPECT_TRUE(bound.insert(b.name).second) << "bound twice: " << b.name;
    }
    // Equal sets prove both directions at once: nothing named is left unbound and nothing bound is
    // missing from the file.
    EXPECT_EQ(named, bound);
    // The fixed count of 32 makes any added or removed callback fail here until the number is
    // updated.
    EXPECT_EQ(named.size(), 32u);
}

}  // namespace
}  // namespace qv::test
