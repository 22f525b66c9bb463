/*
 * Keeps a line-per-run record file and summarizes it. `RecordFile` appends each line with a single
 * write and an fsync, and `IsoUtc`/`ParseIsoUtc` turn times to and from millisecond UTC text.
 * `RecordReader` pulls lines through a fixed buffer filled from a file, a pipe or a supplied
 * source. It passes overlong lines over whole and hands every other line to its parser, which
 * yields a record or a refusal. `SummarizeRecord` drains a reader, tallying records by serial
 * number, and `RefusalText` words each refusal in the chosen language.
 */
#include "cli/Record.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "cli/Output.h"
#include "core/BilingualText.h"

namespace qv::cli {

// Regular files are accepted for both uses, FIFOs only for reading, so appending never writes into
// a pipe.
bool IsRecordFileType(unsigned mode, RecordAccess access) {
    return S_ISREG(mode) || (access == RecordAccess::Read && S_ISFIFO(mode));
}

RecordFile::~RecordFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string RecordFile::open(const std::string& path) {
    // A FIFO or a device in its place is refused before it is opened, and the open does not
    // block, should one appear in between.
    struct stat st {};
    // A failed stat, as for a file not there yet, goes on to the create, and so does a directory,
    // whose open for writing then fails with its own errno text.
    if (::stat(path.c_str(), &st) == 0 && !IsRecordFileType(st.st_mode, RecordAccess::Append) &&
        !S_ISDIR(st.st_mode)) {
        return "not a regular file";
    }
    // O_APPEND puts each write at the current end of the file, and the 0666 mode is narrowed by
    // the umask.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) {
        return std::strerror(errno);
    }
    // The type is checked again on the descriptor, since the path may have been replaced between
    // the stat and the open.
    if (::fstat(fd_, &st) != 0 || !IsRecordFileType(st.st_mode, RecordAccess::Append)) {
        ::close(fd_);
        fd_ = -1;
        return "not a regular file";
    }
    return "";
}

std::string RecordFile::append(const std::string& line) {
    // Line and newline go out in one write, so that with O_APPEND the line reaches the file whole.
    const std::string bytes = line + "\n";
    ssize_t written = -1;
    do {
        written = ::write(fd_, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        return std::strerror(errno);
    }
    // A second write could land after another run's line; a short one is reported instead.
    if (static_cast<std::size_t>(written) != bytes.size()) {
        return "only part of the line was written";
    }
    // The line is on disk before success is reported; an fsync error is returned even though the
    // bytes were written.
    if (::fsync(fd_) != 0) {
        return std::strerror(errno);
    }
    return "";
}

// Formats as YYYY-MM-DDTHH:MM:SS.mmmZ. Flooring to milliseconds and then to days keeps the time of
// day non-negative for times before the epoch as well. Example: 08:05:07 and 45 ms gives
// "…T08:05:07Z", and the fraction ".045" then goes in before the Z.
std::string IsoUtc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(time);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss clock{ms - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), long(clock.hours().count()),
                  long(clock.minutes().count()), static_cast<long long>(clock.seconds().count()));
    std::string out(text);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03lld",
                  static_cast<long long>(clock.subseconds().count()));
    // `size() - 1` is the position of the trailing Z.
    return out.insert(out.size() - 1, fraction);
}

namespace {

// Reads `count` decimal digits starting at `at`; any non-digit fails. Callers must keep `at +
// count` within the text.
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
    // The length test comes first, so through short-circuiting every digitsAt index stays within
    // the 24 characters.
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' || text[23] != 'Z' ||
        !digitsAt(text, 0, 4, y) || !digitsAt(text, 5, 2, mo) || !digitsAt(text, 8, 2, d) ||
        !digitsAt(text, 11, 2, h) || !digitsAt(text, 14, 2, mi) || !digitsAt(text, 17, 2, s) ||
        !digitsAt(text, 20, 3, ms)) {
        return std::nullopt;
    }
    const year_month_day date{year{static_cast<int>(y)}, month{mo}, day{d}};
    // `ok()` rejects dates such as February 30. A second of 60 is allowed and simply counts into
    // the next minute.
    if (!date.ok() || h > 23 || mi > 59 || s > 60) {
        return std::nullopt;
    }
    const auto at = sys_days{date} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
    // Milliseconds since the Unix epoch: "1970-01-01T00:00:01.500Z" gives 1500.
    return duration_cast<milliseconds>(at.time_since_epoch()).count();
}

const char* RecordResultName(RecordResult result) {
    switch (result) {
        case RecordResult::Ok:
            return "ok";
        case RecordResult::ResetBySensor:
            return "reset-by-sensor";
        case RecordResult::Mismatch:
            return "mismatch";
        case RecordResult::RefusedFirmware:
            return "refused-firmware";
        case RecordResult::Failed:
            return "failed";
    }
    // Reached only for a value outside the named results.
    return "failed";
}

namespace {

constexpr BilingualText kLineText{"Zeile ", "line "};
constexpr BilingualText kEmptyText{"leere Zeile", "empty line"};
constexpr BilingualText kTooLongText{"länger als 1 MiB, übersprungen",
                                     "longer than 1 MiB, skipped"};
constexpr BilingualText kNotJsonText{"kein JSON ab Byte ", "not JSON from byte "};
constexpr BilingualText kCutOffText{"endet vor dem Ende des Eintrags",
                                    "ends before the record does"};
constexpr BilingualText kNotAnObjectText{"kein JSON-Objekt", "not a JSON object"};
constexpr BilingualText kTooDeepText{"tiefer verschachtelt als ein Eintrag",
                                     "nested deeper than a record"};
constexpr BilingualText kMissingText{"fehlt", "missing"};
constexpr BilingualText kRepeatedText{"doppelt angegeben", "given twice"};
constexpr BilingualText kNotAStringText{"keine Zeichenkette", "not a string"};
constexpr BilingualText kNotAStringOrNullText{"weder Zeichenkette noch null",
                                              "neither a string nor null"};
constexpr BilingualText kNotAnIntegerText{"keine ganze Zahl", "not an integer"};
constexpr BilingualText kNotAnIntegerOrNullText{"weder ganze Zahl noch null",
                                                "neither an integer nor null"};
constexpr BilingualText kNotAnObjectOrNullText{"weder Objekt noch null",
                                               "neither an object nor null"};
constexpr BilingualText kNotAListText{"keine Liste von Zeichenketten", "not a list of strings"};
constexpr BilingualText kNotInText{" liegt nicht in 0 bis ", " is not in 0 to "};
constexpr BilingualText kNotATimeText{" ist keine Zeit nach ISO 8601 in UTC",
                                      " is not an ISO 8601 time in UTC"};
constexpr BilingualText kNotAResultText{
    " ist kein Ergebnis (ok, reset-by-sensor, mismatch, refused-firmware, failed)",
    " is not a result (ok, reset-by-sensor, mismatch, refused-firmware, failed)"};

// The upper bound quoted in an out-of-range message, chosen by field name; any field not named
// here is a parameter.
std::int64_t largestOf(const std::string& field) {
    if (field == "serialNumber") {
        return kMaxSerialNumber;
    }
    if (field == "durationMs") {
        return kMaxDurationMs;
    }
    if (field == "exitCode") {
        return kMaxExitCode;
    }
    if (field == "reset") {
        return kMaxResetCount;
    }
    return kMaxParameter;
}

}  // namespace

std::string RefusalText(const RecordRefusal& refusal, int language) {
    std::string text = kLineText.in(language) + std::to_string(refusal.line) + ", ";
    if (!refusal.field.empty()) {
        text += PrintableText(refusal.field) + ": ";
    }
    const std::string quoted = "\"" + PrintableText(refusal.value) + "\"";
    switch (refusal.fault) {
        case RecordFault::Empty:
            return text + kEmptyText.in(language);
        case RecordFault::TooLong:
            return text + kTooLongText.in(language);
        case RecordFault::NotJson:
            return text + kNotJsonText.in(language) + std::to_string(refusal.column);
        case RecordFault::CutOff:
            return text + kCutOffText.in(language);
        case RecordFault::NotAnObject:
            return text + kNotAnObjectText.in(language);
        case RecordFault::NestedTooDeep:
            return text + kTooDeepText.in(language);
        case RecordFault::Missing:
            return text + kMissingText.in(language);
        case RecordFault::Repeated:
            return text + kRepeatedText.in(language);
        case RecordFault::NotAString:
            return text + kNotAStringText.in(language);
        case RecordFault::NotAStringOrNull:
            return text + kNotAStringOrNullText.in(language);
        case RecordFault::NotAnInteger:
            return text + kNotAnIntegerText.in(language);
        case RecordFault::NotAnIntegerOrNull:
            return text + kNotAnIntegerOrNullText.in(language);
        case RecordFault::NotAnObjectOrNull:
            return text + kNotAnObjectOrNullText.in(language);
        case RecordFault::NotAListOfStrings:
            return text + kNotAListText.in(language);
        case RecordFault::OutOfRange:
            return text + PrintableText(refusal.value) + kNotInText.in(language) +
                   std::to_string(largestOf(refusal.field));
        case RecordFault::NotATime:
            return text + quoted + kNotATimeText.in(language);
        case RecordFault::NotAResult:
            return text + quoted + kNotAResultText.in(language);
    }
    return text;
}

// With a `source` the reader takes its bytes from that source rather than from a file descriptor.
RecordReader::RecordReader(Source source, std::size_t maxLine)
    : source_(std::move(source)), maxLine_(maxLine) {}

RecordReader::~RecordReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Returns why the path can't be read, with errno kept in `error_` for Failed. On success the
// descriptor is left blocking.
RecordOpen RecordReader::open(const std::string& path) {
    // The type is known before the open, so that a FIFO or a device is never opened for it; the
    // open does not block, should a FIFO appear in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error_ = errno;
        // A missing file is told apart from other stat failures.
        return error_ == ENOENT ? RecordOpen::Missing : RecordOpen::Failed;
    }
    if (S_ISDIR(st.st_mode)) {
        return RecordOpen::Directory;
    }
    if (!IsRecordFileType(st.st_mode, RecordAccess::Read)) {
        return RecordOpen::NotAFileOrPipe;
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        error_ = errno;
        return RecordOpen::Failed;
    }
    const auto refuse = [this](RecordOpen why) {
        ::close(fd_);
        fd_ = -1;
        return why;
    };
    if (::fstat(fd_, &st) != 0) {
        error_ = errno;
        return refuse(RecordOpen::Failed);
    }
    if (S_ISDIR(st.st_mode)) {
        return refuse(RecordOpen::Directory);
    }
    if (!IsRecordFileType(st.st_mode, RecordAccess::Read)) {
        return refuse(RecordOpen::NotAFileOrPipe);
    }
    // Sized for one full line, its newline and a chunk to read into. The last kRecordLinePadding
    // bytes are never read into.
    buffer_.resize(maxLine_ + 1 + kChunk + kRecordLinePadding);
    // A writer-less pipe would otherwise read as an empty record, indistinguishable from an empty
    // file.
    if (S_ISFIFO(st.st_mode)) {
        // A pipe without a writer reads as its end at once; one with a writer but nothing in it
        // yet would block, which here says "try again". Only then is the reading to wait.
        ssize_t n = -1;
        do {
            n = ::read(fd_, buffer_.data(), buffer_.size() - kRecordLinePadding);
        } while (n < 0 && errno == EINTR);
        if (n == 0) {
            return refuse(RecordOpen::PipeWithoutWriter);
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error_ = errno;
            return refuse(RecordOpen::Failed);
        }
        // Bytes read by this probe stay in the buffer as the start of the data; EAGAIN leaves it
        // empty.
        end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // From here on reads block until data or the end arrives.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error_ = errno;
        return refuse(RecordOpen::Failed);
    }
    return RecordOpen::Opened;
}

// Returns the byte count, 0 at the end, or a negative value on error, with errno kept in `error_`
// for the descriptor. Reads interrupted by a signal are retried.
std::ptrdiff_t RecordReader::fill(char* into, std::size_t room) {
    if (source_) {
        return source_(into, room);
    }
    ssize_t n = -1;
    do {
        n = ::read(fd_, into, room);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        error_ = errno;
    }
    return n;
}

// Returns the next record, a refusal of one line, the end, or a failure.
RecordRead RecordReader::next() {
    RecordRead read;
    // A failure sticks; once failed, every later call reports it without reading again.
    if (failed_) {
        read.kind = RecordReadKind::Failed;
        return read;
    }
    // Reached when the reader was never opened, as with a supplied source.
    if (buffer_.empty()) {
        buffer_.resize(maxLine_ + 1 + kChunk + kRecordLinePadding);
    }
    // Every line counts toward the line number. One longer than maxLine_ is refused without being
    // parsed.
    const auto lineRead = [&](std::string_view text) {
        ++line_;
        if (text.size() > maxLine_) {
            read.kind = RecordReadKind::Refused;
            read.refusal.line = line_;
            read.refusal.fault = RecordFault::TooLong;
            return read;
        }
        RecordLineRead parsed = parser_.parse(text, line_);
        if (parsed.record) {
            read.kind = RecordReadKind::Record;
            read.record = *parsed.record;
        } else {
            read.kind = RecordReadKind::Refused;
            read.refusal = std::move(parsed.refusal);
        }
        return read;
    };
    // The newline, or the end, of a line that was passed over: it counts as a single line and
    // yields a single refusal.
    const auto tooLong = [&]() {
        ++line_;
        skipping_ = false;
        read.kind = RecordReadKind::Refused;
        read.refusal.line = line_;
        read.refusal.fault = RecordFault::TooLong;
        return read;
    };
    while (true) {
        char* base = buffer_.data();
        // Only the unconsumed part, from begin_ to end_, is searched.
        if (begin_ < end_) {
            const void* found = std::memchr(base + begin_, '\n', end_ - begin_);
            if (found != nullptr) {
                const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - base);
                const std::string_view text(base + begin_, at - begin_);
                // The view still points into the buffer; the parse runs before any later fill can
                // move those bytes.
                begin_ = at + 1;
                if (skipping_) {
                    return tooLong();
                }
                return lineRead(text);
            }
        }
        // No line end in what is read: a line too long to keep is passed over to its end.
        if (skipping_ || end_ - begin_ > maxLine_) {
            // Without a newline, more than maxLine_ bytes can't become a valid line, so they are
            // dropped. Later fills are dropped too until a newline ends the line. With maxLine_
            // 10, eleven bytes and no newline start this skipping.
            skipping_ = true;
            begin_ = end_ = 0;
        }
        // At the end, a last line without a newline is still read.
        if (atEnd_) {
            if (skipping_) {
                return tooLong();
            }
            if (begin_ < end_) {
                const std::string_view text(base + begin_, end_ - begin_);
                begin_ = end_;
                return lineRead(text);
            }
            read.kind = RecordReadKind::End;
            return read;
        }
        // Moving the partial line to the start leaves at least kChunk + 1 bytes of room, since
        // that line holds at most maxLine_ bytes.
        if (begin_ > 0) {
            std::memmove(base, base + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        // The padding at the buffer's end is kept out of every read.
        const std::ptrdiff_t n = fill(base + end_, buffer_.size() - kRecordLinePadding - end_);
        if (n < 0) {
            failed_ = true;
            read.kind = RecordReadKind::Failed;
            return read;
        }
        // A zero read marks the end; the loop runs once more to hand out any partial last line.
        if (n == 0) {
            atEnd_ = true;
        } else {
            end_ += static_cast<std::size_t>(n);
        }
    }
}

}  // namespace qv::cli

namespace qv::cli {

namespace {

// A link's name is kept up to this length; longer ones are told apart by their hash as well.
constexpr std::size_t kKeptLink = 256;

// The tally for one serial number: its record count, a count for each result and the first link
// seen. That link is cut to kKeptLink, with the hash of the full name. It also holds whether any
// other link appeared and the result of the record that began last.
struct Tally {
    std::uint64_t records = 0;
    std::array<std::uint64_t, kRecordResultCount> results{};
    std::string link;
    std::size_t linkHash = 0;
    bool otherLinks = false;
    RecordResult latest = RecordResult::Ok;  // of the record that began last
    std::int64_t latestStartMs = 0;
};

}  // namespace

// Reads until the end or a failure. Sensors are the distinct serial numbers plus each record
// without one. `summary.results` counts the latest result of each serial and the result of each
// record without a serial.
RecordSummary SummarizeRecord(RecordReader& reader) {
    RecordSummary summary;
    // Serial numbers are 16 bits: one slot each, whatever the record's length.
    std::vector<Tally> bySerial(static_cast<std::size_t>(kMaxSerialNumber) + 1);
    // The slot index is the serial number itself, relying on the parser to keep it within 0 to
    // kMaxSerialNumber.
    std::uint64_t withoutSerial = 0;
    std::optional<std::int64_t> first, last;
    while (true) {
        const RecordRead read = reader.next();
        if (read.kind == RecordReadKind::End) {
            break;
        }
        if (read.kind == RecordReadKind::Failed) {
            summary.readFailed = true;
            break;
        }
        // Refusals beyond kKeptRefusals are counted but not kept.
        if (read.kind == RecordReadKind::Refused) {
            // A blank line holds no record and loses nothing.
            if (read.refusal.fault != RecordFault::Empty) {
                ++summary.refused;
                if (summary.refusals.size() < kKeptRefusals) {
                    summary.refusals.push_back(read.refusal);
                }
            }
            continue;
        }
        const RecordLine& record = read.record;
        ++summary.records;
        if (record.serialNumber) {
            // The adapter, whatever number the system gave it this time.
            const std::string_view link =
                record.stableName && !record.stableName->empty() ? *record.stableName : record.link;
            // A stable name is preferred when present and non-empty; otherwise the link itself is
            // used.
            const std::size_t hash = std::hash<std::string_view>{}(link);
            Tally& tally = bySerial[*record.serialNumber];
            if (tally.records == 0) {
                tally.link = std::string(link.substr(0, kKeptLink));
                tally.linkHash = hash;
            } else if (hash != tally.linkHash || link.substr(0, kKeptLink) != tally.link) {
                // Names that match in their first kKeptLink characters but differ later are told
                // apart by their hash.
                tally.otherLinks = true;
            }
            // Of two records that began at the same time, the later line is the later run.
            if (tally.records == 0 || record.startMs >= tally.latestStartMs) {
                // The `>=` lets a later line with the same start time win.
                tally.latest = record.result;
                tally.latestStartMs = record.startMs;
            }
            ++tally.records;
            ++tally.results[static_cast<std::size_t>(record.result)];
        } else {
            // A sensor that never told its serial number is one of its own.
            ++withoutSerial;
            ++summary.results[static_cast<std::size_t>(record.result)];
        }
        // Durations are at most a day and times within years 0 to 9999: no overflow.
        const std::int64_t end = record.startMs + record.durationMs;
        // The span runs from the earliest start to the latest end over all records, including
        // those without a serial.
        first = first ? std::min(*first, record.startMs) : record.startMs;
        last = last ? std::max(*last, end) : end;
    }
    // Each record without a serial counts as a sensor on its own.
    summary.sensors = withoutSerial;
    // Going up through the slots leaves `repeated` in order of serial number.
    for (std::size_t serial = 0; serial < bySerial.size(); ++serial) {
        Tally& tally = bySerial[serial];
        if (tally.records == 0) {
            continue;
        }
        ++summary.sensors;
        ++summary.results[static_cast<std::size_t>(tally.latest)];
        // A serial with one record counts as a sensor but is not listed as repeated.
        if (tally.records < 2) {
            continue;
        }
        // Counts the distinct results seen. A serial with more than one kind counts toward
        // `withOtherResults`.
        int results = 0;
        for (const std::uint64_t count : tally.results) {
            results += count > 0 ? 1 : 0;
        }
        summary.withOtherResults += results > 1 ? 1 : 0;
        summary.onOtherLinks += tally.otherLinks ? 1 : 0;
        // The link is moved, since this tally is not read again.
        summary.repeated.push_back({static_cast<std::uint16_t>(serial), tally.records,
                                    tally.results, std::move(tally.link), tally.otherLinks});
    }
    // Over less than a minute a rate says nothing: one run of 3 s would be 1,200 an hour.
    if (first && last && *last - *first >= kShortestRatedSpanMs) {
        // Example: 10 sensors over 7,200,000 ms gives 10 × 3,600,000 / 7,200,000 = 5 an hour.
        // Below kShortestRatedSpanMs the rate keeps its default.
        summary.sensorsPerHour = static_cast<double>(summary.sensors) * 3'600'000.0 /
                                 static_cast<double>(*last - *first);
    }
    return summary;
}

}  // namespace qv::cli
