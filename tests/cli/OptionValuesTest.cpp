/*
 * Tests each value parser on its own: the parsers for a TCP address, a serial port, a rate, a
 * memory, a 16-bit parameter and a language each return a Parsed value that holds either the value
 * or the reason it was refused. shown folds both outcomes into one string, so each case is a
 * single text compare and a wrong outcome shows the reason in the failure. The last test checks
 * SerialPortName, which names a port by its device path or its number.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/OptionValues.h"
#include "core/SerialPortName.h"

namespace qv::cli {
namespace {

// "host:port", "COM n", "device", a number, or the reason; one text for every value parser.
template <typename T, typename Show>
std::string shown(const Parsed<T>& parsed, Show show) {
    // With a value, show formats it; without one, the reason follows "refused: ", so a case that
    // expects a value but gets a refusal prints the parser's own message.
    return parsed.value ? show(*parsed.value) : "refused: " + parsed.reason;
}

// text is the input given to the parser; expected is what shown must make of the result.
struct TextCase {
    const char* text;
    const char* expected;
};

// Ports are decimal from 1 to 65535, and 5000 is taken when none is given; an IPv6 address must be
// in brackets, which the host loses. Hex ports, a colon without a port and an empty host are
// refused, each with its own reason.
TEST(CliOptionValues, TcpAddress) {
    const TextCase cases[] = {
        {"sensor-7.local:5017", "sensor-7.local:5017"},
        {"192.168.0.17", "192.168.0.17:5000"},
        {"[::1]:65535", "::1:65535"},
        {"[fe80::1]", "fe80::1:5000"},
        {"h:0", "refused: --tcp: the port must be a number from 1 to 65535, not \"0\""},
        {"h:65536", "refused: --tcp: the port must be a number from 1 to 65535, not \"65536\""},
        {"h:0x50", "refused: --tcp: the port must be a number from 1 to 65535, not \"0x50\""},
        {"h:", "refused: --tcp: the port after ':' is missing"},
        {"[::1]:", "refused: --tcp: the port after ':' is missing"},
        {"[::1", "refused: --tcp: no closing ] in \"[::1\""},
        {"[::1]5000", "refused: --tcp: expected HOST[:PORT], not \"[::1]5000\""},
        {"::1", "refused: --tcp: write an IPv6 address in brackets, e.g. [::1]:5000"},
        {":5000", "refused: --tcp: the host is missing"},
        {"", "refused: --tcp: the host is missing"},
    };
    // The lambda joins host and port with a colon, so an IPv6 host prints without brackets:
    // "[fe80::1]" gives "fe80::1:5000".
    for (const TextCase& c : cases) {
        EXPECT_EQ(shown(ParseTcpAddress(c.text),
                        [](const TcpAddress& a) { return a.host + ":" + std::to_string(a.port); }),
                  c.expected)
            << c.text;
    }
    // A host of 256 characters is refused; the message puts the limit at 255.
    EXPECT_EQ(ParseTcpAddress(std::string(256, 'h')).reason,
              "--tcp: the host name is longer than 255 characters");
}

// A number from 1 to 255 picks a COM port; other non-empty text that is not a number is kept as a
// device path, with or without a leading slash. 0, 256 and the empty text are refused.
TEST(CliOptionValues, SerialPort) {
    const TextCase cases[] = {
        {"1", "COM 1"},
        {"255", "COM 255"},
        {"/dev/ttyUSB0", "device /dev/ttyUSB0"},
        {"ttyUSB0", "device ttyUSB0"},
        {"0", "refused: --serial: the port number must be from 1 to 255, not 0"},
        {"256", "refused: --serial: the port number must be from 1 to 255, not 256"},
        {"", "refused: --serial needs a port number or a device path"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(shown(ParseSerialPort(c.text),
                        [](const SerialPortChoice& s) {
                            // An empty device means a port number was given, so the number is
                            // shown; otherwise the device path is.
                            return s.device.empty() ? "COM " + std::to_string(s.comPort)
                                                    : "device " + s.device;
                        }),
                  c.expected)
            << c.text;
    }
}

// ParseBaudRate returns the rate's index in its list, not the rate: 9600 is 0 and 921600 is 7. Its
// first argument names where the value came from, "--baud" or "set-baud", and opens the reason; a
// rate not in the list, and any hex form, is refused with the whole list.
TEST(CliOptionValues, RateMemoryParameterAndLanguage) {
    const auto number = [](auto v) { return std::to_string(v); };
    const std::string rates =
        "the rate must be one of 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600";
    EXPECT_EQ(shown(ParseBaudRate("--baud", "9600"), number), "0");
    EXPECT_EQ(shown(ParseBaudRate("--baud", "921600"), number), "7");
    EXPECT_EQ(shown(ParseBaudRate("set-baud", "4800"), number),
              "refused: set-baud: " + rates + ", not \"4800\"");
    EXPECT_EQ(shown(ParseBaudRate("--baud", "0x2580"), number),
              "refused: --baud: " + rates + ", not \"0x2580\"");

    // Any value other than Ram is shown as "eeprom", so this lambda tells only the two targets
    // apart.
    const auto memory = [](MemoryTarget m) {
        return std::string(m == MemoryTarget::Ram ? "ram" : "eeprom");
    };
    EXPECT_EQ(shown(ParseMemoryTarget("--from", "ram"), memory), "ram");
    EXPECT_EQ(shown(ParseMemoryTarget("--to", "eeprom"), memory), "eeprom");
    // The memory names are matched case by case: "EEPROM" is refused.
    EXPECT_EQ(shown(ParseMemoryTarget("--to", "EEPROM"), memory),
              "refused: option --to takes ram or eeprom, not \"EEPROM\"");

    // A parameter takes decimal or 0x hex with digits in either case, from 0 to 65535: "0xFFFF" is
    // 65535 and "0x1f" is 31.
    EXPECT_EQ(shown(ParseParameterValue("--on", "0xFFFF"), number), "65535");
    EXPECT_EQ(shown(ParseParameterValue("--outs", "0x1f"), number), "31");
    EXPECT_EQ(shown(ParseParameterValue("--off", "0"), number), "0");
    EXPECT_EQ(shown(ParseParameterValue("--on", "65536"), number),
              "refused: option --on needs a number from 0 to 65535 (16 bits), not \"65536\"");
    // A minus sign is refused rather than read as a negative number, so no value outside 0 to
    // 65535 gets through.
    EXPECT_EQ(shown(ParseParameterValue("--mode", "-1"), number),
              "refused: option --mode needs a number from 0 to 65535 (16 bits), not \"-1\"");

    // ParseLanguage yields the LANGUAGE_ constant, which shown prints as a number, hence the
    // to_string on the expected side.
    EXPECT_EQ(shown(ParseLanguage("de"), number), std::to_string(LANGUAGE_GERMAN));
    EXPECT_EQ(shown(ParseLanguage("en"), number), std::to_string(LANGUAGE_ENGLISH));
    EXPECT_EQ(shown(ParseLanguage("fr"), number),
              "refused: option --lang takes de or en, not \"fr\"");
}

// A non-empty device path wins over the number, even a non-zero one (7 with a by-id path gives the
// path); with no device, or an empty one, the name is "COM" and the number with no space.
TEST(CliOptionValues, SerialPortNames) {
    EXPECT_EQ(SerialPortName(3), "COM3");
    EXPECT_EQ(SerialPortName(255, ""), "COM255");
    EXPECT_EQ(SerialPortName(0, "/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialPortName(7, "/dev/serial/by-id/usb-QV"), "/dev/serial/by-id/usb-QV");
}

}  // namespace
}  // namespace qv::cli
