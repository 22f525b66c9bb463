/*
 * Summarizes a record file. RunSummary opens the file with RecordReader, lets SummarizeRecord
 * count its contents, and writes every result through Output, where most fields carry both a JSON
 * value and a text line. resultFields reports the passed sensors and the failures by result name.
 * repeatedFields reports the sensors provisioned more than once: the ten with the most records as
 * text, and the full list as raw JSON text under --json. Unreadable lines become notes. The exit
 * code is a file failure when the file cannot be opened, when reading fails partway, or when any
 * line was refused.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli/RecordSummary.h"
#include "cli/commands/Families.h"

namespace qv::cli {

namespace {

constexpr BilingualText kNotARecordLine{"Keine Protokollzeile: ", "Not a record line: "};
constexpr BilingualText kMoreRefusedText{"... und weitere nicht lesbare Zeilen: ",
                                         "... and more lines that are no record: "};
constexpr BilingualText kNotAFileOrPipeText{"keine reguläre Datei und keine Pipe",
                                            "not a regular file or pipe"};
constexpr BilingualText kNoWriterText{"eine Pipe, in die niemand schreibt",
                                      "a pipe nobody writes to"};
constexpr BilingualText kRecordsLabel{"Einträge: ", "Records: "};
constexpr BilingualText kSensorsLabel{"Sensoren: ", "Sensors: "};
constexpr BilingualText kPassedLabel{"Bestanden: ", "Passed: "};
constexpr BilingualText kFailedLabel{"Nicht bestanden: ", "Failed: "};
constexpr BilingualText kRepeatedLabel{"Mehrfach eingerichtet: ", "Provisioned more than once: "};
constexpr BilingualText kOtherResultsLabel{"  mit anderem Ergebnis: ", "  with other results: "};
constexpr BilingualText kOtherLinksLabel{"  an anderem Anschluss: ", "  on other links: "};
constexpr BilingualText kMostRecordsLabel{"Die meisten Einträge:", "Most records:"};
constexpr BilingualText kOnLabel{" an ", " on "};
constexpr BilingualText kAndOthersLabel{" und anderen", " and others"};
constexpr BilingualText kPerHourLabel{"Sensoren pro Stunde: ", "Sensors per hour: "};

// The text shows the sensors with the most records; --json lists every repeated one.
constexpr std::size_t kShownRepeated = 10;

// Why the record cannot be read, as the note's parenthesis says it.
std::string whyUnreadable(Session& session, RecordOpen open, int error) {
    // A directory gets the system text for EISDIR, and the two pipe and file cases get their own
    // texts. Every other case falls through to the reader's error number.
    switch (open) {
        case RecordOpen::Directory:
            return std::strerror(EISDIR);
        case RecordOpen::NotAFileOrPipe:
            return session.text(kNotAFileOrPipeText);
        case RecordOpen::PipeWithoutWriter:
            return session.text(kNoWriterText);
        case RecordOpen::Missing:
        case RecordOpen::Failed:
        case RecordOpen::Opened:
            break;
    }
    return std::strerror(error);
}

Json resultCounts(const std::array<std::uint64_t, kRecordResultCount>& results) {
    Json counts = Json::object();
    for (int i = 0; i < kRecordResultCount; ++i) {
        // Only results with a nonzero count appear, keyed by their names, so a sensor with only Ok
        // records gives a one-key object.
        if (results[i] > 0) {
            counts[RecordResultName(static_cast<RecordResult>(i))] = results[i];
        }
    }
    return counts;
}

// Every repeated sensor, as JSON text: tens of thousands of them take a few megabytes so, and
// ten times that as Json values.
std::string repeatedJson(const std::vector<RepeatedSensor>& repeated) {
    std::string text = "[";
    for (const RepeatedSensor& sensor : repeated) {
        // After "[" the text is longer than one character only once an element is written, so a
        // comma comes before every element except the first.
        text += text.size() > 1 ? "," : "";
        text += JsonText(Json{{"serialNumber", sensor.serialNumber},
                              {"records", sensor.records},
                              {"results", resultCounts(sensor.results)},
                              {"link", sensor.link},
                              {"otherLinks", sensor.otherLinks}});
    }
    return text + "]";
}

// "  1001: 3 (ok 2, failed 1) on 10.0.0.1:5000 and others"
std::string repeatedLine(Session& session, const RepeatedSensor& sensor) {
    std::string line =
        "  " + std::to_string(sensor.serialNumber) + ": " + std::to_string(sensor.records) + " (";
    bool firstResult = true;
    for (int i = 0; i < kRecordResultCount; ++i) {
        if (sensor.results[i] > 0) {
            line += (firstResult ? "" : ", ") +
                    std::string(RecordResultName(static_cast<RecordResult>(i))) + " " +
                    std::to_string(sensor.results[i]);
            firstResult = false;
        }
    }
    // The link goes through PrintableText before it is put into the line.
    line += ")" + std::string(session.text(kOnLabel)) + PrintableText(sensor.link);
    if (sensor.otherLinks) {
        line += session.text(kAndOthersLabel);
    }
    return line;
}

// The count of the sensors by the result their last record left them at.
void resultFields(Session& session, const RecordSummary& s) {
    Output& output = session.output();
    const std::uint64_t passed = s.results[static_cast<std::size_t>(RecordResult::Ok)];
    // The std::map orders the failures by name, so the JSON keys and text lines are alphabetical
    // whatever the enum order is.
    std::map<std::string, std::uint64_t> byName;  // failures in the order of their names
    for (int i = 0; i < kRecordResultCount; ++i) {
        if (static_cast<RecordResult>(i) != RecordResult::Ok && s.results[i] > 0) {
            byName[RecordResultName(static_cast<RecordResult>(i))] = s.results[i];
        }
    }
    std::uint64_t failed = 0;
    Json failures = Json::object();
    std::vector<std::string> failureLines;
    for (const auto& [kind, count] : byName) {
        // failed is the sum of all non-Ok counts: two kinds with 2 and 1 sensors give 3.
        failed += count;
        failures[kind] = count;
        failureLines.push_back("  " + kind + ": " + std::to_string(count));
    }
    output.field("records", s.records, session.text(kRecordsLabel) + std::to_string(s.records));
    output.field("sensors", s.sensors, session.text(kSensorsLabel) + std::to_string(s.sensors));
    output.field("passed", passed, session.text(kPassedLabel) + std::to_string(passed));
    output.field("failed", failed, session.text(kFailedLabel) + std::to_string(failed));
    output.field("failures", failures, failureLines);
}

// The sensors provisioned more than once: their counts, those with the most records, and with
// --json every one of them.
void repeatedFields(Session& session, const RecordSummary& s) {
    Output& output = session.output();
    const std::uint64_t repeatedCount = s.repeated.size();
    // With no repeated sensor, the three counts are still 0 in the JSON but print no text lines.
    if (repeatedCount > 0) {
        output.field("provisionedMoreThanOnce", repeatedCount,
                     session.text(kRepeatedLabel) + std::to_string(repeatedCount));
        output.field("withOtherResults", s.withOtherResults,
                     session.text(kOtherResultsLabel) + std::to_string(s.withOtherResults));
        output.field("onOtherLinks", s.onOtherLinks,
                     session.text(kOtherLinksLabel) + std::to_string(s.onOtherLinks));
    } else {
        output.value("provisionedMoreThanOnce", 0);
        output.value("withOtherResults", 0);
        output.value("onOtherLinks", 0);
    }
    // The most records first, equal counts by serial number.
    std::vector<const RepeatedSensor*> most;
    for (const RepeatedSensor& sensor : s.repeated) {
        most.push_back(&sensor);
    }
    const auto shown = std::min(most.size(), kShownRepeated);
    // Only the first `shown` pointers are sorted. With 25 repeated sensors, the top ten come out
    // in order and the other fifteen stay in no set order.
    std::partial_sort(most.begin(), most.begin() + static_cast<std::ptrdiff_t>(shown), most.end(),
                      [](const RepeatedSensor* a, const RepeatedSensor* b) {
                          // Equal counts go by ascending serial number: serials 7 and 3, each with
                          // 4 records, list 3 first.
                          return a->records != b->records ? a->records > b->records
                                                          : a->serialNumber < b->serialNumber;
                      });
    std::vector<std::string> repeatedLines;
    if (shown > 0) {
        repeatedLines.push_back(session.text(kMostRecordsLabel));
    }
    for (std::size_t i = 0; i < shown; ++i) {
        repeatedLines.push_back(repeatedLine(session, *most[i]));
    }
    // The text lines carry a null value, and the JSON list is added separately as raw text, only
    // in JsonObject mode.
    output.field("repeated", Json(), repeatedLines);
    if (output.mode() == OutputMode::JsonObject) {
        output.jsonText("repeated", repeatedJson(s.repeated));
    }
}

}  // namespace

ExitCode RunSummary(Session& session) {
    const std::string& file = session.options().recordFile;
    Output& output = session.output();
    output.value("record", file);
    RecordReader reader;
    // On an open failure, nothing except "record" has been output; the note gives the reason in
    // parentheses.
    if (const RecordOpen open = reader.open(file); open != RecordOpen::Opened) {
        session.note(session.text(kCannotReadText) + PrintableText(file) + " (" +
                     whyUnreadable(session, open, reader.error()) + ")");
        return kExitFileFailure;
    }
    const RecordSummary s = SummarizeRecord(reader);

    resultFields(session, s);
    repeatedFields(session, s);

    // No rate gives null and "-"; a rate is rounded with lround, so 12.5 becomes 13.
    const long perHour = s.sensorsPerHour ? std::lround(*s.sensorsPerHour) : 0;
    output.field("sensorsPerHour", s.sensorsPerHour ? Json(perHour) : Json(),
                 session.text(kPerHourLabel) +
                     (s.sensorsPerHour ? std::to_string(perHour) : std::string("-")));
    Json lines = Json::array();
    for (const RecordRefusal& refusal : s.refusals) {
        lines.push_back(refusal.line);
        session.note(session.text(kNotARecordLine) +
                     RefusalText(refusal, session.ctx().app.language));
    }
    // refusals keeps the text of only some refused lines, and refused counts all of them: 15
    // refused with 10 kept adds a note of 5 more.
    if (s.refused > s.refusals.size()) {
        session.note(session.text(kMoreRefusedText) +
                     std::to_string(s.refused - s.refusals.size()));
    }
    output.value("unreadableLines", lines);
    output.value("refusedLines", s.refused);
    // A read that fails partway still leaves the summary of what was read in the output, but the
    // run ends as a file failure.
    if (s.readFailed) {
        session.note(session.text(kCannotReadText) + PrintableText(file) + " (" +
                     std::strerror(reader.error()) + ")");
        return kExitFileFailure;
    }
    return s.refused == 0 ? kExitDone : kExitFileFailure;
}

}  // namespace qv::cli
