/*
 * Answers requests from the in-memory serial and TCP links in place of a real sensor. Each listen
 * call installs a write handler that passes every request through answer and, if a frame comes
 * back, schedules it for delivery `delay` seconds later on the fake clock. answer records the
 * request and calls the onRequest hook, then reads the order and little-endian parameter from the
 * header. It then updates the RAM and EEPROM fields according to the order and builds the reply
 * with reply, which fills in both CRCs.
 */
#include "support/FakeSensor.h"

#include "protocol/Crc8.h"
#include "protocol/WireContract.h"

namespace qv::test {

void FakeSensor::listenOnSerial(int port) {
    // The handler holds this, so the sensor has to stay alive as long as the port can still be
    // written.
    serial_.onWrite(port, [this, port](const Bytes& request) {
        if (auto bytes = answer(request)) {
            // delay is read each time a reply is sent, so changing it between requests affects the
            // next reply.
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
    // Header: start byte, order, parameter low then high, data length low then high, then two zero
    // slots that the CRC steps below fill in; e.g. parameter 0x1234 goes out as 34 12.
    Bytes frame{kFrameStart,
                static_cast<std::uint8_t>(order),
                static_cast<std::uint8_t>(parameter & 0xFF),
                static_cast<std::uint8_t>(parameter >> 8),
                static_cast<std::uint8_t>(data.size() & 0xFF),
                static_cast<std::uint8_t>(data.size() >> 8),
                0,
                0};
    frame.insert(frame.end(), data.begin(), data.end());
    // The data CRC covers only the payload after the header and is written first. The header CRC
    // is computed afterwards over the bytes before kHeaderCrcOffset, so it includes the data CRC
    // slot whenever that slot lies in that range.
    frame[kHeaderDataCrcOffset] = static_cast<std::uint8_t>(
        crc8Update(frame.data(), kHeaderSize, static_cast<int>(data.size())));
    frame[kHeaderCrcOffset] =
        static_cast<std::uint8_t>(crc8Update(frame.data(), 0, kHeaderCrcOffset));
    return frame;
}

std::optional<Bytes> FakeSensor::answer(const Bytes& request) {
    // Recorded before any check, so short and silenced requests still show up in requests() and
    // reach onRequest.
    requests_.push_back(hexBytes(request));
    if (onRequest) {
        onRequest(request);
    }
    // Too short to hold a header: no answer, and the caller is left to time out.
    if (request.size() < static_cast<std::size_t>(kHeaderSize)) {
        return std::nullopt;
    }
    const int order = request[kHeaderOrderOffset];
    const auto parameter = static_cast<std::uint16_t>(request[kHeaderParameterOffset] |
                                                      (request[kHeaderParameterOffset + 1] << 8));
    // A silenced order is still recorded and hooked, but it gets no answer.
    if (silentOrders.count(order) != 0) {
        return std::nullopt;
    }
    auto le = [](std::uint16_t v) {
        return Bytes{static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
    };
    switch (order) {
        case WriteRam:
            // WriteRam takes four little-endian 16-bit values in the order controlMode, onTime,
            // offTime, outs, the same order ReadRam sends back. Shorter data leaves RAM as it was,
            // and the request is still acknowledged.
            if (request.size() >= static_cast<std::size_t>(kHeaderSize) + 8) {
                const std::uint8_t* p = request.data() + kHeaderSize;
                ram = ParameterSet{static_cast<std::uint16_t>(p[0] | (p[1] << 8)),
                                   static_cast<std::uint16_t>(p[2] | (p[3] << 8)),
                                   static_cast<std::uint16_t>(p[4] | (p[5] << 8)),
                                   static_cast<std::uint16_t>(p[6] | (p[7] << 8))};
            }
            // Imitates a device that resets values: onTime becomes 500, and the reply's parameter
            // carries the reset count.
            if (writeRamResets != 0) {
                ram.onTime = 500;
            }
            return reply(order, writeRamResets, {});
        case ReadRam: {
            Bytes data;
            // Eight data bytes, each value low byte first; onTime 500 (0x01F4) goes out as F4 01.
            for (std::uint16_t v : {ram.controlMode, ram.onTime, ram.offTime, ram.outs}) {
                const Bytes b = le(v);
                data.insert(data.end(), b.begin(), b.end());
            }
            return reply(order, 0, data);
        }
        case StoreEeprom:
            // Storing copies RAM only into an EEPROM that already holds a value, so storing never
            // creates one.
            if (eeprom) {
                eeprom = ram;
            }
            return reply(order, 0, {});
        case LoadEeprom:
            // With no EEPROM, RAM is left unchanged and the reply reports zero resets.
            if (!eeprom) {
                return reply(order, 0, {});
            }
            ram = *eeprom;
            if (eepromResets != 0) {
                ram.onTime = 500;
            }
            return reply(order, eepromResets, {});
        case ReadFirmwareId:
            return reply(order, 0, firmwareData);
        case ReadSerialNumber:
            // The serial number travels in the parameter field, and the name travels as data.
            return reply(order, serialNumber, nameData);
        case SetBaudrate:
            // The requested baud-rate parameter is echoed back.
            return reply(order, parameter, {});
        default:
            // An unknown order is answered with an error frame under kErrorReplyOrder, not under
            // the order that was asked.
            return reply(kErrorReplyOrder, kErrorUnknownOrder, {});
    }
}

}  // namespace qv::test
