#include "support/FakeSensor.h"

#include "protocol/Crc8.h"

namespace qv::test {

void FakeSensor::listenOnSerial(int port) {
    serial_.onWrite(port, [this, port](const Bytes& request) {
        if (auto bytes = answer(request)) {
            serial_.deliverIn(delay, port, *bytes);
        }
    });
}

void FakeSensor::listenOnTcp() {
    tcp_.onWrite([this](const Bytes& request) {
        if (auto bytes = answer(request)) {
            tcp_.deliverIn(delay, *bytes);
        }
    });
}

Bytes FakeSensor::reply(int order, std::uint16_t parameter, const Bytes& data) {
    Bytes frame{0x55,
                static_cast<std::uint8_t>(order),
                static_cast<std::uint8_t>(parameter & 0xFF),
                static_cast<std::uint8_t>(parameter >> 8),
                static_cast<std::uint8_t>(data.size() & 0xFF),
                static_cast<std::uint8_t>(data.size() >> 8),
                0,
                0};
    frame.insert(frame.end(), data.begin(), data.end());
    frame[6] =
        static_cast<std::uint8_t>(crc8Update(frame.data(), 8, static_cast<int>(data.size())));
    frame[7] = static_cast<std::uint8_t>(crc8Update(frame.data(), 0, 7));
    return frame;
}

std::optional<Bytes> FakeSensor::answer(const Bytes& request) {
    requests_.push_back(hexBytes(request));
    if (onRequest) {
        onRequest(request);
    }
    if (request.size() < 8) {
        return std::nullopt;
    }
    const int order = request[1];
    const auto parameter = static_cast<std::uint16_t>(request[2] | (request[3] << 8));
    if (silentOrders.count(order) != 0) {
        return std::nullopt;
    }
    auto le = [](std::uint16_t v) {
        return Bytes{static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
    };
    switch (order) {
        case 1:  // WriteRam
            if (request.size() >= 16) {
                ram = ParameterSet{static_cast<std::uint16_t>(request[8] | (request[9] << 8)),
                                   static_cast<std::uint16_t>(request[10] | (request[11] << 8)),
                                   static_cast<std::uint16_t>(request[12] | (request[13] << 8)),
                                   static_cast<std::uint16_t>(request[14] | (request[15] << 8))};
            }
            return reply(order, 0, {});
        case 2: {  // ReadRam
            Bytes data;
            for (std::uint16_t v : {ram.controlMode, ram.onTime, ram.offTime, ram.outs}) {
                const Bytes b = le(v);
                data.insert(data.end(), b.begin(), b.end());
            }
            return reply(order, 0, data);
        }
        case 3:  // StoreEeprom
        case 4:  // LoadEeprom
            return reply(order, 0, {});
        case 7:
            return reply(order, 0, firmwareData);
        case 15:
            return reply(order, serialNumber, nameData);
        case 190:
            return reply(order, parameter, {});
        default:
            return reply(0, 1, {});
    }
}

}  // namespace qv::test
