/*
 * Checks ParseBoundedNumber against a table. It takes the whole text as one unsigned number, in
 * decimal, or also in 0x or 0X hex when the form allows. It returns nullopt for empty text, any
 * sign, any blank or trailing character, and values outside the inclusive range from min to max.
 * Leading zeros stay decimal.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "ini/Number.h"

// The bounded number parser that the INI reader, the tool's options and the simulator's share.
namespace qv {
namespace {

struct NumberCase {
    const char* text;
    NumberForm form;
    std::int64_t min, max;
    std::optional<std::int64_t> expected;
};

TEST(BoundedNumber, TakesTheWholeTextWithinItsBounds) {
    constexpr auto kDec = NumberForm::Decimal;
    constexpr auto kHex = NumberForm::DecimalOrHex;
    constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
    // expected is nullopt where the text must be rejected. "-1" fails even with min -10, so no
    // negative value parses from text.
    const NumberCase cases[] = {
        {"0", kDec, 0, 10, 0},
        {"10", kDec, 0, 10, 10},
        {"11", kDec, 0, 10, std::nullopt},
        {"4", kDec, 5, 10, std::nullopt},
        {"010", kDec, 0, 100, 10},  // not octal
        {"0x1f", kHex, 0, 0xFFFF, 31},
        {"0XFFFF", kHex, 0, 0xFFFF, 0xFFFF},
        {"0x10000", kHex, 0, 0xFFFF, std::nullopt},
        {"0x1f", kDec, 0, 0xFFFF, std::nullopt},
        {"0x", kHex, 0, 10, std::nullopt},
        {"0x-1", kHex, -10, 10, std::nullopt},
        {"", kDec, 0, 10, std::nullopt},
        {"-1", kDec, -10, 10, std::nullopt},
        {"+1", kDec, 0, 10, std::nullopt},
        {" 1", kDec, 0, 10, std::nullopt},
        {"1 ", kDec, 0, 10, std::nullopt},
        {"1a", kDec, 0, 100, std::nullopt},
        {"9223372036854775807", kDec, 0, kInt64Max, kInt64Max},
        {"9223372036854775808", kDec, 0, kInt64Max, std::nullopt},
        {"99999999999999999999999", kDec, 0, kInt64Max, std::nullopt},
    };
    // The streamed text names the failing row, since the loop checks every row in one test.
    for (const NumberCase& c : cases) {
        EXPECT_EQ(ParseBoundedNumber(c.text, c.min, c.max, c.form), c.expected)
            << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace qv
