/*
 * Turns the fields the quick reader took from one line into a RecordLine, and gives the range of
 * each integer field. RecordOfFields checks its steps in a fixed order: the required fields, then
 * the result name, then the time. The first check that fails fills `refusal` and ends the call. It
 * relies on the caller having filled the matching optional for every field it marks as seen. The
 * resulting texts stay views into the parsed line.
 */
#include "cli/RecordFields.h"

#include <string>

#include "cli/RecordTime.h"

namespace qv::cli {

namespace {

// The fields the summary cannot do without; the others are checked when they are there.
constexpr RecordField kRequired[] = {RecordField::Time, RecordField::Link,
                                     RecordField::SerialNumber, RecordField::Result,
                                     RecordField::DurationMs};

// Compares the name byte for byte with each RecordResultName in enum order and returns the first
// match; an unknown or differently cased name gives nothing.
std::optional<RecordResult> resultNamed(std::string_view name) {
    for (int i = 0; i < kRecordResultCount; ++i) {
        const auto result = static_cast<RecordResult>(i);
        if (name == RecordResultName(result)) {
            return result;
        }
    }
    return std::nullopt;
}

}  // namespace

// Only the serial number may be null; duration and exit code must be integers, each from 0 to its
// maximum.
std::optional<IntegerRange> IntegerRangeOf(RecordField field) {
    switch (field) {
        case RecordField::SerialNumber:
            return IntegerRange{kMaxSerialNumber, true};
        case RecordField::DurationMs:
            return IntegerRange{kMaxDurationMs, false};
        case RecordField::ExitCode:
            return IntegerRange{kMaxExitCode, false};
        default:
            return std::nullopt;
    }
}

std::optional<RecordLine> RecordOfFields(const TakenFields& taken, std::uint64_t number,
                                         RecordRefusal& refusal) {
    // The first absent field in kRequired order is reported: a line lacking both time and result
    // is refused for "time".
    for (const RecordField field : kRequired) {
        if (!taken.seen[static_cast<int>(field)]) {
            refusal.field = std::string(RecordFieldName(field));
            refusal.fault = RecordFault::Missing;
            return std::nullopt;
        }
    }
    // The result is checked before the time, so a line with both wrong is refused for its result.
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
    // A serial number given as null is seen but leaves `serial` empty; a present one fits 16 bits
    // because the reader held it to kMaxSerialNumber, 65535.
    if (taken.serial) {
        record.serialNumber = static_cast<std::uint16_t>(*taken.serial);
    }
    record.link = *taken.link;
    record.stableName = taken.stableName;
    record.startMs = *start;
    record.durationMs = *taken.duration;
    return record;
}

}  // namespace qv::cli
