// The tool's line after a failed connection: the reason behind the platform's result, and the
// line itself in both languages.

#include <gtest/gtest.h>

#include <string>

#include "cli/FailureHint.h"
#include "core/State.h"
#include "platform/SerialPorts.h"
#include "platform/TcpClient.h"

namespace qv::cli {
namespace {

struct ReasonCase {
    const char* name;
    LinkSide side;
    bool opened;
    int openResult;
    bool hostResolves;
    bool denied;
    FailureReason reason;
};

const ReasonCase kReasons[] = {
    {"TcpRefused", LinkSide::Tcp, false, TCP_UNABLE_TO_ESTABLISH_CONNECTION, true, false,
     FailureReason::Refused},
    {"TcpUnknownHost", LinkSide::Tcp, false, TCP_FAILED_TO_CONNECT, false, false,
     FailureReason::HostNotFound},
    {"TcpHostSilent", LinkSide::Tcp, false, TCP_TIMEOUT, true, false, FailureReason::HostSilent},
    {"TcpOther", LinkSide::Tcp, false, TCP_FAILED_TO_CONNECT, true, false, FailureReason::Other},
    {"TcpSensorSilent", LinkSide::Tcp, true, 0, true, false, FailureReason::SensorSilent},
    {"SerialMissing", LinkSide::Serial, false, SERIAL_NO_PORT_FOUND, true, false,
     FailureReason::NoSuchDevice},
    {"SerialNoNumber", LinkSide::Serial, false, SERIAL_INVALID_PORT, true, false,
     FailureReason::NoSuchDevice},
    {"SerialDenied", LinkSide::Serial, false, SERIAL_CANNOT_OPEN, true, true,
     FailureReason::PermissionDenied},
    {"SerialBusy", LinkSide::Serial, false, SERIAL_CANNOT_OPEN, true, false,
     FailureReason::CannotOpen},
    {"SerialOther", LinkSide::Serial, false, SERIAL_UNKNOWN_SYSTEM_ERROR, true, false,
     FailureReason::Other},
    {"SerialSensorSilent", LinkSide::Serial, true, 0, true, false, FailureReason::SensorSilent},
};

class ReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonTest, FollowsThePlatformsResult) {
    const ReasonCase& c = GetParam();
    EXPECT_EQ(ReasonOf(c.side, c.opened, c.openResult, c.hostResolves, c.denied), c.reason);
}

INSTANTIATE_TEST_SUITE_P(Results, ReasonTest, ::testing::ValuesIn(kReasons),
                         [](const auto& info) { return std::string(info.param.name); });

struct HintCase {
    int language;
    LinkSide side;
    const char* where;
    FailureReason reason;
    int code;
    const char* line;
};

const HintCase kHints[] = {
    {LANGUAGE_ENGLISH, LinkSide::Tcp, "127.0.0.1:5000", FailureReason::Refused, -2,
     "127.0.0.1:5000: connection refused. Check the port number, and that the sensor is on and "
     "listens there."},
    {LANGUAGE_GERMAN, LinkSide::Tcp, "127.0.0.1:5000", FailureReason::Refused, -2,
     "127.0.0.1:5000: Verbindung abgelehnt. Portnummer pruefen, und ob der Sensor eingeschaltet "
     "ist und dort erreichbar."},
    {LANGUAGE_ENGLISH, LinkSide::Serial, "/dev/ttyUSB0 at 115200", FailureReason::NoSuchDevice, -6,
     "/dev/ttyUSB0 at 115200: no such device. quorvane-cli ports lists the serial ports "
     "present."},
    {LANGUAGE_GERMAN, LinkSide::Serial, "/dev/ttyUSB0 mit 115200 Baud",
     FailureReason::PermissionDenied, -7,
     "/dev/ttyUSB0 mit 115200 Baud: Zugriff verweigert. Mitglieder der Gruppe dialout duerfen "
     "sie oeffnen (siehe oben)."},
    {LANGUAGE_ENGLISH, LinkSide::Serial, "COM3 at 9600", FailureReason::SensorSilent, 0,
     "COM3 at 9600: the sensor does not answer. Give its rate with --baud, or find it with "
     "quorvane-cli scan."},
    {LANGUAGE_ENGLISH, LinkSide::Tcp, "sensor:5000", FailureReason::Other, -13,
     "sensor:5000: connection failed, code -13. quorvane-cli ports lists the serial ports "
     "present."},
};

class HintTest : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintTest, SaysWhatWasTriedWhyAndWhatNext) {
    const HintCase& c = GetParam();
    EXPECT_EQ(FailureHint(c.language, c.side, c.where, c.reason, c.code), c.line);
}

INSTANTIATE_TEST_SUITE_P(Lines, HintTest, ::testing::ValuesIn(kHints));

}  // namespace
}  // namespace qv::cli
