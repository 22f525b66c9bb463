#pragma once

// Cutting text to a byte limit without leaving half a character behind, and reading a decimal
// number without overflowing, the way the C library reads one. Header-only so that any layer
// can use them without linking anything.
//
// The cut functions take the number of bytes that may be kept. A caller filling a buffer of
// bufferSize bytes keeps one for the terminating NUL and passes bufferSize - 1.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "ini/Number.h"

namespace qv {

namespace text_limits_detail {

constexpr bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length a lead byte announces; 0 for a byte that starts no multi-byte sequence.
constexpr std::size_t utf8SequenceLength(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    if ((b & 0xE0) == 0xC0) {
        return 2;
    }
    if ((b & 0xF0) == 0xE0) {
        return 3;
    }
    if ((b & 0xF8) == 0xF0) {
        return 4;
    }
    return 0;
}

}  // namespace text_limits_detail

// At most maxBytes bytes of text, for text known to be UTF-8. A cut that lands on a
// continuation byte moves back over every continuation byte before it, so no character is cut
// in two; continuation bytes that reach back to the start of the text are all dropped.
inline std::string Utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    std::size_t end = maxBytes;
    while (end > 0 && text_limits_detail::isUtf8Continuation(text[end])) {
        --end;
    }
    return std::string(text.substr(0, end));
}

// At most maxBytes bytes of text that may be UTF-8 or a single-byte code page. Only a cut that
// would split a well-formed sequence (a lead byte followed by all the continuation bytes it
// announces) moves before that sequence; any other byte is cut by count, so "a\xe4\xa4" in a
// single-byte code page keeps its "\xe4" where Utf8Prefix would drop it.
inline std::string LenientUtf8Prefix(std::string_view text, std::size_t maxBytes) {
    using text_limits_detail::isUtf8Continuation;
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    std::size_t cut = maxBytes;
    std::size_t lead = cut;
    // A sequence is at most four bytes long, so its lead lies at most three bytes back.
    while (lead > 0 && cut - lead < 4 && isUtf8Continuation(text[lead])) {
        --lead;
    }
    const std::size_t length = text_limits_detail::utf8SequenceLength(text[lead]);
    if (lead < cut && length > 0 && lead + length > cut && lead + length <= text.size()) {
        bool wellFormed = true;
        for (std::size_t i = lead + 1; i < lead + length; ++i) {
            wellFormed = wellFormed && isUtf8Continuation(text[i]);
        }
        if (wellFormed) {
            cut = lead;
        }
    }
    return std::string(text.substr(0, cut));
}

// The blanks skipped before a number: the C library's white space in the "C" locale.
constexpr bool IsCBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One more than the largest magnitude an int32 holds (that of INT32_MIN), so a capped
// magnitude lies beyond both limits whatever the sign and never passes as a number in range.
inline constexpr std::int64_t kDecimalMagnitudeCap =
    std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;

struct [[nodiscard]] ParsedDecimal {
    bool negative = false;
    bool anyDigits = false;
    // One past the last digit; 0 when there is no digit, as then nothing counts as read.
    std::size_t end = 0;
    // The digits' value, at most kDecimalMagnitudeCap however many digits there are.
    std::int64_t magnitude = 0;

    // The number pinned to the int32 limits; 0 without digits.
    [[nodiscard]] constexpr std::int32_t saturatedInt32() const {
        const std::int64_t number = negative ? -magnitude : magnitude;
        if (number < std::numeric_limits<std::int32_t>::min()) {
            return std::numeric_limits<std::int32_t>::min();
        }
        if (number > std::numeric_limits<std::int32_t>::max()) {
            return std::numeric_limits<std::int32_t>::max();
        }
        return static_cast<std::int32_t>(number);
    }

    // The number when there are digits and it fits an int32; nothing otherwise.
    [[nodiscard]] constexpr std::optional<std::int32_t> exactInt32() const {
        const std::int32_t number = saturatedInt32();
        if (!anyDigits || (negative ? -magnitude : magnitude) != number) {
            return std::nullopt;
        }
        return number;
    }
};

// Reads a decimal number at the start of text as strtol does: blanks (IsCBlank), an optional
// sign, then digits up to the first other character. Nothing after the digits is looked at.
[[nodiscard]] inline ParsedDecimal ParseDecimalPrefix(std::string_view text) {
    ParsedDecimal parsed;
    std::size_t i = 0;
    while (i < text.size() && IsCBlank(text[i])) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        parsed.negative = text[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    if (i == digits) {
        return parsed;
    }
    parsed.anyDigits = true;
    parsed.end = i;
    parsed.magnitude = ParseBoundedNumber(text.substr(digits, i - digits), 0,
                                          kDecimalMagnitudeCap - 1, NumberForm::Decimal)
                           .value_or(kDecimalMagnitudeCap);
    return parsed;
}

}  // namespace qv
