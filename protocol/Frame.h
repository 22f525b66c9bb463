#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/State.h"
#include "protocol/WireContract.h"

namespace qv {

// The most payload one frame can carry in the panel's buffers.
inline constexpr int kMaxDataLength = kFrameBufferSize - kHeaderSize;

// A request as it goes on the wire: the header and its payload.
struct RequestFrame {
    std::array<std::uint8_t, kFrameBufferSize> bytes{};
    int length = 0;

    [[nodiscard]] const std::uint8_t* data() const { return bytes.data(); }
    [[nodiscard]] int order() const { return bytes[kHeaderOrderOffset]; }
};

// The request `order` with `parameter` and `payload`. The low 8 bits of `order` and the low 16
// bits of `parameter` and of the payload's length are sent; a payload beyond what the frame
// holds is the caller's error and is cut to it.
[[nodiscard]] RequestFrame FillTxBuf(int order, unsigned parameter,
                                     std::span<const std::uint8_t> payload = {});

// A 16-bit field of the wire, low byte first.
[[nodiscard]] inline std::uint16_t WireWord(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The text at the start of a payload: up to its first zero byte, never more than `limit` bytes.
[[nodiscard]] std::string PayloadText(const std::uint8_t* payload, std::size_t limit);

// What the 8 bytes of an answer's header say.
enum class HeaderVerdict {
    Valid,
    Damaged,  // its CRC does not match, or it does not start with kFrameStart
    TooLong,  // intact, but it announces more data than the buffers hold
};
struct [[nodiscard]] ParsedHeader {
    HeaderVerdict verdict = HeaderVerdict::Damaged;
    ResponseHeaderFields fields;  // as the bytes say; meaningful unless Damaged
};
// Judges a header. A header is valid when its CRC matches, it starts with kFrameStart and the
// data it announces fit into the response buffer.
[[nodiscard]] ParsedHeader ParseHeader(const std::uint8_t* header);

}  // namespace qv
