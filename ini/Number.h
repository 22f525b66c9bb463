#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace qv {

enum class NumberForm { Decimal, DecimalOrHex };

// The whole of `text` as a number within [min, max]: decimal digits, or with DecimalOrHex also
// hexadecimal ones after "0x" or "0X". No sign, no blanks, nothing after the digits; a leading
// zero does not mean octal, so "010" is ten as a person typing it expects. Nothing for any other
// text or a value out of bounds.
[[nodiscard]] inline std::optional<std::int64_t> ParseBoundedNumber(std::string_view text,
                                                                    std::int64_t min,
                                                                    std::int64_t max,
                                                                    NumberForm form) {
    int base = 10;
    if (form == NumberForm::DecimalOrHex && text.size() > 2 && text[0] == '0' &&
        (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    // Unsigned, so that from_chars takes no sign either.
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || stop != end || value > std::uint64_t(INT64_MAX)) {
        return std::nullopt;
    }
    const auto number = static_cast<std::int64_t>(value);
    if (number < min || number > max) {
        return std::nullopt;
    }
    return number;
}

}  // namespace qv
