#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::cli {

// The provisioning record: a file of JSON lines that many runs of the tool append to at once.
// Each line goes out in one write(2) on a descriptor opened with O_APPEND, so the lines of
// parallel runs never interleave, and is flushed to the disk before the run ends.
class RecordFile {
  public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    // Opens `path` for appending, creating it when missing. Returns the reason it cannot be
    // written, or an empty text.
    std::string open(const std::string& path);
    // Appends `line` and a line break. Returns the reason it failed, or an empty text.
    std::string append(const std::string& line);

  private:
    int fd_ = -1;
};

// `time` as ISO 8601 in UTC with milliseconds: 2026-05-04T07:08:09.123Z.
std::string IsoUtc(std::chrono::system_clock::time_point time);
// Milliseconds since 1970 of a time written as IsoUtc writes it; nothing for any other text.
[[nodiscard]] std::optional<std::int64_t> ParseIsoUtc(std::string_view text);

// What a record's file may be. Appending needs a regular file; reading also takes a pipe that a
// program writes the record into (`summary <(zcat line3.jsonl.gz)`). A device, a socket or a
// FIFO is never appended to, and a FIFO nobody writes is not waited on.
enum class RecordAccess { Append, Read };
[[nodiscard]] bool IsRecordFileType(unsigned mode, RecordAccess access);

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
inline constexpr std::int64_t kMaxDurationMs = 24 * 3600 * 1000;  // a run takes at most a day
inline constexpr std::int64_t kMaxParameter = 65535;
inline constexpr std::int64_t kMaxExitCode = 255;
// Values reset on the write and on the read-back, each counted by the sensor in 16 bits.
inline constexpr std::int64_t kMaxResetCount = 2 * 65535;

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
struct RecordLineRead {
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
    [[nodiscard]] RecordLineRead parse(std::string_view text, std::uint64_t number);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The refusal as the operator reads it: "line 2, serialNumber: 4294972007 is not in 0 to 65535".
// Control characters of the value are escaped.
[[nodiscard]] std::string RefusalText(const RecordRefusal& refusal, int language);

enum class RecordOpen {
    Opened,
    Missing,
    Directory,
    NotAFileOrPipe,     // a device or a socket
    PipeWithoutWriter,  // a FIFO or pipe nobody has open for writing
    Failed,             // the system's error: error()
};

enum class RecordReadKind { Record, Refused, End, Failed };

struct RecordRead {
    RecordReadKind kind = RecordReadKind::End;
    RecordLine record;      // for Record
    RecordRefusal refusal;  // for Refused
};

// Reads a record line by line, in a buffer of fixed size, whatever the lines hold.
class RecordReader {
  public:
    // Reads at most `room` bytes into `into`: the count, 0 at the end, negative on failure.
    using Source = std::function<std::ptrdiff_t(char* into, std::size_t room)>;

    RecordReader() = default;
    // Reads from `source` rather than a file, lines up to `maxLine` bytes.
    explicit RecordReader(Source source, std::size_t maxLine = kMaxRecordLine);
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader();

    // Opens `path` without blocking: a regular file, or a pipe with a writer.
    [[nodiscard]] RecordOpen open(const std::string& path);
    // errno of RecordOpen::Failed and RecordReadKind::Failed.
    [[nodiscard]] int error() const { return error_; }

    // The next line: a record, a refusal, the end, or a failure to read.
    [[nodiscard]] RecordRead next();

  private:
    // Room beyond the longest line, so that reads stay large while a long line is kept.
    static constexpr std::size_t kChunk = 64 * 1024;

    [[nodiscard]] std::ptrdiff_t fill(char* into, std::size_t room);

    int fd_ = -1;
    Source source_;
    std::size_t maxLine_ = kMaxRecordLine;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // of the unread bytes in buffer_
    std::size_t end_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
    bool skipping_ = false;  // passing over the rest of a line too long to keep
    int error_ = 0;
    std::uint64_t line_ = 0;
    RecordLineParser parser_;
};

// A sensor with more than one record.
struct RepeatedSensor {
    std::uint16_t serialNumber = 0;
    std::uint64_t records = 0;
    std::array<std::uint64_t, kRecordResultCount> results{};  // by RecordResult
    std::string link;         // of its first record: the by-id name when it had one
    bool otherLinks = false;  // recorded on another link too
};

struct RecordSummary {
    std::uint64_t records = 0;
    std::uint64_t sensors = 0;  // serial numbers, each once, and every record without one
    // The sensors by the result of their latest record (the one that began last), by
    // RecordResult: whether a sensor passed is what its last run left it at.
    std::array<std::uint64_t, kRecordResultCount> results{};
    std::uint64_t withOtherResults = 0;    // repeated sensors whose records differ in result
    std::uint64_t onOtherLinks = 0;        // repeated sensors recorded on more than one link
    std::vector<RepeatedSensor> repeated;  // by serial number
    // Sensors, from the first start to the last end; none over less than kShortestRatedSpanMs.
    std::optional<double> sensorsPerHour;
    std::uint64_t refused = 0;            // lines that are no record; empty ones not counted
    std::vector<RecordRefusal> refusals;  // the first kKeptRefusals of them
    bool readFailed = false;              // the reader's error() says why
};
inline constexpr std::size_t kKeptRefusals = 100;
inline constexpr std::int64_t kShortestRatedSpanMs = 60'000;

// Reads `reader` to its end. What it keeps grows with the sensors, not with the records.
[[nodiscard]] RecordSummary SummarizeRecord(RecordReader& reader);

}  // namespace qv::cli
