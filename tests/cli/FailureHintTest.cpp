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

// Each row is one call of ReasonOf and the reason it must give: which side of the link failed, the
// platform's open result, whether the host name resolved and whether access to the device was
// denied. The name becomes the case's test name.
struct ReasonCase {
    const char* name;
    LinkSide side;
    int openResult;
    bool hostResolves;
    bool denied;
    FailureReason reason;
};

// Equal results can lead to different reasons: TCP_FAILED_TO_CONNECT gives HostNotFound when the
// host does not resolve and Other when it does, and SERIAL_CANNOT_OPEN gives PermissionDenied only
// with denied set, CannotOpen otherwise. A missing port and an invalid port number both give
// NoSuchDevice.
const ReasonCase kReasons[] = {
    {"TcpRefused", LinkSide::Tcp, TCP_UNABLE_TO_ESTABLISH_CONNECTION, true, false,
     FailureReason::Refused},
    {"TcpUnknownHost", LinkSide::Tcp, TCP_FAILED_TO_CONNECT, false, false,
     FailureReason::HostNotFound},
    {"TcpHostSilent", LinkSide::Tcp, TCP_TIMEOUT, true, false, FailureReason::HostSilent},
    {"TcpOther", LinkSide::Tcp, TCP_FAILED_TO_CONNECT, true, false, FailureReason::Other},
    {"SerialMissing", LinkSide::Serial, SERIAL_NO_PORT_FOUND, true, false,
     FailureReason::NoSuchDevice},
    {"SerialNoNumber", LinkSide::Serial, SERIAL_INVALID_PORT, true, false,
     FailureReason::NoSuchDevice},
    {"SerialDenied", LinkSide::Serial, SERIAL_CANNOT_OPEN, true, true,
     FailureReason::PermissionDenied},
    {"SerialBusy", LinkSide::Serial, SERIAL_CANNOT_OPEN, true, false, FailureReason::CannotOpen},
    {"SerialOther", LinkSide::Serial, SERIAL_UNKNOWN_SYSTEM_ERROR, true, false,
     FailureReason::Other},
};

class ReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonTest, FollowsThePlatformsResult) {
    const ReasonCase& c = GetParam();
    EXPECT_EQ(ReasonOf(c.side, c.openResult, c.hostResolves, c.denied), c.reason);
}

// The lambda names each case after its row, e.g.
// Results/ReasonTest.FollowsThePlatformsResult/SerialBusy, so the names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Results, ReasonTest, ::testing::ValuesIn(kReasons),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// One call of FailureHint per row: the language, the text naming what was tried, the reason, the
// platform's code, and the whole line expected back.
struct HintCase {
    int language;
    const char* where;
    FailureReason reason;
    int code;
    const char* line;
};

// The where text comes in already worded for its language and opens the line unchanged, before the
// colon. Of these rows, only the Other reason puts the code into the line ("code -13"); the others
// end with what to do next.
const HintCase kHints[] = {
    {LANGUAGE_ENGLISH, "127.0.0.1:5000", FailureReason::Refused, -2,
     "127.0.0.1:5000: connection refused. Check the port number, and that the sensor is on and "
     "listens there."},
    {LANGUAGE_GERMAN, "127.0.0.1:5000", FailureReason::Refused, -2,
     "127.0.0.1:5000: Verbindung abgelehnt. Portnummer prüfen, und ob der Sensor eingeschaltet "
     "ist und dort erreichbar."},
    {LANGUAGE_ENGLISH, "/dev/ttyUSB0 at 115200", FailureReason::NoSuchDevice, -6,
     "/dev/ttyUSB0 at 115200: no such device. quorvane-cli ports lists the serial ports "
     "present."},
    {LANGUAGE_GERMAN, "/dev/ttyUSB0 mit 115200 Baud", FailureReason::PermissionDenied, -7,
     "/dev/ttyUSB0 mit 115200 Baud: Zugriff verweigert. Mitglieder der Gruppe dialout dürfen "
     "sie öffnen (siehe oben)."},
    {LANGUAGE_ENGLISH, "sensor:5000", FailureReason::Other, -13,
     "sensor:5000: connection failed, code -13. quorvane-cli ports lists the serial ports "
     "present."},
};

class HintTest : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintTest, SaysWhatWasTriedWhyAndWhatNext) {
    const HintCase& c = GetParam();
    EXPECT_EQ(FailureHint(c.language, c.where, c.reason, c.code), c.line);
}

// With no name generator, gtest numbers these cases 0 to 4 in table order.
INSTANTIATE_TEST_SUITE_P(Lines, HintTest, ::testing::ValuesIn(kHints));

}  // namespace
}  // namespace qv::cli
