#include "protocol/Frame.h"

#include <algorithm>
#include <cstring>

#include "protocol/Crc8.h"

namespace qv {

RequestFrame FillTxBuf(int order, unsigned parameter, std::span<const std::uint8_t> payload) {
    RequestFrame frame;
    auto& bytes = frame.bytes;
    const int length = std::min(static_cast<int>(payload.size() & 0xFFFF), kMaxDataLength);
    std::copy_n(payload.begin(), length, bytes.begin() + kHeaderSize);
    bytes[kHeaderStartOffset] = kFrameStart;
    bytes[kHeaderOrderOffset] = static_cast<std::uint8_t>(order);
    bytes[kHeaderParameterOffset] = static_cast<std::uint8_t>(parameter);
    bytes[kHeaderParameterOffset + 1] = static_cast<std::uint8_t>(parameter >> 8);
    bytes[kHeaderLengthOffset] = static_cast<std::uint8_t>(length);
    bytes[kHeaderLengthOffset + 1] = static_cast<std::uint8_t>(length >> 8);
    bytes[kHeaderDataCrcOffset] = static_cast<std::uint8_t>(
        length == 0 ? kCrc8Start : crc8Update(bytes.data(), kHeaderSize, length));
    bytes[kHeaderCrcOffset] =
        static_cast<std::uint8_t>(crc8Update(bytes.data(), 0, kHeaderCrcOffset));
    frame.length = kHeaderSize + length;
    return frame;
}

std::string PayloadText(const std::uint8_t* payload, std::size_t limit) {
    const auto* begin = reinterpret_cast<const char*>(payload);
    const auto* end = static_cast<const char*>(std::memchr(begin, 0, limit));
    return std::string(begin, end != nullptr ? end : begin + limit);
}

ParsedHeader ParseHeader(const std::uint8_t* header) {
    ParsedHeader parsed;
    // Over the whole header the CRC comes out 0 exactly when the last byte matches the rest.
    if (crc8Update(header, 0, kHeaderSize) != 0 || header[kHeaderStartOffset] != kFrameStart) {
        return parsed;
    }
    auto& f = parsed.fields;
    f.order = header[kHeaderOrderOffset];
    f.parameter = WireWord(header + kHeaderParameterOffset);
    f.length = WireWord(header + kHeaderLengthOffset);
    f.dataCrc = header[kHeaderDataCrcOffset];
    // A length beyond the buffer cannot be a reply of this sensor; refusing it keeps every
    // later read inside the response buffer.
    parsed.verdict = f.length > kMaxDataLength ? HeaderVerdict::TooLong : HeaderVerdict::Valid;
    return parsed;
}

}  // namespace qv
