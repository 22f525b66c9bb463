#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv::cli {

// The results `provision` records.
enum class RecordResult { Ok, ResetBySensor, Mismatch, RefusedFirmware, Failed };
inline constexpr int kRecordResultCount = 5;
[[nodiscard]] const char* RecordResultName(RecordResult result);

// Why a line of a record is not counted.
enum class RecordFault {
    Empty,          // nothing on the line
    TooLong,        // longer than kMaxRecordLine; skipped unread
    NotJson,        // a character JSON does not allow there
    CutOff,         // the line ends inside the record: a write cut short
    NotAnObject,    // JSON, but not an object
    NestedTooDeep,  // deeper than any record nests
    Missing,        // a field every record has is not there
    Repeated,       // a field given twice
    // A field of another type than the record gives it.
    NotAString,
    NotAStringOrNull,
    NotAnInteger,  // also a number with a fraction or an exponent
    NotAnIntegerOrNull,
    NotAnObjectOrNull,
    NotAListOfStrings,
    OutOfRange,  // an integer beyond the field's range; `value` holds it
    NotATime,    // not ISO 8601 in UTC as IsoUtc writes it; `value` holds it
    NotAResult,  // none of the five results; `value` holds it
};

// A line longer than this (without its line end) is refused without being read whole.
inline constexpr std::size_t kMaxRecordLine = std::size_t{1} << 20;
// What a record's fields may hold.
inline constexpr std::int64_t kMaxSerialNumber = 65535;
// A run takes at most a day.
inline constexpr std::int64_t kMaxDurationMs = std::int64_t{24} * 3600 * 1000;
inline constexpr std::int64_t kMaxParameter = 65535;
inline constexpr std::int64_t kMaxExitCode = 255;
// Values reset on the write and on the read-back, each counted by the sensor in 16 bits.
inline constexpr std::int64_t kMaxResetCount = std::int64_t{2} * 65535;

struct RecordRefusal {
    std::uint64_t line = 0;  // numbered from 1
    RecordFault fault = RecordFault::NotJson;
    std::string field;  // as in the record, "sent.onTime" for a member of one; empty for the line
    std::string value;  // the offending value, at most kMaxShownValue bytes of it
    std::size_t column = 0;  // for NotJson: the byte where JSON ends, from 1
};
inline constexpr std::size_t kMaxShownValue = 40;

// What the summary takes from a record. The texts point into the reader and stay valid until
// its next line.
struct RecordLine {
    std::uint64_t line = 0;
    RecordResult result = RecordResult::Ok;
    std::optional<std::uint16_t> serialNumber;
    std::string_view link;
    std::optional<std::string_view> stableName;
    std::int64_t startMs = 0;  // since 1970
    std::int64_t durationMs = 0;
};

// One line taken apart: a record, or why it is none.
struct [[nodiscard]] RecordLineRead {
    std::optional<RecordLine> record;
    RecordRefusal refusal;  // when there is no record
};

// Where the texts of a line read the slow way are kept until the next line.
struct RecordTexts {
    std::string link;
    std::string stableName;
};

// What must follow a line in memory, readable, for it to be parsed in place.
inline constexpr std::size_t kRecordLinePadding = 64;

// Checks lines against the record's fields. A record's texts point into the line or the parser
// and stay valid until its next line. A line it cannot use is a refusal, never an exception.
class RecordLineParser {
  public:
    RecordLineParser();
    RecordLineParser(const RecordLineParser&) = delete;
    RecordLineParser& operator=(const RecordLineParser&) = delete;
    ~RecordLineParser();

    // One line, without its line end, followed by kRecordLinePadding readable bytes.
    RecordLineRead parse(std::string_view text, std::uint64_t number);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The refusal as the operator reads it: "line 2, serialNumber: 4294972007 is not in 0 to 65535".
// Control characters of the value are escaped.
[[nodiscard]] std::string RefusalText(const RecordRefusal& refusal, int language);

}  // namespace qv::cli
