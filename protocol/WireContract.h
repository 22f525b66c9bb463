#pragma once

// What the panel and the sensor agree on byte for byte. The panel's exchange, the simulated
// sensor and the test fakes all take their numbers from here, so none can drift from the
// others; hence nothing but the standard library is included.

#include <array>
#include <cstdint>

namespace qv {

// The order numbers the panel sends; no others exist on the wire. A reply carries the order it
// answers in the same byte.
enum OrderNumber : int {
    WriteRam = 1,
    ReadRam = 2,
    StoreEeprom = 3,
    LoadEeprom = 4,
    ReadFirmwareId = 7,
    ReadSerialNumber = 15,
    SetBaudrate = 190,
    ReadHwInfo = 194,
};

// A reply with order 0 refuses the request; its parameter says why.
inline constexpr std::uint8_t kErrorReplyOrder = 0;
// The sensor does not know the order.
inline constexpr std::uint16_t kErrorUnknownOrder = 1;
// The request arrived damaged or did not make sense to the sensor.
inline constexpr std::uint16_t kErrorCommunication = 2;

// ReadHwInfo is only answered when it carries this parameter.
inline constexpr std::uint16_t kReadHwInfoParameter = 0x5E93;

// Every frame, request or reply, starts with this byte.
inline constexpr std::uint8_t kFrameStart = 0x55;

// The header in front of every frame's payload; 16-bit fields are little-endian.
inline constexpr int kHeaderSize = 8;
inline constexpr int kHeaderStartOffset = 0;      // kFrameStart
inline constexpr int kHeaderOrderOffset = 1;      // the order, or kErrorReplyOrder
inline constexpr int kHeaderParameterOffset = 2;  // 2 bytes
inline constexpr int kHeaderLengthOffset = 4;     // 2 bytes: the payload bytes after the header
inline constexpr int kHeaderDataCrcOffset = 6;    // CRC-8 of the payload; its start value if none
inline constexpr int kHeaderCrcOffset = 7;        // CRC-8 of the 7 bytes before it

// The rates of the baud-rate ring in bit/s. SetBaudrate sends the index into this table, not the
// rate, so the sensor switches to the same rate only while both sides share it.
inline constexpr std::array<long, 8> kBaudRates = {9600,   19200,  38400,  57600,
                                                   115200, 230400, 460800, 921600};
// 115200 bit/s: the rate a sensor starts at, and the one an index outside the table stands for.
inline constexpr std::uint16_t kDefaultBaudIndex = 4;

}  // namespace qv
