// The same sensor found again after its serial port went away and came back, on in-memory
// ports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/Reconnect.h"
#include "link/SerialLink.h"
#include "protocol/WireContract.h"
#include "support/LinkReportTexts.h"
#include "support/SystemTest.h"

namespace qv::test {
namespace {

// The port number shows up in every report as "COM4".
constexpr int kPort = 4;

// The header is taken by value, so the text bytes are appended to a copy and the caller's header
// stays as it was.
Bytes withText(Bytes header, const std::string& text) {
    header.insert(header.end(), text.begin(), text.end());
    return header;
}

// The answer the simulated sensor gives to ReadFirmwareId, carrying the text "QUORVANE V1.0.0".
const Bytes kFirmwareAnswer =
    withText({0x55, 0x07, 0x00, 0x00, 0x0F, 0x00, 0x60, 0xB9}, "QUORVANE V1.0.0");
// "QV-SIM", serial number 4711.
const Bytes kKnownAnswer = withText({0x55, 0x0F, 0x67, 0x12, 0x06, 0x00, 0x63, 0x0B}, "QV-SIM");
// "QV-SIM", serial number 42.
const Bytes kOtherAnswer = withText({0x55, 0x0F, 0x2A, 0x00, 0x06, 0x00, 0x63, 0x31}, "QV-SIM");

// Every test starts from an open RS-232 link on COM4 and a sensor already marked as known, which
// is the state a lost port is watched from.
class Reconnect : public SystemTest {
  protected:
    // The sensor's name, serial number and sensorKnown are set after InitRS232 and before
    // makeLinkWork, so the link that each test starts from carries them.
    void SetUp() override {
        ctx.app.language = LANGUAGE_ENGLISH;
        ctx.linkSettings.protocol = LINK_RS232;
        ctx.linkSettings.comPort = kPort;
        opened = InitRS232(ctx, ctx.linkSettings);
        // A fatal failure in SetUp skips the test body, so no test runs on a port that did not
        // open.
        ASSERT_EQ(opened.code, 0);
        // As after a handshake with the sensor "QV-SIM", serial number 4711.
        ctx.link.SensorName = "QV-SIM";
        ctx.link.SerialNumber = 4711;
        ctx.link.sensorKnown = true;
        makeLinkWork(ctx, op);
    }

    // The sensor behind the port answers the handshake's two orders with `nameAnswer`.
    void sensorAnswers(const Bytes& nameAnswer) {
        // Each write is answered 0.001 s later. The order byte at index 1 picks the firmware
        // answer for ReadFirmwareId and `nameAnswer` for any other order. `nameAnswer` is captured
        // by value because the handler outlives this call.
        sys.serial.onWrite(kPort, [this, nameAnswer](const Bytes& request) {
            sys.serial.deliverIn(0.001, kPort,
                                 request.at(1) == ReadFirmwareId ? kFirmwareAnswer : nameAnswer);
        });
    }

    // Keeps only the log entries that begin with "write " (rfind at position 0 is a prefix test),
    // so only the orders sent show up, not opens or flushes.
    std::vector<std::string> writes() const {
        std::vector<std::string> w;
        for (const std::string& call : sys.serial.log(kPort)) {
            if (call.rfind("write ", 0) == 0) {
                w.push_back(call);
            }
        }
        return w;
    }

    // The device is lost first and the status box and log are cleared afterwards, so the loss's
    // own report and records do not mix with what the return brings.
    void loseAndClear() {
        sys.serial.loseDevice(kPort);
        op.resetStatusBox("");
        sys.serial.clearRecords(kPort);
    }
};

TEST_F(Reconnect, TheSameSensorBringsTheLinkBackWithoutReadingTheParameters) {
    loseAndClear();
    ASSERT_TRUE(sys.serial.watching(kPort));
    EXPECT_EQ(ctx.link.LinkOk, 0);
    sensorAnswers(kKnownAnswer);

    // The return starts the handshake: two orders and no parameter read, because the serial number
    // matches.
    sys.serial.deviceReturns(kPort);

    EXPECT_EQ(sys.statusBox(),
              "COM4: The same sensor is back (serial number 4711); the link works again.\n\n");
    EXPECT_EQ(ctx.link.LinkOk, 1);
    EXPECT_TRUE(sys.serial.isOpen(kPort));
    EXPECT_TRUE(op.linkActionsUsable());
    // ReadFirmwareId and ReadSerialNumber, no ReadRam.
    EXPECT_EQ(writes(), (std::vector<std::string>{"write 55 07 00 00 00 00 AA 52",
                                                  "write 55 0F 00 00 00 00 AA F3"}));
    // Gone again, it is watched again.
    sys.serial.loseDevice(kPort);
    EXPECT_TRUE(sys.serial.watching(kPort));
}

// A sensor with another serial number is reported in each language while the link stays down, the
// port stays closed, the watch ends and the known serial number stays at 4711.
TEST_F(Reconnect, AnotherSensorIsNamedAndNotTaken) {
    const struct {
        int language;
        const char* expected;
    } cases[] = {
        {LANGUAGE_ENGLISH,
         "COM4: Another sensor answers: QV-SIM, Serial number: 42. Connect to work with it.\n\n"},
        {LANGUAGE_GERMAN,
         "COM4: Ein anderer Sensor antwortet: QV-SIM, Seriennummer: 42. Verbinden, um mit ihm zu "
         "arbeiten.\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ctx.app.language = c.language;
        // The port is opened again and the link made to work on every pass, since the pass before
        // left the port closed and unwatched.
        opened = InitRS232(ctx, ctx.linkSettings);
        makeLinkWork(ctx, op);
        loseAndClear();
        sensorAnswers(kOtherAnswer);

        sys.serial.deviceReturns(kPort);

        EXPECT_EQ(sys.statusBox(), c.expected);
        EXPECT_EQ(ctx.link.LinkOk, 0);
        EXPECT_FALSE(sys.serial.isOpen(kPort));
        EXPECT_FALSE(sys.serial.watching(kPort));
        EXPECT_EQ(ctx.link.SerialNumber, 4711);
    }
}

// Each condition stops the watch on its own: first the setting is off, then the setting is on but
// no sensor is known on a freshly opened port.
TEST_F(Reconnect, NothingIsWatchedWhenTheSettingIsOffOrNoSensorWasKnown) {
    ctx.app.reconnectSameSensor = false;
    sys.serial.loseDevice(kPort);
    EXPECT_FALSE(sys.serial.watching(kPort));

    ctx.app.reconnectSameSensor = true;
    ctx.link.sensorKnown = false;
    opened = InitRS232(ctx, ctx.linkSettings);
    sys.serial.loseDevice(kPort);
    EXPECT_FALSE(sys.serial.watching(kPort));
}

// Closing the link ends the watch and sets watchedComPort back to 0.
TEST_F(Reconnect, ConnectingOrGoingOfflineEndsTheWatch) {
    loseAndClear();
    ASSERT_TRUE(sys.serial.watching(kPort));
    CloseSerialLink(ctx);
    EXPECT_FALSE(sys.serial.watching(kPort));
    EXPECT_EQ(ctx.link.watchedComPort, 0);
}

TEST_F(Reconnect, APortBackDuringAnOperationIsCheckedAtTheNextLook) {
    loseAndClear();
    ctx.app.operationRunning = true;
    // While an operation runs, a return leaves the port watched and sends nothing; no answer
    // handler is set yet, and the empty write list shows none was needed.
    sys.serial.deviceReturns(kPort);
    EXPECT_TRUE(sys.serial.watching(kPort));
    EXPECT_TRUE(writes().empty());
    ctx.app.operationRunning = false;
    sensorAnswers(kKnownAnswer);
    // Once the operation has ended, the next return is checked and brings the link back.
    sys.serial.deviceReturns(kPort);
    EXPECT_EQ(ctx.link.LinkOk, 1);
}

}  // namespace
}  // namespace qv::test
