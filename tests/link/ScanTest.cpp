// The search for the rate a sensor answers at, on in-memory ports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/Scan.h"
#include "link/SerialLink.h"
#include "protocol/WireContract.h"
#include "support/SystemTest.h"

namespace qv::test {
namespace {

// The port number shows up in the reports as "COM4".
constexpr int kPort = 4;

// The header is taken by value, so the text is appended to a copy.
Bytes withText(Bytes header, const std::string& text) {
    header.insert(header.end(), text.begin(), text.end());
    return header;
}

// The sensor's answers to the two orders of the search, as the simulated sensor sends them.
const Bytes kFirmwareAnswer =
    withText({0x55, 0x07, 0x00, 0x00, 0x0F, 0x00, 0x60, 0xB9}, "QUORVANE V1.0.0");
// The answer to the order that is not ReadFirmwareId, naming the sensor.
const Bytes kNameAnswer = withText({0x55, 0x0F, 0x67, 0x12, 0x06, 0x00, 0x63, 0x0B}, "QV-SIM");

// One scan scenario, with the rate the sensor answers at, whether noise comes back at the other
// rates, the report language, and the expected opens and status box text.
struct ScanCase {
    const char* name;
    long sensorRate;  // 0: no sensor
    bool garbageAtOtherRates;
    int language;
    std::vector<std::string> opens;  // the rates tried, in order
    const char* report;
};

// All eight rates from highest to lowest; the scan tries all of them when the sensor answers only
// at the lowest rate or does not answer at all.
const std::vector<std::string> kAllRates = {"open 921600", "open 460800", "open 230400",
                                            "open 115200", "open 57600",  "open 38400",
                                            "open 19200",  "open 9600"};

// The four cases: a hit at the first rate, a hit at 19200 after noise at six higher rates, a
// German report of a hit at the last rate, and no sensor, which still tries every rate.
const ScanCase kCases[] = {
    {"Found921600",
     921600,
     false,
     LANGUAGE_ENGLISH,
     {"open 921600"},
     "Searching the sensor on COM4 ...\nSensor found at 921600 baud: QUORVANE V1.0.0\nSensor: "
     "QV-SIM\nSerial number: 4711\n\n"},
    {"Found19200AfterGarbage",
     19200,
     true,
     LANGUAGE_ENGLISH,
     {"open 921600", "open 460800", "open 230400", "open 115200", "open 57600", "open 38400",
      "open 19200"},
     "Searching the sensor on COM4 ...\nSensor found at 19200 baud: QUORVANE V1.0.0\nSensor: "
     "QV-SIM\nSerial number: 4711\n\n"},
    {"Found9600German", 9600, false, LANGUAGE_GERMAN, kAllRates,
     "Suche Sensor an COM4 ...\nSensor gefunden mit 9600 Baud: QUORVANE V1.0.0\nSensor: "
     "QV-SIM\nSeriennummer: 4711\n\n"},
    {"NoneAnswers", 0, false, LANGUAGE_ENGLISH, kAllRates,
     "Searching the sensor on COM4 ...\nNo sensor answered.\n\n"},
};

class ScanTest : public SystemTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, TriesTheRatesHighestFirstAndReportsWhereTheSensorAnswered) {
    const ScanCase& c = GetParam();
    ctx.app.language = c.language;
    // The handler captures the case and the fixture by reference, which holds because it runs only
    // during ScanSerialPort. The sensor answers only while the port's current rate equals its own.
    // With sensorRate 0 no rate matches, so nothing ever answers.
    sys.serial.onWrite(kPort, [&](const Bytes& request) {
        const bool atItsRate = sys.serial.baudRate(kPort) == c.sensorRate;
        if (!atItsRate) {
            if (c.garbageAtOtherRates) {
                // Bytes that are no valid answer; the scan must go on to the next rate instead of
                // stopping at them.
                sys.serial.deliverIn(0.001, kPort, {0xFF, 0x00, 0xFE, 0x55, 0x55});
            }
            return;
        }
        sys.serial.deliverIn(0.001, kPort,
                             request.at(1) == ReadFirmwareId ? kFirmwareAnswer : kNameAnswer);
    });
    const double start = sys.clock.now();

    // With an empty device name the report names the port as COM4.
    const std::optional<ScanHit> hit = ScanSerialPort(ctx, kPort, "");

    std::vector<std::string> opens;
    // Picks out the "open <rate>" entries, in the order the rates were tried.
    for (const std::string& call : sys.serial.log(kPort)) {
        if (call.rfind("open ", 0) == 0) {
            opens.push_back(call);
        }
    }
    EXPECT_EQ(opens, c.opens);
    EXPECT_EQ(sys.statusBox(), c.report);
    // The port is closed after the scan, whether or not a sensor answered.
    EXPECT_FALSE(sys.serial.isOpen(kPort));
    // Every rate tried without an answer costs a fitted wait, not the 3.0 s of an exchange.
    EXPECT_LT(sys.clock.now() - start, 2.0);
    // ASSERT stops here when the presence of a hit is wrong, so the field checks below run only on
    // the expected outcome.
    ASSERT_EQ(hit.has_value(), c.sensorRate != 0);
    if (hit) {
        EXPECT_EQ(hit->rate, c.sensorRate);
        // baudIndex must map back through BaudRateForIndex to the same rate.
        EXPECT_EQ(BaudRateForIndex(hit->baudIndex), c.sensorRate);
        EXPECT_EQ(hit->firmwareId, "QUORVANE V1.0.0");
        EXPECT_EQ(hit->sensorName, "QV-SIM");
        EXPECT_EQ(hit->serialNumber, 4711);
    }
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Rates, ScanTest, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A port the user may not open says what mends it, as a connection attempt does.
TEST_F(SystemTest, AScanOfAPortTheUserMayNotOpenGivesTheDialoutHint) {
    ctx.app.language = LANGUAGE_ENGLISH;
    // Both settings are needed for the hint: SerialLinkTest shows that SERIAL_CANNOT_OPEN without
    // the denial reports only "Cannot open port".
    sys.serial.setOpenResult(kPort, SERIAL_CANNOT_OPEN);
    sys.serial.setOpenDenied(kPort, true);
    EXPECT_FALSE(ScanSerialPort(ctx, kPort, "").has_value());
    EXPECT_EQ(sys.statusBox(),
              "Searching the sensor on COM4 ...\nCannot open port\nAccess denied: the user must be "
              "in the group \"dialout\" (sudo usermod -a -G dialout $USER, then log in "
              "again).\n\n");
}

// A port named by its device is reported by that name, in both languages.
TEST_F(SystemTest, AScanOfADeviceNamesTheDevice) {
    sys.serial.setOpenResult(kPort, SERIAL_NO_PORT_FOUND);
    ctx.app.language = LANGUAGE_ENGLISH;
    // Both scans append to one status box. The English report must begin it, and the German one
    // must follow after a newline, each naming /dev/ttyUSB0 instead of COM4.
    EXPECT_FALSE(ScanSerialPort(ctx, kPort, "/dev/ttyUSB0").has_value());
    ctx.app.language = LANGUAGE_GERMAN;
    EXPECT_FALSE(ScanSerialPort(ctx, kPort, "/dev/ttyUSB0").has_value());
    const std::string status = sys.statusBox();
    EXPECT_EQ(status.rfind("Searching the sensor on /dev/ttyUSB0 ...\n", 0), 0u) << status;
    EXPECT_NE(status.find("\nSuche Sensor an /dev/ttyUSB0 ...\n"), std::string::npos) << status;
}

TEST_F(SystemTest, AScanOfAPortThatDoesNotOpenSaysSoAndTriesNoFurther) {
    ctx.app.language = LANGUAGE_ENGLISH;
    // The port fails to open, so the report ends with the open error right after the heading, with
    // no rate result.
    sys.serial.setOpenResult(kPort, SERIAL_NO_PORT_FOUND);
    EXPECT_FALSE(ScanSerialPort(ctx, kPort, "").has_value());
    EXPECT_EQ(sys.statusBox(), "Searching the sensor on COM4 ...\nNo serial port found\n\n");
}

struct WaitCase {
    long rate;
    double seconds;
};

// Worked numbers: at 9600 the wait is 0.05 + 2710/9600 ≈ 0.332 s; at 921600 it is 0.05 + 0.0029 ≈
// 0.053 s.
TEST(ScanWait, FitsTheRate) {
    // 0.05 s to turn round, and 271 bytes of 10 bits on the wire.
    const WaitCase cases[] = {{9600, 0.05 + 2710.0 / 9600},
                              {115200, 0.05 + 2710.0 / 115200},
                              {921600, 0.05 + 2710.0 / 921600}};
    for (const WaitCase& c : cases) {
        // The 1e-9 tolerance covers floating-point rounding only, so the formula must match
        // exactly.
        EXPECT_NEAR(ScanWaitSeconds(c.rate), c.seconds, 1e-9) << c.rate;
    }
}

}  // namespace
}  // namespace qv::test
