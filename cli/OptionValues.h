#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/State.h"

namespace qv::cli {

// A value taken from one argument's text, or the reason it is none, as the tool says it.
template <typename T>
struct [[nodiscard]] Parsed {
    std::optional<T> value;
    std::string reason;  // when there is no value

    static Parsed fail(std::string why) { return {std::nullopt, std::move(why)}; }
};

inline constexpr int kDefaultTcpPort = 5000;
inline constexpr int kMaxComPort = 255;  // the connection page's limit

// --tcp HOST[:PORT] or [IPv6]:PORT; the port is kDefaultTcpPort unless given.
struct TcpAddress {
    std::string host;
    int port = kDefaultTcpPort;
};
Parsed<TcpAddress> ParseTcpAddress(const std::string& text);

// --serial N|DEVICE: a port number as the panel counts them, or a device path taken as it is.
struct SerialPortChoice {
    int comPort = 0;  // 0 with a device
    std::string device;
};
Parsed<SerialPortChoice> ParseSerialPort(const std::string& text);

// A rate of the panel's baud-rate table, as its index; `what` names the argument ("--baud").
Parsed<std::uint16_t> ParseBaudRate(const std::string& what, const std::string& text);

// ram or eeprom, for the option `name` ("--from").
Parsed<MemoryTarget> ParseMemoryTarget(const std::string& name, const std::string& text);

// A parameter value of 16 bits, decimal or 0x-hexadecimal, for the option `name` ("--on").
Parsed<std::uint16_t> ParseParameterValue(const std::string& name, const std::string& text);

// de or en.
Parsed<int> ParseLanguage(const std::string& text);

// The index of a rate in the panel's baud-rate table, or -1 when the rate is not one of them.
[[nodiscard]] int BaudIndexForRate(long rate);

}  // namespace qv::cli
