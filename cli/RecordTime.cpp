/*
 * Converts between system_clock time points and the fixed 24-character UTC text with milliseconds,
 * and back from that text to milliseconds since 1970. Parsing accepts only text laid out exactly
 * as IsoUtc writes it, so the two functions round-trip any time IsoUtc formats with a four-digit
 * year.
 */
#include "cli/RecordTime.h"

#include <array>
#include <cstdio>

namespace qv::cli {

std::string IsoUtc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // floor, not a cast, keeps a time before 1970 on the earlier day and millisecond, so the time
    // of day handed to hh_mm_ss is never negative.
    const auto ms = floor<milliseconds>(time);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss clock{ms - day};
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()),
                  int(clock.subseconds().count()));
    return text.data();
}

namespace {

// Reads `count` decimal digits starting at `at` into `value` and fails on the first non-digit; it
// does no bounds check, so the caller must already know the text reaches at + count.
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, unsigned& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<std::int64_t> ParseIsoUtc(std::string_view text) {
    using namespace std::chrono;
    // 2026-03-02T08:05:07.045Z, every digit in its place.
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // The length test comes first and || stops there, so neither the separator checks nor digitsAt
    // can read past the end of a shorter text.
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' || text[23] != 'Z' ||
        !digitsAt(text, 0, 4, y) || !digitsAt(text, 5, 2, mo) || !digitsAt(text, 8, 2, d) ||
        !digitsAt(text, 11, 2, h) || !digitsAt(text, 14, 2, mi) || !digitsAt(text, 17, 2, s) ||
        !digitsAt(text, 20, 3, ms)) {
        return std::nullopt;
    }
    const year_month_day date{year{static_cast<int>(y)}, month{mo}, day{d}};
    // date.ok() refuses days such as 02-30 and months 00 or 13; a second of 60 passes, and the
    // addition below carries it into the next minute, so 23:59:60 gives the same count as 00:00:00
    // of the next day.
    if (!date.ok() || h > 23 || mi > 59 || s > 60) {
        return std::nullopt;
    }
    const auto at = sys_days{date} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
    return duration_cast<milliseconds>(at.time_since_epoch()).count();
}

}  // namespace qv::cli
