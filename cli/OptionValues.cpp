/*
 * Turns the text of one command-line argument into a typed value for the options of --tcp,
 * --serial, --baud, --from/--to, the four parameter values and --lang. Each parser returns a
 * Parsed that holds either the value or a message naming the option and quoting the rejected text.
 * Numbers go through ParseBoundedNumber with fixed bounds, so a value that passes always fits the
 * type it is cast to. The functions keep no state and may be called in any order.
 */
#include "cli/OptionValues.h"

#include <cctype>

#include "ini/Number.h"
#include "protocol/WireContract.h"

namespace qv::cli {

namespace {

// Empty text counts as not digits, so ParseSerialPort can refuse it with its own message instead
// of taking it as a number.
bool allDigits(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

// The host and the port's text of HOST[:PORT] or [IPv6]:PORT.
Parsed<std::pair<std::string, std::string>> splitHostAndPort(const std::string& text) {
    using Split = Parsed<std::pair<std::string, std::string>>;
    // Bracketed form: "[::1]:5000" gives host "::1" and port "5000", while "[::1]" gives an empty
    // port that ParseTcpAddress replaces with kDefaultTcpPort.
    if (!text.empty() && text[0] == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos) {
            return Split::fail("--tcp: no closing ] in \"" + text + "\"");
        }
        if (close + 1 == text.size()) {
            return {std::pair{text.substr(1, close - 1), std::string()}, {}};
        }
        if (text[close + 1] != ':') {
            return Split::fail("--tcp: expected HOST[:PORT], not \"" + text + "\"");
        }
        if (close + 2 == text.size()) {
            return Split::fail("--tcp: the port after ':' is missing");
        }
        return {std::pair{text.substr(1, close - 1), text.substr(close + 2)}, {}};
    }
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        return {std::pair{text, std::string()}, {}};
    }
    // A second colon outside brackets is refused, so "::1" fails here rather than splitting into
    // host "" and port ":1".
    if (text.find(':', colon + 1) != std::string::npos) {
        return Split::fail("--tcp: write an IPv6 address in brackets, e.g. [::1]:5000");
    }
    if (colon + 1 == text.size()) {
        return Split::fail("--tcp: the port after ':' is missing");
    }
    return {std::pair{text.substr(0, colon), text.substr(colon + 1)}, {}};
}

}  // namespace

Parsed<TcpAddress> ParseTcpAddress(const std::string& text) {
    using Result = Parsed<TcpAddress>;
    const auto split = splitHostAndPort(text);
    if (!split.value) {
        return Result::fail(split.reason);
    }
    const auto& [host, port] = *split.value;
    // Text such as ":5000" or "[]" splits cleanly but leaves an empty host, which is refused here.
    if (host.empty()) {
        return Result::fail("--tcp: the host is missing");
    }
    if (host.size() > 255) {
        return Result::fail("--tcp: the host name is longer than 255 characters");
    }
    TcpAddress address{host, kDefaultTcpPort};
    if (!port.empty()) {
        const auto p = ParseBoundedNumber(port, 1, 65535, NumberForm::Decimal);
        if (!p) {
            return Result::fail("--tcp: the port must be a number from 1 to 65535, not \"" + port +
                                "\"");
        }
        address.port = static_cast<int>(*p);
    }
    return {address, {}};
}

Parsed<SerialPortChoice> ParseSerialPort(const std::string& text) {
    using Result = Parsed<SerialPortChoice>;
    // Only all-digit text is a port number, and it must be 1 to kMaxComPort, so "0" or "256" fails
    // instead of becoming a device path. Any other non-empty text, such as "+5", is kept as a
    // device path.
    if (allDigits(text)) {
        const auto n = ParseBoundedNumber(text, 1, kMaxComPort, NumberForm::Decimal);
        if (!n) {
            return Result::fail("--serial: the port number must be from 1 to " +
                                std::to_string(kMaxComPort) + ", not " + text);
        }
        return {SerialPortChoice{static_cast<int>(*n), {}}, {}};
    }
    if (text.empty()) {
        // Not "no device": an empty device would fall back to COM1.
        return Result::fail("--serial needs a port number or a device path");
    }
    return {SerialPortChoice{0, text}, {}};
}

int BaudIndexForRate(long rate) {
    // Linear scan that returns the first matching index.
    for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
        if (kBaudRates[i] == rate) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Parsed<std::uint16_t> ParseBaudRate(const std::string& what, const std::string& text) {
    // Whether the text is not a number, is out of bounds or is a number missing from the table,
    // the error is the same, and it lists every rate of kBaudRates.
    const auto r = ParseBoundedNumber(text, 1, 10'000'000, NumberForm::Decimal);
    const int index = r ? BaudIndexForRate(*r) : -1;
    if (index < 0) {
        std::string rates;
        for (const long rate : kBaudRates) {
            rates += (rates.empty() ? "" : ", ") + std::to_string(rate);
        }
        return Parsed<std::uint16_t>::fail(what + ": the rate must be one of " + rates +
                                           ", not \"" + text + "\"");
    }
    return {static_cast<std::uint16_t>(index), {}};
}

Parsed<MemoryTarget> ParseMemoryTarget(const std::string& name, const std::string& text) {
    // The match is exact and case-sensitive, so "RAM" is refused.
    if (text == "ram") {
        return {MemoryTarget::Ram, {}};
    }
    if (text == "eeprom") {
        return {MemoryTarget::Eeprom, {}};
    }
    return Parsed<MemoryTarget>::fail("option " + name + " takes ram or eeprom, not \"" + text +
                                      "\"");
}

Parsed<std::uint16_t> ParseParameterValue(const std::string& name, const std::string& text) {
    // The bound of 0xFFFF is what makes the cast to uint16_t below lossless, and hexadecimal text
    // is taken as well as decimal.
    const auto v = ParseBoundedNumber(text, 0, 0xFFFF, NumberForm::DecimalOrHex);
    if (!v) {
        return Parsed<std::uint16_t>::fail(
            "option " + name + " needs a number from 0 to 65535 (16 bits), not \"" + text + "\"");
    }
    return {static_cast<std::uint16_t>(*v), {}};
}

Parsed<int> ParseLanguage(const std::string& text) {
    if (text == "de") {
        return {LANGUAGE_GERMAN, {}};
    }
    if (text == "en") {
        return {LANGUAGE_ENGLISH, {}};
    }
    return Parsed<int>::fail("option --lang takes de or en, not \"" + text + "\"");
}

}  // namespace qv::cli
