// The line after a failed exchange or open: what was tried, what was wrong and what to do next,
// in both languages.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/BilingualText.h"
#include "protocol/FailureLine.h"
#include "protocol/WireContract.h"

namespace qv {
namespace {

// Every case starts from this helper, and its 3-second wait is why most expected lines say "3 s".
// The serial flag picks the question in a time-out line: port and rate for serial, address for
// TCP.
ExchangeFailure failure(ExchangeEnd end, int order, bool serial) {
    ExchangeFailure f;
    f.end = end;
    f.order = order;
    f.waitSeconds = 3.0;
    f.serial = serial;
    return f;
}

// One expected line. `where` is the place text as SerialPlace or TcpPlace would build it, and
// `line` is the exact text ExchangeFailureLine must return for that language.
struct LineCase {
    const char* name;
    int language;
    const char* where;
    ExchangeFailure failure;
    const char* line;
};

// A serial ReadRam whose reply was cut short. The end decides which bytes are meant: TimedOut with
// 7 of 8 reads as header bytes, and DataTimedOut with 0 of 8 reads as data bytes.
ExchangeFailure cut(ExchangeEnd end, int expected, int got) {
    ExchangeFailure f = failure(end, ReadRam, true);
    f.expectedBytes = expected;
    f.receivedBytes = got;
    return f;
}

// A refused header on a TCP ReadFirmwareId. Damaged passes 0 for both numbers, and its line names
// neither. Valid with answered 2 yields "an answer to order 2 ... instead of one to order 7", and
// TooLong with 2041 yields "announces 2041 data bytes".
ExchangeFailure badHeader(HeaderVerdict verdict, int answered, int length) {
    ExchangeFailure f = failure(ExchangeEnd::HeaderInvalid, ReadFirmwareId, false);
    f.header = verdict;
    f.answeredOrder = answered;
    f.announcedLength = length;
    return f;
}

// The line prints both CRCs as two-digit hex, the announced one first and the computed one second:
// 0x6E, then 0x0B.
ExchangeFailure badData() {
    ExchangeFailure f = failure(ExchangeEnd::DataInvalid, ReadRam, false);
    f.sentCrc = 0x6E;
    f.dataCrc = 0x0B;
    return f;
}

// Line errors change a time-out's line. It blames framing or parity errors instead of a missing
// answer, but it keeps the port-and-rate question and adds the trace hint.
ExchangeFailure lineErrors() {
    ExchangeFailure f = failure(ExchangeEnd::TimedOut, ReadSerialNumber, true);
    f.lineErrors = true;
    return f;
}

// The German line shows the 0.5 s wait as "0,5 s", with a decimal comma.
ExchangeFailure shortWait() {
    ExchangeFailure f = failure(ExchangeEnd::TimedOut, SetBaudrate, true);
    f.waitSeconds = 0.5;
    return f;
}

// Each name becomes the test's name, so it must be unique and hold only letters and digits. The
// cases cover each ending in at least one language, on both serial and TCP places.
const LineCase kLines[] = {
    {"SilentSerial", LANGUAGE_ENGLISH, "/dev/ttyUSB0 at 9600",
     failure(ExchangeEnd::TimedOut, ReadFirmwareId, true),
     "/dev/ttyUSB0 at 9600: no answer to order 7 (ReadFirmwareId) within 3 s. Is the sensor on "
     "this port and at this rate?"},
    {"SilentSerialGerman", LANGUAGE_GERMAN, "/dev/ttyUSB0 mit 9600 Baud",
     failure(ExchangeEnd::TimedOut, ReadFirmwareId, true),
     "/dev/ttyUSB0 mit 9600 Baud: keine Antwort auf Auftrag 7 (ReadFirmwareId) innerhalb von "
     "3 s. Ist der Sensor an dieser Schnittstelle und auf diese Baudrate eingestellt?"},
    {"SilentTcp", LANGUAGE_ENGLISH, "127.0.0.1:5009",
     failure(ExchangeEnd::TimedOut, ReadRam, false),
     "127.0.0.1:5009: no answer to order 2 (ReadRam) within 3 s. Is the sensor on and at this "
     "address?"},
    {"ShortWaitGerman", LANGUAGE_GERMAN, "COM3 mit 115200 Baud", shortWait(),
     "COM3 mit 115200 Baud: keine Antwort auf Auftrag 190 (SetBaudrate) innerhalb von 0,5 s. Ist "
     "der Sensor an dieser Schnittstelle und auf diese Baudrate eingestellt?"},
    {"HeaderCut", LANGUAGE_ENGLISH, "COM3 at 115200", cut(ExchangeEnd::TimedOut, 8, 7),
     "COM3 at 115200: the answer to order 2 (ReadRam) broke off after 7 of 8 header bytes "
     "(waited 3 s). The traffic window (Ctrl+T) or --trace FILE shows the bytes."},
    {"DataCutGerman", LANGUAGE_GERMAN, "COM3 mit 115200 Baud", cut(ExchangeEnd::DataTimedOut, 8, 0),
     "COM3 mit 115200 Baud: die Antwort auf Auftrag 2 (ReadRam) brach nach 0 von 8 Datenbytes ab "
     "(gewartet: 3 s). Das Verkehrsfenster (Strg+T) oder --trace DATEI zeigt die Bytes."},
    {"LineErrors", LANGUAGE_ENGLISH, "COM3 at 115200", lineErrors(),
     "COM3 at 115200: the port saw framing or parity errors in the answer to order 15 "
     "(ReadSerialNumber). Is the sensor on this port and at this rate? The traffic window "
     "(Ctrl+T) or --trace FILE shows the bytes."},
    {"HeaderDamaged", LANGUAGE_ENGLISH, "sensor:5000", badHeader(HeaderVerdict::Damaged, 0, 0),
     "sensor:5000: the header of the answer to order 7 (ReadFirmwareId) is damaged (start byte or "
     "CRC wrong). The traffic window (Ctrl+T) or --trace FILE shows the bytes."},
    {"HeaderDamagedGerman", LANGUAGE_GERMAN, "sensor:5000", badHeader(HeaderVerdict::Damaged, 0, 0),
     "sensor:5000: der Header der Antwort auf Auftrag 7 (ReadFirmwareId) ist beschädigt (Startbyte "
     "oder CRC falsch). Das Verkehrsfenster (Strg+T) oder --trace DATEI zeigt die Bytes."},
    {"HeaderTooLong", LANGUAGE_ENGLISH, "sensor:5000", badHeader(HeaderVerdict::TooLong, 7, 2041),
     "sensor:5000: the answer to order 7 (ReadFirmwareId) announces 2041 data bytes, more than a "
     "frame holds. The traffic window (Ctrl+T) or --trace FILE shows the bytes."},
    {"AnotherOrder", LANGUAGE_ENGLISH, "sensor:5000", badHeader(HeaderVerdict::Valid, 2, 8),
     "sensor:5000: an answer to order 2 (ReadRam) came instead of one to order 7 "
     "(ReadFirmwareId). The traffic window (Ctrl+T) or --trace FILE shows the bytes."},
    {"UnknownOrder", LANGUAGE_ENGLISH, "sensor:5000",
     failure(ExchangeEnd::ErrorReplyUnknownOrder, StoreEeprom, false),
     "sensor:5000: the sensor does not know order 3 (StoreEeprom) (error reply 1). The traffic "
     "window (Ctrl+T) or --trace FILE shows the bytes."},
    {"GarbledGerman", LANGUAGE_GERMAN, "sensor:5000",
     failure(ExchangeEnd::ErrorReplyCommunication, WriteRam, false),
     "sensor:5000: der Sensor hat Auftrag 1 (WriteRam) verstümmelt empfangen (Fehlerantwort 2). "
     "Das Verkehrsfenster (Strg+T) oder --trace DATEI zeigt die Bytes."},
    {"DataCrc", LANGUAGE_ENGLISH, "sensor:5000", badData(),
     "sensor:5000: the data of the answer to order 2 (ReadRam) fail their check (CRC 0x6E "
     "announced, 0x0B computed). The traffic window (Ctrl+T) or --trace FILE shows the bytes."},
    {"DataCrcGerman", LANGUAGE_GERMAN, "sensor:5000", badData(),
     "sensor:5000: die Daten der Antwort auf Auftrag 2 (ReadRam) bestehen die Prüfung nicht (CRC "
     "0x6E angekündigt, 0x0B berechnet). Das Verkehrsfenster (Strg+T) oder --trace DATEI zeigt "
     "die Bytes."},
    // The port's own line says it all.
    {"PortGone", LANGUAGE_ENGLISH, "COM3 at 115200", failure(ExchangeEnd::PortGone, ReadRam, true),
     ""},
};

// Lets gtest show a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class ExchangeLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ExchangeLineTest, SaysWhatWasTriedWhatWasWrongAndWhatNext) {
    const LineCase& c = GetParam();
    // The whole line is compared, so a changed word, punctuation mark or number anywhere fails the
    // case.
    EXPECT_EQ(ExchangeFailureLine(c.language, c.where, c.failure), c.line);
}

// The lambda makes each case's name the test name, e.g.
// Lines/ExchangeLineTest.SaysWhatWasTriedWhatWasWrongAndWhatNext/SilentSerial.
INSTANTIATE_TEST_SUITE_P(Lines, ExchangeLineTest, ::testing::ValuesIn(kLines),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(FailureLineTest, NamesThePlace) {
    EXPECT_EQ(TcpPlace("127.0.0.1", 5009), "127.0.0.1:5009");
    // An IPv6 address gets brackets so that its own colons stay apart from the port's.
    EXPECT_EQ(TcpPlace("::1", 5009), "[::1]:5009");
    EXPECT_EQ(SerialPlace(LANGUAGE_ENGLISH, "/dev/pts/4", 9600), "/dev/pts/4 at 9600");
    EXPECT_EQ(SerialPlace(LANGUAGE_GERMAN, "COM3", 115200), "COM3 mit 115200 Baud");
}

// A connection the sensor closed has its own line, not one built from an ExchangeFailure, and in
// both languages it ends with the step to take.
TEST(FailureLineTest, ConnectionEnded) {
    EXPECT_EQ(ConnectionEndedLine(LANGUAGE_ENGLISH, "127.0.0.1:5009"),
              "127.0.0.1:5009: the sensor ended the connection. Is it still on? Connect again.");
    EXPECT_EQ(ConnectionEndedLine(LANGUAGE_GERMAN, "127.0.0.1:5009"),
              "127.0.0.1:5009: der Sensor hat die Verbindung beendet. Ist er noch eingeschaltet? "
              "Verbindungsaufbau wiederholen.");
}

}  // namespace
}  // namespace qv
