#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Reads back the text format `FormatTrafficLine` writes (protocol/Traffic.h). Traces come back
// from the field: cut off by a full disk or a mail program, edited by hand, written by another
// version, or some other file picked by mistake. Each of these gets a fault naming the line,
// never a guess, so that a replay plays only what was recorded.

// A whole trace beyond this is not read: the panel keeps 10,000 entries, and even entries of
// whole 2 KiB frames stay well below it.
inline constexpr std::size_t kMaxTraceBytes = std::size_t{64} * 1024 * 1024;
// The longest line: a frame buffer of 2048 bytes in hex, its meaning and its link, with room.
inline constexpr std::size_t kMaxTraceLineBytes = std::size_t{16} * 1024;

enum class TraceDirection : std::uint8_t {
    Sent,      // TX: to the sensor
    Received,  // RX: from the sensor
    Note,      // --: how an exchange ended, or what the link did
};

struct TraceLine {
    std::size_t line = 0;     // counted from 1, as an editor shows it
    std::int64_t micros = 0;  // the time field, in microseconds since the first entry
    TraceDirection direction = TraceDirection::Note;
    std::vector<std::uint8_t> bytes;
    std::string meaning;
    std::string link;
};

enum class TraceFault : std::uint8_t {
    TooLarge,          // the text is longer than kMaxTraceBytes
    Empty,             // no entry at all
    LineTooLong,       // longer than kMaxTraceLineBytes
    CutOff,            // after good lines, a last one without a line break is incomplete
    FieldCount,        // not the five tab-separated fields
    BadTime,           // the time is not seconds with up to six decimals
    BadDirection,      // neither TX, RX nor --
    BadBytes,          // the bytes are not two-digit hex numbers, one blank apart
    MissingBytes,      // TX or RX without bytes
    BytesOnNote,       // -- with bytes
    ControlCharacter,  // a control character (a NUL, say) within a field
};

struct TraceProblem {
    TraceFault fault = TraceFault::FieldCount;
    std::size_t line = 0;    // 0: the whole text
    std::size_t fields = 0;  // FieldCount: how many the line has
};

// One line without its line break. `number` is its line number, told back in a problem.
struct [[nodiscard]] TraceLineRead {
    std::optional<TraceLine> entry;
    std::optional<TraceProblem> problem;
};
[[nodiscard]] TraceLineRead ParseTraceLine(std::string_view text, std::size_t number);

// The entries before the first problem, and that problem. Blank lines are passed over, and a
// line may end in CR LF, as an editor on Windows leaves it.
struct [[nodiscard]] TraceRead {
    std::vector<TraceLine> entries;
    std::optional<TraceProblem> problem;
};
[[nodiscard]] TraceRead ReadTrace(std::string_view text);

// "line 12: 6 fields where a trace line has 5 (time, direction, bytes, meaning, link)", in
// English, as the rest of the trace is.
[[nodiscard]] std::string TraceProblemText(const TraceProblem& problem);

}  // namespace qv
