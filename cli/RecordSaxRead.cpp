// The close reading of a record line. nlohmann-json's parser, which wrote the record, tells a
// line that is no JSON, the byte where it stops being JSON, and a field that is not what the
// record holds apart, so a refusal names the byte, the field and the fault.

#include "cli/RecordSaxRead.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/RecordFields.h"

namespace qv::cli {

namespace {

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
    enum class Inside { RecordField, Parameters, List };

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
        if (++depth_ > kMaxRecordDepth) {
            stop_ = Stop::TooDeep;
            return false;
        }
        return true;
    }
    bool close() {
        if (--depth_ == 1) {
            inside_ = Inside::RecordField;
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
    RecordField field_ = RecordField::Other;
    std::string_view currentKey_;  // the top-level member being read, for a message
    Inside inside_ = Inside::RecordField;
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
    TakenFields taken_;
};

bool RecordSax::key(string_t& key) {
    if (depth_ == 1) {
        field_ = RecordFieldOf(key);
        currentKey_ = RecordFieldName(field_);
        if (field_ != RecordField::Other) {
            bool& seen = taken_.seen[static_cast<int>(field_)];
            if (seen) {
                refuse(RecordFault::Repeated, key);
            }
            seen = true;
        }
    } else if (depth_ == 2 && inside_ == Inside::Parameters) {
        member_ = IsParameterKey(key) ? std::string(currentKey_) + "." + key : std::string();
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
    } else if (field_ == RecordField::Reset) {
        integerField(kind, currentKey_, {kMaxResetCount, true}, nullptr);
    } else {
        refuse(RecordFault::NotAListOfStrings, currentKey_);
    }
}

void RecordSax::fieldValue(Kind kind) {
    switch (field_) {
        case RecordField::Time:
            return textField(kind, false, &taken_.time, &time_);
        case RecordField::Link:
            return textField(kind, false, &taken_.link, &texts_.link);
        case RecordField::Result:
            return textField(kind, false, &taken_.result, &result_);
        case RecordField::StableName:
            return textField(kind, true, &taken_.stableName, &texts_.stableName);
        case RecordField::Firmware:
        case RecordField::Name:
            return textField(kind, true, nullptr, nullptr);
        case RecordField::SerialNumber:
            return integerField(kind, currentKey_, *IntegerRangeOf(field_), &taken_.serial);
        case RecordField::DurationMs:
            return integerField(kind, currentKey_, *IntegerRangeOf(field_), &taken_.duration);
        case RecordField::ExitCode:
            return integerField(kind, currentKey_, *IntegerRangeOf(field_), nullptr);
        case RecordField::Before:
        case RecordField::Sent:
        case RecordField::ReadBack:
            return parametersField(kind);
        case RecordField::Reset:
        case RecordField::Report:
            return listField(kind);
        case RecordField::Other:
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
    read.record = RecordOfFields(taken_, number, refusal);
    return read;
}

}  // namespace

RecordLineRead ReadRecordClosely(std::string_view text, std::uint64_t number, RecordTexts& texts) {
    RecordSax sax(text, texts);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &sax);
    return sax.finish(parsed, number);
}

}  // namespace qv::cli
