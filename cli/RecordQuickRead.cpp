// The quick reading of a record line: simdjson validates the whole line at more than a gigabyte
// a second, and the fields are checked on its document. It says only whether a line is a record
// as it stands; every other line is left to the close reading, which says why.

#include "cli/RecordQuickRead.h"

#include "cli/RecordFields.h"

namespace qv::cli {

static_assert(kRecordLinePadding >= simdjson::SIMDJSON_PADDING);

namespace {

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
        if (IsParameterKey(member.key) && !integerWithin(member.value, kMaxParameter, ignored)) {
            return false;
        }
    }
    return true;
}

// Whether `value` is what `field` holds, kept in `taken` when the summary needs it.
bool takeField(RecordField field, element value, TakenFields& taken) {
    std::string_view text;
    switch (field) {
        case RecordField::Time:
        case RecordField::Link:
        case RecordField::Result:
            if (value.get_string().get(text)) {
                return false;
            }
            (field == RecordField::Time   ? taken.time
             : field == RecordField::Link ? taken.link
                                          : taken.result) = text;
            return true;
        case RecordField::StableName:
            if (!value.is_null() && value.get_string().get(text)) {
                return false;
            }
            taken.stableName = value.is_null() ? std::nullopt : std::optional(text);
            return true;
        case RecordField::Firmware:
        case RecordField::Name:
            return isStringOrNull(value);
        case RecordField::SerialNumber:
            taken.serial.reset();
            return value.is_null() || integerWithin(value, kMaxSerialNumber, taken.serial);
        case RecordField::DurationMs:
            return integerWithin(value, kMaxDurationMs, taken.duration);
        case RecordField::ExitCode: {
            std::optional<std::int64_t> ignored;
            return integerWithin(value, kMaxExitCode, ignored);
        }
        case RecordField::Before:
        case RecordField::Sent:
        case RecordField::ReadBack:
            return parametersOrNull(value);
        case RecordField::Reset: {
            std::optional<std::int64_t> ignored;
            return value.is_null() || integerWithin(value, kMaxResetCount, ignored) ||
                   listOfStrings(value);
        }
        case RecordField::Report:
            return listOfStrings(value);
        case RecordField::Other:
            return true;
    }
    return false;
}

}  // namespace

// The record of a line, when simdjson takes it as JSON and every field is as the record holds
// it; nothing for any line with something to refuse.
std::optional<RecordLine> ReadRecordQuickly(simdjson::dom::parser& parser, std::string_view text,
                                            std::uint64_t number) {
    simdjson::dom::object object;
    if (parser.max_depth() > kMaxRecordDepth ||
        parser.parse(text.data(), text.size(), false).get_object().get(object)) {
        return std::nullopt;
    }
    TakenFields taken;
    for (const simdjson::dom::key_value_pair member : object) {
        const RecordField field = RecordFieldOf(member.key);
        if (field != RecordField::Other) {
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
    return RecordOfFields(taken, number, ignored);
}

}  // namespace qv::cli
