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
    if (::stat(path.c_str(), &st) == 0 && !IsRecordFileType(st.st_mode, RecordAccess::Append) &&
        !S_ISDIR(st.st_mode)) {
        return "not a regular file";
    }
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) {
        return std::strerror(errno);
    }
    if (::fstat(fd_, &st) != 0 || !IsRecordFileType(st.st_mode, RecordAccess::Append)) {
        ::close(fd_);
        fd_ = -1;
        return "not a regular file";
    }
    return "";
}

std::string RecordFile::append(const std::string& line) {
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
    if (::fsync(fd_) != 0) {
        return std::strerror(errno);
    }
    return "";
}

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
    return out.insert(out.size() - 1, fraction);
}

namespace {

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
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' || text[23] != 'Z' ||
        !digitsAt(text, 0, 4, y) || !digitsAt(text, 5, 2, mo) || !digitsAt(text, 8, 2, d) ||
        !digitsAt(text, 11, 2, h) || !digitsAt(text, 14, 2, mi) || !digitsAt(text, 17, 2, s) ||
        !digitsAt(text, 20, 3, ms)) {
        return std::nullopt;
    }
    const year_month_day date{year{static_cast<int>(y)}, month{mo}, day{d}};
    if (!date.ok() || h > 23 || mi > 59 || s > 60) {
        return std::nullopt;
    }
    const auto at = sys_days{date} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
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
    return "failed";
}

namespace {

// Records nest two deep; a line nesting deeper than this is refused rather than followed.
constexpr int kMaxDepth = 32;

enum class Field {
    Time,
    Link,
    StableName,
    Firmware,
    Name,
    SerialNumber,
    Before,
    Sent,
    ReadBack,
    Result,
    Reset,
    Report,
    ExitCode,
    DurationMs,
    Other,
};
constexpr int kFieldCount = static_cast<int>(Field::Other);

constexpr std::string_view kFieldNames[kFieldCount] = {
    "time", "link",     "stableName", "firmware", "name",   "serialNumber", "before",
    "sent", "readBack", "result",     "reset",    "report", "exitCode",     "durationMs",
};

// The fields the summary cannot do without; the others are checked when they are there.
constexpr Field kRequired[] = {Field::Time, Field::Link, Field::SerialNumber, Field::Result,
                               Field::DurationMs};

Field fieldOf(std::string_view key) {
    for (int i = 0; i < kFieldCount; ++i) {
        if (kFieldNames[i] == key) {
            return static_cast<Field>(i);
        }
    }
    return Field::Other;
}

constexpr std::string_view kParameterNames[] = {"controlMode", "onTime", "offTime", "outs"};

// How a scan stopped early.
enum class Stop { None, Syntax, CutOff, TooDeep };

// A JSON scanner over one line that checks the grammar as nlohmann-json does (UTF-8 in strings,
// surrogate pairs, numbers) and takes apart only the record's own fields; everything else is
// only checked. It keeps no state beyond the line and `scratch`, so a line costs no allocation
// unless a text has escapes.
class LineScanner {
  public:
    LineScanner(std::string_view text, RecordTexts& texts)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), texts_(texts) {}

    RecordLineRead scan(std::uint64_t number);

  private:
    enum class Kind { String, Number, Object, Array, True, False, Null, Bad };

    struct Number {
        bool integer = false;  // no fraction, no exponent
        bool negative = false;
        bool overflow = false;  // beyond what an int64 holds
        std::int64_t magnitude = 0;
        std::string_view text;
    };

    void skipBlank() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) {
            ++p_;
        }
    }
    bool fail() {
        if (stop_ == Stop::None) {
            stop_ = p_ >= end_ ? Stop::CutOff : Stop::Syntax;
            stopAt_ = p_;
        }
        return false;
    }
    bool expect(char c) {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return fail();
    }
    Kind peek() const {
        if (p_ >= end_) {
            return Kind::Bad;
        }
        switch (*p_) {
            case '"':
                return Kind::String;
            case '{':
                return Kind::Object;
            case '[':
                return Kind::Array;
            case 't':
                return Kind::True;
            case 'f':
                return Kind::False;
            case 'n':
                return Kind::Null;
            default:
                return (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) ? Kind::Number : Kind::Bad;
        }
    }

    bool literal(std::string_view word);
    bool hex4(std::uint32_t& value);
    bool string(std::string_view* out, std::string* storage);
    bool number(Number* out);
    bool value(int depth);
    bool fieldValue(Field field, std::string_view key);
    bool parameters(std::string_view key);
    bool textField(std::string_view key, bool nullable, std::optional<std::string_view>& out);
    bool integerField(std::string_view key, bool nullable, std::int64_t max,
                      std::optional<std::int64_t>& out);

    // The first field that is not what the record holds; the line's grammar is still checked
    // to its end, so that a line that is no JSON is called so.
    void refuse(RecordFault fault, std::string_view field, std::string_view value = {}) {
        if (!fieldFault_) {
            fieldFault_ = fault;
            faultField_ = std::string(field);
            faultValue_ = std::string(value.substr(0, kMaxShownValue));
        }
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    RecordTexts& texts_;
    std::string scratch_, timeStorage_, resultStorage_;
    Stop stop_ = Stop::None;
    const char* stopAt_ = nullptr;
    std::string_view currentKey_;  // the top-level member being read, for a message
    std::optional<RecordFault> fieldFault_;
    std::string faultField_;
    std::string faultValue_;

    bool seen_[kFieldCount] = {};
    std::optional<std::string_view> result_, link_, stableName_, time_;
    std::optional<std::int64_t> serial_, duration_;
};

bool LineScanner::literal(std::string_view word) {
    for (const char c : word) {
        if (p_ >= end_ || *p_ != c) {
            return fail();
        }
        ++p_;
    }
    return true;
}

bool LineScanner::hex4(std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p_ >= end_) {
            return fail();
        }
        const char c = *p_;
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return fail();
        }
        value = value * 16 + digit;
        ++p_;
    }
    return true;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A string at p_. With `out`, its text: a view of the line when it has no escapes, else decoded
// into `storage`.
bool LineScanner::string(std::string_view* out, std::string* storage) {
    if (!expect('"')) {
        return false;
    }
    const char* start = p_;
    bool escaped = false;
    if (storage != nullptr) {
        storage->clear();
    }
    while (true) {
        if (p_ >= end_) {
            return fail();
        }
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            break;
        }
        if (c < 0x20) {
            return fail();
        }
        if (c == '\\') {
            if (!escaped && storage != nullptr) {
                storage->assign(start, p_);
            }
            escaped = true;
            ++p_;
            if (p_ >= end_) {
                return fail();
            }
            char plain = 0;
            switch (*p_) {
                case '"':
                case '\\':
                case '/':
                    plain = *p_;
                    break;
                case 'b':
                    plain = '\b';
                    break;
                case 'f':
                    plain = '\f';
                    break;
                case 'n':
                    plain = '\n';
                    break;
                case 'r':
                    plain = '\r';
                    break;
                case 't':
                    plain = '\t';
                    break;
                case 'u':
                    break;
                default:
                    return fail();
            }
            ++p_;
            if (plain != 0) {
                if (storage != nullptr) {
                    *storage += plain;
                }
                continue;
            }
            std::uint32_t cp = 0;
            if (!hex4(cp)) {
                return false;
            }
            if (cp >= 0xDC00 && cp <= 0xDFFF) {
                return fail();  // a low surrogate alone
            }
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                std::uint32_t low = 0;
                if (!expect('\\') || !expect('u') || !hex4(low)) {
                    return false;
                }
                if (low < 0xDC00 || low > 0xDFFF) {
                    return fail();
                }
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            if (storage != nullptr) {
                appendUtf8(*storage, cp);
            }
            continue;
        }
        // UTF-8: the lengths and ranges of RFC 3629, as nlohmann-json checks them.
        std::size_t length = 1;
        if (c >= 0x80) {
            const auto at = [&](std::size_t k) {
                return p_ + k < end_ ? static_cast<unsigned char>(p_[k]) : 0u;
            };
            const auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
                const unsigned b = at(k);
                return b >= lo && b <= hi;
            };
            bool ok = false;
            if (c >= 0xC2 && c <= 0xDF) {
                length = 2;
                ok = cont(1);
            } else if (c == 0xE0) {
                length = 3;
                ok = cont(1, 0xA0, 0xBF) && cont(2);
            } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
                length = 3;
                ok = cont(1) && cont(2);
            } else if (c == 0xED) {
                length = 3;
                ok = cont(1, 0x80, 0x9F) && cont(2);
            } else if (c == 0xF0) {
                length = 4;
                ok = cont(1, 0x90, 0xBF) && cont(2) && cont(3);
            } else if (c >= 0xF1 && c <= 0xF3) {
                length = 4;
                ok = cont(1) && cont(2) && cont(3);
            } else if (c == 0xF4) {
                length = 4;
                ok = cont(1, 0x80, 0x8F) && cont(2) && cont(3);
            }
            if (!ok) {
                // A sequence that runs past the line's end was cut off there.
                if (static_cast<std::size_t>(end_ - p_) < length) {
                    p_ = end_;
                }
                return fail();
            }
        }
        if (escaped && storage != nullptr) {
            storage->append(p_, length);
        }
        p_ += length;
    }
    if (out != nullptr) {
        *out = escaped && storage != nullptr ? std::string_view(*storage)
                                             : std::string_view(start, p_ - start);
    }
    ++p_;  // the closing quote
    return true;
}

// Whether a JSON number's text is within a double's range, read as the C locale writes it.
bool finiteNumber(std::string_view text) {
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(text);
    return std::isfinite(::strtod_l(copy.c_str(), nullptr, c));
}

bool LineScanner::number(Number* out) {
    const char* start = p_;
    Number n;
    if (p_ < end_ && *p_ == '-') {
        n.negative = true;
        ++p_;
    }
    if (p_ >= end_) {
        return fail();
    }
    if (*p_ == '0') {
        ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
            const int digit = *p_ - '0';
            if (n.magnitude > (INT64_MAX - digit) / 10) {
                n.overflow = true;
            } else {
                n.magnitude = n.magnitude * 10 + digit;
            }
            ++p_;
        }
    } else {
        return fail();
    }
    n.integer = true;
    if (p_ < end_ && *p_ == '.') {
        n.integer = false;
        ++p_;
        if (p_ >= end_ || *p_ < '0' || *p_ > '9') {
            return fail();
        }
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
            ++p_;
        }
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        n.integer = false;
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) {
            ++p_;
        }
        if (p_ >= end_ || *p_ < '0' || *p_ > '9') {
            return fail();
        }
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
            ++p_;
        }
    }
    n.text = std::string_view(start, p_ - start);
    // A number beyond a double is refused, as nlohmann-json, which writes the record, refuses
    // it; integers are exact up to 64 bits, and only longer ones and fractions reach here.
    if ((!n.integer || n.overflow) && !finiteNumber(n.text)) {
        p_ = start;
        return fail();
    }
    if (out != nullptr) {
        *out = n;
    }
    return true;
}

// Any value, checked and passed over.
bool LineScanner::value(int depth) {
    switch (peek()) {
        case Kind::String:
            return string(nullptr, nullptr);
        case Kind::Number:
            return number(nullptr);
        case Kind::True:
            return literal("true");
        case Kind::False:
            return literal("false");
        case Kind::Null:
            return literal("null");
        case Kind::Bad:
            return fail();
        case Kind::Object:
        case Kind::Array:
            break;
    }
    if (depth >= kMaxDepth) {
        if (stop_ == Stop::None) {
            stop_ = Stop::TooDeep;
        }
        return false;
    }
    const bool object = *p_ == '{';
    ++p_;
    skipBlank();
    if (p_ < end_ && *p_ == (object ? '}' : ']')) {
        ++p_;
        return true;
    }
    while (true) {
        if (object) {
            if (!string(nullptr, nullptr)) {
                return false;
            }
            skipBlank();
            if (!expect(':')) {
                return false;
            }
            skipBlank();
        }
        if (!value(depth + 1)) {
            return false;
        }
        skipBlank();
        if (p_ < end_ && *p_ == ',') {
            ++p_;
            skipBlank();
            continue;
        }
        return expect(object ? '}' : ']');
    }
}

bool LineScanner::textField(std::string_view key, bool nullable,
                            std::optional<std::string_view>& out) {
    const Kind kind = peek();
    if (kind == Kind::String) {
        std::string* storage = &scratch_;
        if (key == "link") {
            storage = &texts_.link;
        } else if (key == "stableName") {
            storage = &texts_.stableName;
        } else if (key == "time") {
            storage = &timeStorage_;
        } else if (key == "result") {
            storage = &resultStorage_;
        }
        std::string_view text;
        if (!string(&text, storage)) {
            return false;
        }
        out = text;
        return true;
    }
    if (kind == Kind::Null && nullable) {
        out.reset();
        return literal("null");
    }
    refuse(nullable ? RecordFault::NotAStringOrNull : RecordFault::NotAString, key);
    return value(1);
}

bool LineScanner::integerField(std::string_view key, bool nullable, std::int64_t max,
                               std::optional<std::int64_t>& out) {
    const Kind kind = peek();
    if (kind == Kind::Null && nullable) {
        out.reset();
        return literal("null");
    }
    if (kind != Kind::Number) {
        refuse(nullable ? RecordFault::NotAnIntegerOrNull : RecordFault::NotAnInteger, key);
        return value(1);
    }
    Number n;
    if (!number(&n)) {
        return false;
    }
    if (!n.integer) {
        refuse(nullable ? RecordFault::NotAnIntegerOrNull : RecordFault::NotAnInteger, key, n.text);
    } else if (n.overflow || n.magnitude > max || (n.negative && n.magnitude != 0)) {
        refuse(RecordFault::OutOfRange, key, n.text);
    } else {
        out = n.magnitude;
    }
    return true;
}

// before, sent, readBack: null or the four parameters, each 0 to 65535.
bool LineScanner::parameters(std::string_view key) {
    const Kind kind = peek();
    if (kind == Kind::Null) {
        return literal("null");
    }
    if (kind != Kind::Object) {
        refuse(RecordFault::NotAnObjectOrNull, key);
        return value(1);
    }
    ++p_;
    skipBlank();
    if (p_ < end_ && *p_ == '}') {
        ++p_;
        return true;
    }
    std::string member;
    while (true) {
        std::string_view name;
        if (!string(&name, &member)) {
            return false;
        }
        skipBlank();
        if (!expect(':')) {
            return false;
        }
        skipBlank();
        bool known = false;
        for (const std::string_view parameter : kParameterNames) {
            known = known || parameter == name;
        }
        if (known) {
            std::optional<std::int64_t> ignored;
            const std::string field = std::string(key) + "." + std::string(name);
            if (!integerField(field, false, kMaxParameter, ignored)) {
                return false;
            }
        } else if (!value(2)) {
            return false;
        }
        skipBlank();
        if (p_ < end_ && *p_ == ',') {
            ++p_;
            skipBlank();
            continue;
        }
        return expect('}');
    }
}

bool LineScanner::fieldValue(Field field, std::string_view key) {
    std::optional<std::string_view> text;
    std::optional<std::int64_t> integer;
    switch (field) {
        case Field::Time:
            if (!textField(key, false, text)) {
                return false;
            }
            time_ = text;
            return true;
        case Field::Link:
            if (!textField(key, false, text)) {
                return false;
            }
            link_ = text;
            return true;
        case Field::StableName:
            if (!textField(key, true, text)) {
                return false;
            }
            stableName_ = text;
            return true;
        case Field::Firmware:
        case Field::Name:
            return textField(key, true, text);
        case Field::Result:
            if (!textField(key, false, text)) {
                return false;
            }
            result_ = text;
            return true;
        case Field::SerialNumber:
            if (!integerField(key, true, kMaxSerialNumber, integer)) {
                return false;
            }
            serial_ = integer;
            return true;
        case Field::DurationMs:
            if (!integerField(key, false, kMaxDurationMs, integer)) {
                return false;
            }
            duration_ = integer;
            return true;
        case Field::ExitCode:
            return integerField(key, false, kMaxExitCode, integer);
        case Field::Before:
        case Field::Sent:
        case Field::ReadBack:
            return parameters(key);
        case Field::Reset:
            // The count of values reset, null when nothing was read back; a list of their
            // names in records written before resetItems.
            if (peek() != Kind::Array) {
                return integerField(key, true, kMaxResetCount, integer);
            }
            [[fallthrough]];
        case Field::Report: {
            if (peek() != Kind::Array) {
                refuse(RecordFault::NotAListOfStrings, key);
                return value(1);
            }
            ++p_;
            skipBlank();
            if (p_ < end_ && *p_ == ']') {
                ++p_;
                return true;
            }
            while (true) {
                if (peek() == Kind::String) {
                    if (!string(nullptr, nullptr)) {
                        return false;
                    }
                } else {
                    refuse(RecordFault::NotAListOfStrings, key);
                    if (!value(2)) {
                        return false;
                    }
                }
                skipBlank();
                if (p_ < end_ && *p_ == ',') {
                    ++p_;
                    skipBlank();
                    continue;
                }
                return expect(']');
            }
        }
        case Field::Other:
            break;
    }
    return value(1);
}

std::optional<RecordResult> resultNamed(std::string_view name) {
    for (int i = 0; i < kRecordResultCount; ++i) {
        const auto result = static_cast<RecordResult>(i);
        if (name == RecordResultName(result)) {
            return result;
        }
    }
    return std::nullopt;
}

RecordLineRead LineScanner::scan(std::uint64_t number) {
    RecordLineRead read;
    read.refusal.line = number;
    const auto refused = [&](RecordFault fault) {
        read.refusal.fault = fault;
        return read;
    };
    skipBlank();
    if (p_ >= end_) {
        return refused(RecordFault::Empty);
    }
    bool whole = false;
    std::string keyStorage;
    if (peek() != Kind::Object) {
        whole = value(0);
        if (whole) {
            skipBlank();
            whole = p_ >= end_ || fail();
        }
        if (whole) {
            return refused(RecordFault::NotAnObject);
        }
    } else {
        ++p_;
        skipBlank();
        whole = true;
        if (p_ < end_ && *p_ == '}') {
            ++p_;
        } else {
            while (whole) {
                std::string_view key;
                currentKey_ = {};
                if (!string(&key, &keyStorage)) {
                    whole = false;
                    break;
                }
                const Field field = fieldOf(key);
                currentKey_ = field == Field::Other ? std::string_view()
                                                    : kFieldNames[static_cast<int>(field)];
                if (field != Field::Other) {
                    const int index = static_cast<int>(field);
                    if (seen_[index]) {
                        refuse(RecordFault::Repeated, key);
                    }
                    seen_[index] = true;
                }
                skipBlank();
                if (!expect(':')) {
                    whole = false;
                    break;
                }
                skipBlank();
                if (!fieldValue(field, field == Field::Other ? key : kFieldNames[int(field)])) {
                    whole = false;
                    break;
                }
                currentKey_ = {};
                skipBlank();
                if (p_ < end_ && *p_ == ',') {
                    ++p_;
                    skipBlank();
                    continue;
                }
                whole = expect('}');
                break;
            }
        }
        if (whole) {
            skipBlank();
            whole = p_ >= end_ || fail();
        }
    }
    if (!whole) {
        read.refusal.field = std::string(currentKey_);
        if (stop_ == Stop::TooDeep) {
            return refused(RecordFault::NestedTooDeep);
        }
        if (stop_ == Stop::CutOff) {
            return refused(RecordFault::CutOff);
        }
        read.refusal.column = static_cast<std::size_t>(stopAt_ - begin_) + 1;
        return refused(RecordFault::NotJson);
    }
    if (fieldFault_) {
        read.refusal.field = faultField_;
        read.refusal.value = faultValue_;
        return refused(*fieldFault_);
    }
    for (const Field field : kRequired) {
        if (!seen_[static_cast<int>(field)]) {
            read.refusal.field = std::string(kFieldNames[static_cast<int>(field)]);
            return refused(RecordFault::Missing);
        }
    }
    const std::optional<RecordResult> result = resultNamed(*result_);
    if (!result) {
        read.refusal.field = "result";
        read.refusal.value = std::string(result_->substr(0, kMaxShownValue));
        return refused(RecordFault::NotAResult);
    }
    const std::optional<std::int64_t> start = ParseIsoUtc(*time_);
    if (!start) {
        read.refusal.field = "time";
        read.refusal.value = std::string(time_->substr(0, kMaxShownValue));
        return refused(RecordFault::NotATime);
    }
    RecordLine record;
    record.line = number;
    record.result = *result;
    if (serial_) {
        record.serialNumber = static_cast<std::uint16_t>(*serial_);
    }
    record.link = *link_;
    if (stableName_) {
        record.stableName = *stableName_;
    }
    record.startMs = *start;
    record.durationMs = *duration_;
    read.record = record;
    return read;
}

}  // namespace

RecordLineRead ParseRecordLine(std::string_view text, std::uint64_t number, RecordTexts& texts) {
    LineScanner scanner(text, texts);
    return scanner.scan(number);
}

namespace {

constexpr BilingualText kLineText{"Zeile ", "line "};
constexpr BilingualText kEmptyText{"leere Zeile", "empty line"};
constexpr BilingualText kTooLongText{"laenger als 1 MiB, uebersprungen",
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

RecordReader::RecordReader(Source source, std::size_t maxLine)
    : source_(std::move(source)), maxLine_(maxLine) {}

RecordReader::~RecordReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

RecordOpen RecordReader::open(const std::string& path) {
    // The type is known before the open, so that a FIFO or a device is never opened for it; the
    // open does not block, should a FIFO appear in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error_ = errno;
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
    buffer_.resize(maxLine_ + 1 + kChunk);
    if (S_ISFIFO(st.st_mode)) {
        // A pipe without a writer reads as its end at once; one with a writer but nothing in it
        // yet would block, which here says "try again". Only then is the reading to wait.
        ssize_t n = -1;
        do {
            n = ::read(fd_, buffer_.data(), buffer_.size());
        } while (n < 0 && errno == EINTR);
        if (n == 0) {
            return refuse(RecordOpen::PipeWithoutWriter);
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error_ = errno;
            return refuse(RecordOpen::Failed);
        }
        end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error_ = errno;
        return refuse(RecordOpen::Failed);
    }
    return RecordOpen::Opened;
}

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

RecordRead RecordReader::next() {
    RecordRead read;
    if (failed_) {
        read.kind = RecordReadKind::Failed;
        return read;
    }
    if (buffer_.empty()) {
        buffer_.resize(maxLine_ + 1 + kChunk);
    }
    const auto lineRead = [&](std::string_view text) {
        ++line_;
        if (text.size() > maxLine_) {
            read.kind = RecordReadKind::Refused;
            read.refusal.line = line_;
            read.refusal.fault = RecordFault::TooLong;
            return read;
        }
        RecordLineRead parsed = ParseRecordLine(text, line_, texts_);
        if (parsed.record) {
            read.kind = RecordReadKind::Record;
            read.record = *parsed.record;
        } else {
            read.kind = RecordReadKind::Refused;
            read.refusal = std::move(parsed.refusal);
        }
        return read;
    };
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
        if (begin_ < end_) {
            const void* found = std::memchr(base + begin_, '\n', end_ - begin_);
            if (found != nullptr) {
                const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - base);
                const std::string_view text(base + begin_, at - begin_);
                begin_ = at + 1;
                if (skipping_) {
                    return tooLong();
                }
                return lineRead(text);
            }
        }
        // No line end in what is read: a line too long to keep is passed over to its end.
        if (skipping_ || end_ - begin_ > maxLine_) {
            skipping_ = true;
            begin_ = end_ = 0;
        }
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
        if (begin_ > 0) {
            std::memmove(base, base + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        const std::ptrdiff_t n = fill(base + end_, buffer_.size() - end_);
        if (n < 0) {
            failed_ = true;
            read.kind = RecordReadKind::Failed;
            return read;
        }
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

RecordSummary SummarizeRecord(RecordReader& reader) {
    RecordSummary summary;
    // Serial numbers are 16 bits: one slot each, whatever the record's length.
    std::vector<Tally> bySerial(static_cast<std::size_t>(kMaxSerialNumber) + 1);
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
            const std::size_t hash = std::hash<std::string_view>{}(link);
            Tally& tally = bySerial[*record.serialNumber];
            if (tally.records == 0) {
                tally.link = std::string(link.substr(0, kKeptLink));
                tally.linkHash = hash;
            } else if (hash != tally.linkHash || link.substr(0, kKeptLink) != tally.link) {
                tally.otherLinks = true;
            }
            // Of two records that began at the same time, the later line is the later run.
            if (tally.records == 0 || record.startMs >= tally.latestStartMs) {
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
        first = first ? std::min(*first, record.startMs) : record.startMs;
        last = last ? std::max(*last, end) : end;
    }
    summary.sensors = withoutSerial;
    for (std::size_t serial = 0; serial < bySerial.size(); ++serial) {
        Tally& tally = bySerial[serial];
        if (tally.records == 0) {
            continue;
        }
        ++summary.sensors;
        ++summary.results[static_cast<std::size_t>(tally.latest)];
        if (tally.records < 2) {
            continue;
        }
        int results = 0;
        for (const std::uint64_t count : tally.results) {
            results += count > 0 ? 1 : 0;
        }
        summary.withOtherResults += results > 1 ? 1 : 0;
        summary.onOtherLinks += tally.otherLinks ? 1 : 0;
        summary.repeated.push_back({static_cast<std::uint16_t>(serial), tally.records,
                                    tally.results, std::move(tally.link), tally.otherLinks});
    }
    if (first && last && *last > *first) {
        summary.sensorsPerHour = static_cast<double>(summary.sensors) * 3'600'000.0 /
                                 static_cast<double>(*last - *first);
    }
    return summary;
}

}  // namespace qv::cli
