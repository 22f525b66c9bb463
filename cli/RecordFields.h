#pragma once

// The record's fields as both readers of a line check them: the quick one on simdjson and the
// close one on nlohmann-json's SAX interface. Only the record reader includes this.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/RecordLine.h"
#include "parameters/ParameterTable.h"

namespace qv::cli {

// Records nest two deep; a line nesting deeper than this is refused rather than followed.
inline constexpr std::size_t kMaxRecordDepth = 32;

enum class RecordField {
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
inline constexpr int kRecordFieldCount = static_cast<int>(RecordField::Other);

// The keys of the fields, in the order of RecordField. The three look-ups below run for every
// member of every line, so they are inline.
inline constexpr std::string_view kRecordFieldNames[kRecordFieldCount] = {
    "time", "link",     "stableName", "firmware", "name",   "serialNumber", "before",
    "sent", "readBack", "result",     "reset",    "report", "exitCode",     "durationMs",
};

// The field of a key; Other for a key the record does not know.
[[nodiscard]] inline RecordField RecordFieldOf(std::string_view key) {
    for (int i = 0; i < kRecordFieldCount; ++i) {
        if (kRecordFieldNames[i] == key) {
            return static_cast<RecordField>(i);
        }
    }
    return RecordField::Other;
}

// The key of a field; empty for Other.
[[nodiscard]] inline std::string_view RecordFieldName(RecordField field) {
    return field == RecordField::Other ? std::string_view()
                                       : kRecordFieldNames[static_cast<int>(field)];
}

// Whether a member of a parameter object is one of the four parameters.
[[nodiscard]] inline bool IsParameterKey(std::string_view name) {
    for (const Parameter& parameter : kParameters) {
        if (parameter.jsonKey == name) {
            return true;
        }
    }
    return false;
}

// The largest value of an integer field, and whether it may be null.
struct IntegerRange {
    std::int64_t max = 0;
    bool nullable = false;
};

// The range of an integer field; nothing for the fields that hold no integer.
[[nodiscard]] std::optional<IntegerRange> IntegerRangeOf(RecordField field);

// What the summary keeps of a line, before it becomes a RecordLine.
struct TakenFields {
    std::optional<std::string_view> time, link, stableName, result;
    std::optional<std::int64_t> serial, duration;
    bool seen[kRecordFieldCount] = {};
};

// A line whose every field is what the record holds, as a RecordLine; nothing when it is not,
// with the field, the value and the fault in `refusal` when one of them says why.
[[nodiscard]] std::optional<RecordLine> RecordOfFields(const TakenFields& taken,
                                                       std::uint64_t number,
                                                       RecordRefusal& refusal);

}  // namespace qv::cli
