// One record line taken apart. simdjson reads the lines that are records, nlohmann-json's SAX
// interface the lines that are not. simdjson validates a whole line at more than a gigabyte a
// second but says only that a line is no JSON, not where; a refusal names the byte, the field
// and the fault, and nlohmann-json's parser, which wrote the record, tells them apart. So a
// line goes to nlohmann-json only when simdjson cannot take it as a record, and whatever
// nlohmann-json decides is the answer: the two parsers never disagree in what the operator is
// told.

#include "cli/RecordLine.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/RecordTime.h"
#include "parameters/ParameterTable.h"

namespace qv::cli {

namespace {

static_assert(kRecordLinePadding >= simdjson::SIMDJSON_PADDING);

// Records nest two deep; a line nesting deeper than this is refused rather than followed.
constexpr std::size_t kMaxDepth = 32;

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

std::string_view nameOf(Field field) {
    return field == Field::Other ? std::string_view() : kFieldNames[static_cast<int>(field)];
}

bool isParameter(std::string_view name) {
    for (const Parameter& parameter : kParameters) {
        if (parameter.jsonKey == name) {
            return true;
        }
    }
    return false;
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

// The largest value of an integer field, and whether it may be null.
struct IntegerRange {
    std::int64_t max = 0;
    bool nullable = false;
};

std::optional<IntegerRange> integerRangeOf(Field field) {
    switch (field) {
        case Field::SerialNumber:
            return IntegerRange{kMaxSerialNumber, true};
        case Field::DurationMs:
            return IntegerRange{kMaxDurationMs, false};
        case Field::ExitCode:
            return IntegerRange{kMaxExitCode, false};
        default:
            return std::nullopt;
    }
}

// What the summary keeps of a line, before it becomes a RecordLine.
struct Taken {
    std::optional<std::string_view> time, link, stableName, result;
    std::optional<std::int64_t> serial, duration;
    bool seen[kFieldCount] = {};
};

// A line whose every field is what the record holds, as a RecordLine; nothing when it is not,
// with the field, the value and the fault in `refusal` when one of them says why.
std::optional<RecordLine> recordOf(const Taken& taken, std::uint64_t number,
                                   RecordRefusal& refusal) {
    for (const Field field : kRequired) {
        if (!taken.seen[static_cast<int>(field)]) {
            refusal.field = std::string(nameOf(field));
            refusal.fault = RecordFault::Missing;
            return std::nullopt;
        }
    }
    const std::optional<RecordResult> result = resultNamed(*taken.result);
    if (!result) {
        refusal.field = "result";
        refusal.value = std::string(taken.result->substr(0, kMaxShownValue));
        refusal.fault = RecordFault::NotAResult;
        return std::nullopt;
    }
    const std::optional<std::int64_t> start = ParseIsoUtc(*taken.time);
    if (!start) {
        refusal.field = "time";
        refusal.value = std::string(taken.time->substr(0, kMaxShownValue));
        refusal.fault = RecordFault::NotATime;
        return std::nullopt;
    }
    RecordLine record;
    record.line = number;
    record.result = *result;
    if (taken.serial) {
        record.serialNumber = static_cast<std::uint16_t>(*taken.serial);
    }
    record.link = *taken.link;
    record.stableName = taken.stableName;
    record.startMs = *start;
    record.durationMs = *taken.duration;
    return record;
}

// ---- simdjson: the lines that are records ----

using simdjson::dom::element;
using simdjson::dom::element_type;

bool isStringOrNull(element value) {
    return value.is_string() || value.is_null();
}

bool integerWithin(element value, std::int64_t max, std::optional<std::int64_t>& out) {
    std::int64_t integer = 0;
    if (value.type() != element_type::INT64 || value.get_int64().get(integer) || integer < 0 ||
        integer > max) {
        return false;
    }
    out = integer;
    return true;
}

bool listOfStrings(element value) {
    simdjson::dom::array list;
    if (value.get_array().get(list)) {
        return false;
    }
    for (const element item : list) {
        if (!item.is_string()) {
            return false;
        }
    }
    return true;
}

bool parametersOrNull(element value) {
    if (value.is_null()) {
        return true;
    }
    simdjson::dom::object members;
    if (value.get_object().get(members)) {
        return false;
    }
    for (const simdjson::dom::key_value_pair member : members) {
        std::optional<std::int64_t> ignored;
        if (isParameter(member.key) && !integerWithin(member.value, kMaxParameter, ignored)) {
            return false;
        }
    }
    return true;
}

// Whether `value` is what `field` holds, kept in `taken` when the summary needs it.
bool takeField(Field field, element value, Taken& taken) {
    std::string_view text;
    switch (field) {
        case Field::Time:
        case Field::Link:
        case Field::Result:
            if (value.get_string().get(text)) {
                return false;
            }
            (field == Field::Time   ? taken.time
             : field == Field::Link ? taken.link
                                    : taken.result) = text;
            return true;
        case Field::StableName:
            if (!value.is_null() && value.get_string().get(text)) {
                return false;
            }
            taken.stableName = value.is_null() ? std::nullopt : std::optional(text);
            return true;
        case Field::Firmware:
        case Field::Name:
            return isStringOrNull(value);
        case Field::SerialNumber:
            taken.serial.reset();
            return value.is_null() || integerWithin(value, kMaxSerialNumber, taken.serial);
        case Field::DurationMs:
            return integerWithin(value, kMaxDurationMs, taken.duration);
        case Field::ExitCode: {
            std::optional<std::int64_t> ignored;
            return integerWithin(value, kMaxExitCode, ignored);
        }
        case Field::Before:
        case Field::Sent:
        case Field::ReadBack:
            return parametersOrNull(value);
        case Field::Reset: {
            std::optional<std::int64_t> ignored;
            return value.is_null() || integerWithin(value, kMaxResetCount, ignored) ||
                   listOfStrings(value);
        }
        case Field::Report:
            return listOfStrings(value);
        case Field::Other:
            return true;
    }
    return false;
}

// The record of a line, when simdjson takes it as JSON and every field is as the record holds
// it; nothing for any line with something to refuse.
std::optional<RecordLine> readQuickly(simdjson::dom::parser& parser, std::string_view text,
                                      std::uint64_t number) {
    simdjson::dom::object object;
    if (parser.max_depth() > kMaxDepth ||
        parser.parse(text.data(), text.size(), false).get_object().get(object)) {
        return std::nullopt;
    }
    Taken taken;
    for (const simdjson::dom::key_value_pair member : object) {
        const Field field = fieldOf(member.key);
        if (field != Field::Other) {
            bool& seen = taken.seen[static_cast<int>(field)];
            if (seen) {
                return std::nullopt;
            }
            seen = true;
        }
        if (!takeField(field, member.value, taken)) {
            return std::nullopt;
        }
    }
    RecordRefusal ignored;
    return recordOf(taken, number, ignored);
}

// ---- nlohmann-json: the lines that are not, and where ----

using Json = nlohmann::json;

// How the parse stopped early.
enum class Stop { None, Syntax, CutOff, TooDeep };

bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The length of the number or the literal that begins at `at`; the token is one nlohmann-json
// read whole.
std::size_t tokenLength(std::string_view text, std::size_t at) {
    const auto digits = [&](std::size_t i) {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i;
    };
    std::size_t i = at;
    if (text[i] == 't' || text[i] == 'n') {
        return 4;
    }
    if (text[i] == 'f') {
        return 5;
    }
    i += text[i] == '-' ? 1 : 0;
    i = i < text.size() && text[i] == '0' ? i + 1 : digits(i);
    if (i + 1 < text.size() && text[i] == '.') {
        i = digits(i + 1);
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        i += i < text.size() && (text[i] == '+' || text[i] == '-') ? 1 : 0;
        i = digits(i);
    }
    return std::max<std::size_t>(i - at, 1);
}

// The byte, from 0, where the token ending at `last` begins; the token is one nlohmann-json
// read whole, only in the wrong place.
std::size_t tokenStart(std::string_view text, std::size_t last) {
    const char c = text[last];
    std::size_t at = last;
    if (c == '"') {
        // Back to the opening quote: the first one not escaped by an odd run of backslashes.
        while (at > 0) {
            --at;
            if (text[at] != '"') {
                continue;
            }
            std::size_t slashes = 0;
            while (at > slashes && text[at - slashes - 1] == '\\') {
                ++slashes;
            }
            if (slashes % 2 == 0) {
                return at;
            }
        }
        return at;
    }
    const bool number = isNumberChar(c);
    const bool word = c >= 'a' && c <= 'z';
    if (!number && !word) {
        return at;
    }
    while (at > 0 && ((number && isNumberChar(text[at - 1])) ||
                      (word && text[at - 1] >= 'a' && text[at - 1] <= 'z'))) {
        --at;
    }
    // Tokens may stand without a blank between them ("01", "truefalse"): the last of them.
    while (at + tokenLength(text, at) <= last) {
        at += tokenLength(text, at);
    }
    return at;
}

// The length of the UTF-8 sequence a byte begins; 0 for a byte that begins none.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// The first byte of the UTF-8 sequence that byte `bad` ill-forms: a refusal names where the
// character begins, not the byte inside it that gave it away.
std::size_t sequenceStart(std::string_view text, std::size_t bad) {
    for (std::size_t back = 1; back <= 3 && back <= bad; ++back) {
        const auto byte = static_cast<unsigned char>(text[bad - back]);
        if (byte >= 0x80 && byte <= 0xBF) {
            continue;  // a continuation byte: the lead is further back
        }
        return sequenceLength(byte) > back ? bad - back : bad;
    }
    return bad;
}

// Takes a line apart event by event, checking the record's fields as they pass: the first
// field that is not what the record holds is kept, and the grammar is still checked to the
// line's end, so that a line that is no JSON is called so.
class RecordSax : public nlohmann::json_sax<Json> {
  public:
    RecordSax(std::string_view text, RecordTexts& texts) : text_(text), texts_(texts) {}

    [[nodiscard]] RecordLineRead finish(bool parsed, std::uint64_t number);

    bool null() override { return scalar(Kind::Null); }
    bool boolean(bool /*value*/) override { return scalar(Kind::Other); }
    bool number_integer(number_integer_t value) override {
        return integer(std::to_string(value), value >= 0 ? std::optional(value) : std::nullopt,
                       value < 0);
    }
    bool number_unsigned(number_unsigned_t value) override {
        const bool fits = value <= static_cast<number_unsigned_t>(INT64_MAX);
        return integer(std::to_string(value),
                       fits ? std::optional(static_cast<std::int64_t>(value)) : std::nullopt,
                       !fits);
    }
    bool number_float(number_float_t /*value*/, const string_t& text) override {
        // An integer beyond 64 bits arrives here; it is out of range, not a fraction.
        const bool integral = text.find_first_of(".eE") == std::string::npos;
        number_ = text;
        return integral ? integer(text, std::nullopt, true) : scalar(Kind::Fraction);
    }
    bool string(string_t& value) override {
        string_ = std::move(value);
        return scalar(Kind::String);
    }
    bool binary(binary_t& /*value*/) override { return scalar(Kind::Other); }
    bool start_object(std::size_t /*size*/) override { return open(Kind::Object); }
    bool start_array(std::size_t /*size*/) override { return open(Kind::Array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& key) override;
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& error) override;

  private:
    enum class Kind { Null, String, Integer, Fraction, Object, Array, Other };
    enum class Inside { Field, Parameters, List };

    bool integer(std::string text, std::optional<std::int64_t> value, bool outOfRange) {
        number_ = std::move(text);
        integer_ = value;
        integerOutOfRange_ = outOfRange;
        return scalar(Kind::Integer);
    }
    bool scalar(Kind kind) {
        onValue(kind);
        if (depth_ == 1) {
            currentKey_ = {};  // the field's value is read
        }
        return true;
    }
    bool open(Kind kind) {
        onValue(kind);
        if (++depth_ > kMaxDepth) {
            stop_ = Stop::TooDeep;
            return false;
        }
        return true;
    }
    bool close() {
        if (--depth_ == 1) {
            inside_ = Inside::Field;
            currentKey_ = {};
        }
        return true;
    }

    void onValue(Kind kind);
    void fieldValue(Kind kind);
    // A text field; `out` (and `storage`, which keeps its text) is null for one not taken.
    void textField(Kind kind, bool nullable, std::optional<std::string_view>* out,
                   std::string* storage);
    void parametersField(Kind kind);  // before, sent, readBack
    void listField(Kind kind);        // reset, report
    void integerField(Kind kind, std::string_view key, IntegerRange range,
                      std::optional<std::int64_t>* out);
    void refuse(RecordFault fault, std::string_view field, std::string_view value = {}) {
        if (!fieldFault_) {
            fieldFault_ = fault;
            faultField_ = std::string(field);
            faultValue_ = std::string(value.substr(0, kMaxShownValue));
        }
    }

    std::string_view text_;
    RecordTexts& texts_;
    std::size_t depth_ = 0;
    bool topIsObject_ = false;
    Field field_ = Field::Other;
    std::string_view currentKey_;  // the top-level member being read, for a message
    Inside inside_ = Inside::Field;
    std::string member_;  // of the parameters being read, when it is one of the four
    std::string string_;
    std::string number_;
    std::optional<std::int64_t> integer_;
    bool integerOutOfRange_ = false;

    Stop stop_ = Stop::None;
    std::size_t column_ = 0;
    std::optional<RecordFault> fieldFault_;
    std::string faultField_, faultValue_;
    std::string time_, result_;
    Taken taken_;
};

bool RecordSax::key(string_t& key) {
    if (depth_ == 1) {
        field_ = fieldOf(key);
        currentKey_ = nameOf(field_);
        if (field_ != Field::Other) {
            bool& seen = taken_.seen[static_cast<int>(field_)];
            if (seen) {
                refuse(RecordFault::Repeated, key);
            }
            seen = true;
        }
    } else if (depth_ == 2 && inside_ == Inside::Parameters) {
        member_ = isParameter(key) ? std::string(currentKey_) + "." + key : std::string();
    }
    return true;
}

void RecordSax::onValue(Kind kind) {
    if (depth_ == 0) {
        topIsObject_ = kind == Kind::Object;
    } else if (depth_ == 1) {
        fieldValue(kind);
    } else if (depth_ == 2 && inside_ == Inside::Parameters && !member_.empty()) {
        integerField(kind, member_, {kMaxParameter, false}, nullptr);
    } else if (depth_ == 2 && inside_ == Inside::List && kind != Kind::String) {
        refuse(RecordFault::NotAListOfStrings, currentKey_);
    }
}

void RecordSax::integerField(Kind kind, std::string_view key, IntegerRange range,
                             std::optional<std::int64_t>* out) {
    if (kind == Kind::Null && range.nullable) {
        if (out != nullptr) {
            out->reset();
        }
        return;
    }
    const RecordFault notAnInteger =
        range.nullable ? RecordFault::NotAnIntegerOrNull : RecordFault::NotAnInteger;
    if (kind == Kind::Fraction) {
        refuse(notAnInteger, key, number_);
    } else if (kind != Kind::Integer) {
        refuse(notAnInteger, key);
    } else if (integerOutOfRange_ || !integer_ || *integer_ > range.max) {
        refuse(RecordFault::OutOfRange, key, number_);
    } else if (out != nullptr) {
        *out = integer_;
    }
}

void RecordSax::textField(Kind kind, bool nullable, std::optional<std::string_view>* out,
                          std::string* storage) {
    if (kind == Kind::String) {
        if (out != nullptr) {
            *storage = string_;
            *out = *storage;
        }
    } else if (kind == Kind::Null && nullable) {
        if (out != nullptr) {
            out->reset();
        }
    } else {
        refuse(nullable ? RecordFault::NotAStringOrNull : RecordFault::NotAString, currentKey_);
    }
}

void RecordSax::parametersField(Kind kind) {
    if (kind == Kind::Object) {
        inside_ = Inside::Parameters;
        member_.clear();
    } else if (kind != Kind::Null) {
        refuse(RecordFault::NotAnObjectOrNull, currentKey_);
    }
}

void RecordSax::listField(Kind kind) {
    // reset: the count of values reset, null when nothing was read back; a list of their names
    // in records written before resetItems.
    if (kind == Kind::Array) {
        inside_ = Inside::List;
    } else if (field_ == Field::Reset) {
        integerField(kind, currentKey_, {kMaxResetCount, true}, nullptr);
    } else {
        refuse(RecordFault::NotAListOfStrings, currentKey_);
    }
}

void RecordSax::fieldValue(Kind kind) {
    switch (field_) {
        case Field::Time:
            return textField(kind, false, &taken_.time, &time_);
        case Field::Link:
            return textField(kind, false, &taken_.link, &texts_.link);
        case Field::Result:
            return textField(kind, false, &taken_.result, &result_);
        case Field::StableName:
            return textField(kind, true, &taken_.stableName, &texts_.stableName);
        case Field::Firmware:
        case Field::Name:
            return textField(kind, true, nullptr, nullptr);
        case Field::SerialNumber:
            return integerField(kind, currentKey_, *integerRangeOf(field_), &taken_.serial);
        case Field::DurationMs:
            return integerField(kind, currentKey_, *integerRangeOf(field_), &taken_.duration);
        case Field::ExitCode:
            return integerField(kind, currentKey_, *integerRangeOf(field_), nullptr);
        case Field::Before:
        case Field::Sent:
        case Field::ReadBack:
            return parametersField(kind);
        case Field::Reset:
        case Field::Report:
            return listField(kind);
        case Field::Other:
            return;
    }
}

bool RecordSax::parse_error(std::size_t position, const std::string& /*lastToken*/,
                            const nlohmann::detail::exception& error) {
    // `position` counts the bytes read, the one that gave the fault away included; reading
    // past the end counts one more.
    if (position > text_.size()) {
        stop_ = Stop::CutOff;
        return false;
    }
    const std::size_t last = position == 0 ? 0 : position - 1;
    const std::string_view what = error.what();
    std::size_t at = last;
    // A number beyond a double is refused where it begins, as is a whole token in the wrong
    // place.
    if (error.id == 406 || what.find("; last read: '") == std::string_view::npos) {
        at = tokenStart(text_, last);
    } else if (what.find("ill-formed UTF-8") != std::string_view::npos) {
        at = sequenceStart(text_, last);
    } else if (what.find("surrogate") != std::string_view::npos && last >= 5 &&
               text_[last - 5] == '\\' && text_[last - 4] == 'u') {
        // A \uXXXX that is half a pair, or the wrong half: refused at what follows it.
        if (last + 1 >= text_.size()) {
            stop_ = Stop::CutOff;
            return false;
        }
        at = last + 1;
    }
    stop_ = Stop::Syntax;
    column_ = at + 1;
    return false;
}

RecordLineRead RecordSax::finish(bool parsed, std::uint64_t number) {
    RecordLineRead read;
    read.refusal.line = number;
    RecordRefusal& refusal = read.refusal;
    if (!parsed || stop_ != Stop::None) {
        refusal.field = std::string(currentKey_);
        refusal.fault = stop_ == Stop::TooDeep  ? RecordFault::NestedTooDeep
                        : stop_ == Stop::CutOff ? RecordFault::CutOff
                                                : RecordFault::NotJson;
        refusal.column = refusal.fault == RecordFault::NotJson ? column_ : 0;
        return read;
    }
    if (!topIsObject_) {
        refusal.fault = RecordFault::NotAnObject;
        return read;
    }
    if (fieldFault_) {
        refusal.field = faultField_;
        refusal.value = faultValue_;
        refusal.fault = *fieldFault_;
        return read;
    }
    read.record = recordOf(taken_, number, refusal);
    return read;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

struct RecordLineParser::Impl {
    simdjson::dom::parser parser;
    RecordTexts texts;
};

RecordLineParser::RecordLineParser() : impl_(std::make_unique<Impl>()) {
    // Grown to the longest line as lines come; a deeper line is left to the closer look. Should
    // this fail, the parser keeps its own depth and readQuickly leaves every line to the SAX.
    if (impl_->parser.allocate(4096, kMaxDepth) != simdjson::SUCCESS) {
        return;
    }
}

RecordLineParser::~RecordLineParser() = default;

RecordLineRead RecordLineParser::parse(std::string_view text, std::uint64_t number) {
    RecordLineRead read;
    read.refusal.line = number;
    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first])) {
        ++first;
    }
    if (first == text.size()) {
        read.refusal.fault = RecordFault::Empty;
        return read;
    }
    // nlohmann-json passes over a byte order mark at the start; a record has none.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        read.refusal.fault = RecordFault::NotJson;
        read.refusal.column = 1;
        return read;
    }
    read.record = readQuickly(impl_->parser, text, number);
    if (read.record) {
        return read;
    }
    RecordSax sax(text, impl_->texts);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &sax);
    return sax.finish(parsed, number);
}

}  // namespace qv::cli
