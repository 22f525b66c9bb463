// The results' names and the refusals as the operator reads them, in both languages.

#include "cli/RecordLine.h"

#include "cli/Output.h"
#include "core/BilingualText.h"

namespace qv::cli {

// Gives each result the lowercase word that the NotAResult message lists as accepted, so a summary
// and a refusal spell results alike.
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
    // Reached only by a value that names none of the enumerators, such as one cast from an
    // integer; it reads as "failed".
    return "failed";
}

namespace {

// Each text holds the German wording first and the English second; in(language) picks one, and the
// pieces are joined around numbers and field values below.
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
// The blanks at both ends are needed because the text is joined between the refused value and the
// largest allowed number.
constexpr BilingualText kNotInText{" liegt nicht in 0 bis ", " is not in 0 to "};
constexpr BilingualText kNotATimeText{" ist keine Zeit nach ISO 8601 in UTC",
                                      " is not an ISO 8601 time in UTC"};
constexpr BilingualText kNotAResultText{
    " ist kein Ergebnis (ok, reset-by-sensor, mismatch, refused-firmware, failed)",
    " is not a result (ok, reset-by-sensor, mismatch, refused-firmware, failed)"};

// Gives the upper bound named in an out-of-range message, by the field's name. Any name not
// matched here, such as "sent.x" built for a member of the parameters, falls through to
// kMaxParameter.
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
    // Faults of the whole line, such as Empty, NotJson or NotAnObject outside any member, leave
    // the field empty, so no "field: " part is written.
    if (!refusal.field.empty()) {
        text += PrintableText(refusal.field) + ": ";
    }
    // The value passes through PrintableText before it is quoted, so bytes from the record reach
    // the operator's terminal only in printable form.
    const std::string quoted = "\"" + PrintableText(refusal.value) + "\"";
    switch (refusal.fault) {
        case RecordFault::Empty:
            return text + kEmptyText.in(language);
        case RecordFault::TooLong:
            return text + kTooLongText.in(language);
        case RecordFault::NotJson:
            // The column counts bytes from 1, as the close reading sets it one past the zero-based
            // byte where the fault begins.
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
            // The value stands unquoted here, because it is the number as read; for example,
            // "durationMs: 99999999999 is not in 0 to " is followed by the bound for that field.
            return text + PrintableText(refusal.value) + kNotInText.in(language) +
                   std::to_string(largestOf(refusal.field));
        case RecordFault::NotATime:
            return text + quoted + kNotATimeText.in(language);
        case RecordFault::NotAResult:
            return text + quoted + kNotAResultText.in(language);
    }
    // Reached only by a fault value outside the named cases, which leaves just the line and field
    // prefix.
    return text;
}

}  // namespace qv::cli
