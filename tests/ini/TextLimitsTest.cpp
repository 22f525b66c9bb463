/*
 * Tests two groups of helpers: the byte-limited UTF-8 cuts and ParseDecimalPrefix. Both cuts
 * return at most maxBytes bytes without splitting a well-formed UTF-8 character. Where stray bytes
 * meet the cut, Utf8Prefix steps back further, while LenientUtf8Prefix keeps a byte that cannot
 * belong to a complete sequence as a character of its own, so single-byte code page text survives.
 * ParseDecimalPrefix reads a leading decimal integer as the C library does, reporting sign,
 * whether digits were seen, where they end and a capped magnitude, from which the int32 results
 * are derived.
 */
#include "ini/TextLimits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qv {
namespace {

// Both cuts side by side: they agree on well-formed UTF-8 and part where stray bytes are.
struct CutCase {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::string utf8;     // Utf8Prefix
    std::string lenient;  // LenientUtf8Prefix
};

class TextCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(TextCut, KeepsWholeCharactersWithinTheLimit) {
    const CutCase& c = GetParam();
    EXPECT_EQ(Utf8Prefix(c.text, c.maxBytes), c.utf8);
    EXPECT_EQ(LenientUtf8Prefix(c.text, c.maxBytes), c.lenient);
}

// In InsideThreeBytesBeforeLast, 4 bytes would end one byte short of the euro sequence, so both
// cuts fall back to "ab". In ContinuationBeyondTheSequence the two-byte character ends at the cut,
// but the \x80 after it has no lead; Utf8Prefix returns empty, while the lenient cut keeps the
// complete character. In LeadMoreThanThreeBytesBack no UTF-8 character is longer than four bytes,
// so the lenient cut treats the run as stray bytes and keeps all five.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextCut,
    ::testing::Values(
        CutCase{"EmptyToZero", "", 0, "", ""}, CutCase{"EmptyToSome", "", 4, "", ""},
        CutCase{"AsciiToZero", "abc", 0, "", ""},
        CutCase{"AsciiFitsExactly", "abc", 3, "abc", "abc"},
        CutCase{"AsciiFitsWithRoom", "abc", 5, "abc", "abc"},
        CutCase{"AsciiCut", "abcdef", 3, "abc", "abc"},
        CutCase{"InsideTwoBytes", "a\xc3\xa4", 2, "a", "a"},
        CutCase{"AfterTwoBytes", "a\xc3\xa4z", 3, "a\xc3\xa4", "a\xc3\xa4"},
        CutCase{"InsideThreeBytesAfterLead", "ab\xe2\x82\xac", 3, "ab", "ab"},
        CutCase{"InsideThreeBytesBeforeLast", "ab\xe2\x82\xac", 4, "ab", "ab"},
        CutCase{"WholeThreeBytes", "ab\xe2\x82\xac!", 5, "ab\xe2\x82\xac", "ab\xe2\x82\xac"},
        CutCase{"InsideFourBytesAfterLead", "\xf0\x9f\x98\x80x", 1, "", ""},
        CutCase{"InsideFourBytesBeforeLast", "\xf0\x9f\x98\x80x", 3, "", ""},
        CutCase{"InsideFourBytesAfterAscii", "x\xf0\x9f\x98\x80", 4, "x", "x"},
        CutCase{"WholeFourBytes", "\xf0\x9f\x98\x80x", 4, "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        CutCase{"OnlyContinuationBytes", "\x80\x80\x80", 2, "", "\x80\x80"},
        CutCase{"SingleByteCodePage", "a\xe4\xa4", 2, "a", "a\xe4"},
        CutCase{"ContinuationBeyondTheSequence", "\xc3\xa9\x80", 2, "", "\xc3\xa9"},
        CutCase{"SequenceEndsTheTextEarly", "a\xe2\x82", 2, "a", "a\xe2"},
        CutCase{"SequenceBrokenAfterTheCut", "a\xe2\x82z", 2, "a", "a\xe2"},
        CutCase{"LeadMoreThanThreeBytesBack", "\xf0\x80\x80\x80\x80\x80", 5, "",
                "\xf0\x80\x80\x80\x80"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The fields mirror ParsedDecimal. end stays 0 when no digits were read, even if blanks or a sign
// came first, and magnitude is the digit value capped at kCap.
struct DecimalCase {
    const char* name;
    std::string text;
    bool negative;
    bool anyDigits;
    std::size_t end;
    std::int64_t magnitude;
    std::int32_t saturated;
    std::optional<std::int32_t> exact;
};

class DecimalPrefix : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalPrefix, ReadsLikeTheCLibraryWithoutOverflow) {
    const DecimalCase& c = GetParam();
    const ParsedDecimal parsed = ParseDecimalPrefix(c.text);
    EXPECT_EQ(parsed.negative, c.negative);
    EXPECT_EQ(parsed.anyDigits, c.anyDigits);
    EXPECT_EQ(parsed.end, c.end);
    EXPECT_EQ(parsed.magnitude, c.magnitude);
    EXPECT_EQ(parsed.saturatedInt32(), c.saturated);
    EXPECT_EQ(parsed.exactInt32(), c.exact);
}

constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;
// One more than 2147483648, the magnitude of INT32_MIN, so a capped magnitude is out of int32
// range for either sign. Digits are still consumed past the cap, as end 23 in HugePositive shows.
constexpr std::int64_t kCap = 2147483649;
constexpr std::optional<std::int32_t> kNone = std::nullopt;

// saturatedInt32 clamps to INT32_MIN or INT32_MAX, while exactInt32 gives nullopt outside the
// range. "-0" gives 0 with negative still set. Only the six C blanks are skipped, so the byte 0xa0
// stops the read before the digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalPrefix,
    ::testing::Values(
        DecimalCase{"Empty", "", false, false, 0, 0, 0, kNone},
        DecimalCase{"OnlyBlanks", " \t ", false, false, 0, 0, 0, kNone},
        DecimalCase{"OnlyPlus", "+", false, false, 0, 0, 0, kNone},
        DecimalCase{"OnlyMinus", "-", true, false, 0, 0, 0, kNone},
        DecimalCase{"BlankAfterSign", "- 5", true, false, 0, 0, 0, kNone},
        DecimalCase{"LetterFirst", "x50", false, false, 0, 0, 0, kNone},
        DecimalCase{"NonAsciiBlankNotSkipped",
                    "\xa0"
                    "5",
                    false, false, 0, 0, 0, kNone},
        DecimalCase{"Plain", "42", false, true, 2, 42, 42, 42},
        DecimalCase{"AllCBlanksThenMinus", " \t\n\v\f\r-17x", true, true, 9, 17, -17, -17},
        DecimalCase{"PlusSign", "+8", false, true, 2, 8, 8, 8},
        DecimalCase{"MinusZero", "-0", true, true, 2, 0, 0, 0},
        DecimalCase{"LeadingZeros", "007", false, true, 3, 7, 7, 7},
        DecimalCase{"StopsAtLetter", "50a77", false, true, 2, 50, 50, 50},
        DecimalCase{"StopsAtBlank", "12 34", false, true, 2, 12, 12, 12},
        DecimalCase{"Int32Max", "2147483647", false, true, 10, 2147483647, kMax, kMax},
        DecimalCase{"OnePastInt32Max", "2147483648", false, true, 10, 2147483648, kMax, kNone},
        DecimalCase{"Int32Min", "-2147483648", true, true, 11, 2147483648, kMin, kMin},
        DecimalCase{"OnePastInt32Min", "-2147483649", true, true, 11, kCap, kMin, kNone},
        DecimalCase{"JustCappedPositive", "2147483649", false, true, 10, kCap, kMax, kNone},
        DecimalCase{"HugePositive", "99999999999999999999999", false, true, 23, kCap, kMax, kNone},
        DecimalCase{"HugeNegative", "-99999999999999999999999", true, true, 24, kCap, kMin, kNone}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qv
