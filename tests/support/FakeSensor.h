#pragma once

// A sensor behind the in-memory links: it answers each request written to the serial port or
// the TCP conversation after `delay` seconds of the fake clock, as the real sensor would.
// Requests are recorded as hex text ("55 07 00 00 00 00 AA 52") in the order they came.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/State.h"
#include "support/InMemorySerialPorts.h"
#include "support/InMemoryTcpClient.h"

namespace qv::test {

class FakeSensor {
  public:
    FakeSensor(InMemorySerialPorts& serial, InMemoryTcpClient& tcp) : serial_(serial), tcp_(tcp) {}

    // Answers what is written to serial port `port` / to the TCP conversation.
    void listenOnSerial(int port);
    void listenOnTcp();

    // The data of the ReadFirmwareId reply; text without a terminator by default.
    Bytes firmwareData = toBytes("QUORVANE V1.0.0");
    Bytes nameData = toBytes("QV-1");
    std::uint16_t serialNumber = 4711;
    ParameterSet ram{1, 500, 100, 31};
    // When set, StoreEeprom copies RAM here and LoadEeprom copies it into RAM; a load with
    // `eepromResets` set then puts the default 500 into RAM's on time and reports that count.
    std::optional<ParameterSet> eeprom;
    std::uint16_t eepromResets = 0;
    // A WriteRam that reports this many resets and puts the default 500 into RAM's on time.
    std::uint16_t writeRamResets = 0;
    double delay = 0.01;
    // Orders that get no answer at all.
    std::set<int> silentOrders;
    // Called with each request before it is answered.
    std::function<void(const Bytes& request)> onRequest;

    const std::vector<std::string>& requests() const { return requests_; }
    static Bytes toBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
    // A reply frame with valid CRCs.
    static Bytes reply(int order, std::uint16_t parameter, const Bytes& data);

  private:
    std::optional<Bytes> answer(const Bytes& request);

    InMemorySerialPorts& serial_;
    InMemoryTcpClient& tcp_;
    std::vector<std::string> requests_;
};

}  // namespace qv::test
