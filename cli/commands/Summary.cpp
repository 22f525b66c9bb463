#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/Record.h"
#include "cli/commands/Families.h"

namespace qv::cli {

namespace {

constexpr BilingualText kNotARecordLine{"Keine Protokollzeile: Zeile ", "Not a record line: line "};
constexpr BilingualText kRecordsLabel{"Einträge: ", "Records: "};
constexpr BilingualText kSensorsLabel{"Sensoren: ", "Sensors: "};
constexpr BilingualText kPassedLabel{"Bestanden: ", "Passed: "};
constexpr BilingualText kFailedLabel{"Nicht bestanden: ", "Failed: "};
constexpr BilingualText kRepeatedLabel{
    "Seriennummern mehrfach, mit anderem Ergebnis oder an anderem Anschluss:",
    "Serial numbers recorded twice, with other results or on other links:"};
constexpr BilingualText kOnLabel{" an ", " on "};
constexpr BilingualText kPerHourLabel{"Sensoren pro Stunde: ", "Sensors per hour: "};

}  // namespace

ExitCode RunSummary(Session& session) {
    const std::string& file = session.options().recordFile;
    Output& output = session.output();
    output.value("record", file);
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    if (!in || std::filesystem::is_directory(file, ec)) {
        session.note(session.text(kCannotReadText) + file);
        return kExitFileFailure;
    }
    const RecordSummary s = SummarizeRecord(in);
    int failed = 0;
    Json failures = Json::object();
    std::vector<std::string> failureLines;
    for (const auto& [kind, count] : s.failures) {
        failed += count;
        failures[kind] = count;
        failureLines.push_back("  " + kind + ": " + std::to_string(count));
    }
    output.field("records", s.records, session.text(kRecordsLabel) + std::to_string(s.records));
    output.field("sensors", s.sensors, session.text(kSensorsLabel) + std::to_string(s.sensors));
    output.field("passed", s.passed, session.text(kPassedLabel) + std::to_string(s.passed));
    output.field("failed", failed, session.text(kFailedLabel) + std::to_string(failed));
    output.field("failures", failures, failureLines);
    Json repeated = Json::array();
    std::vector<std::string> repeatedLines;
    if (!s.repeated.empty()) {
        repeatedLines.push_back(session.text(kRepeatedLabel));
    }
    for (const auto& [serial, entries] : s.repeated) {
        std::string line = "  " + std::to_string(serial) + ":";
        Json records = Json::array();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            line += (i == 0 ? " " : ", ") + entries[i].result + session.text(kOnLabel) +
                    entries[i].link;
            records.push_back(Json{{"result", entries[i].result}, {"link", entries[i].link}});
        }
        repeatedLines.push_back(line);
        repeated.push_back(Json{{"serialNumber", serial}, {"records", records}});
    }
    output.field("repeated", repeated, repeatedLines);
    const long perHour = s.sensorsPerHour ? std::lround(*s.sensorsPerHour) : 0;
    output.field("sensorsPerHour", s.sensorsPerHour ? Json(perHour) : Json(),
                 session.text(kPerHourLabel) +
                     (s.sensorsPerHour ? std::to_string(perHour) : std::string("-")));
    output.value("unreadableLines", s.unreadableLines);
    for (const int line : s.unreadableLines) {
        session.note(session.text(kNotARecordLine) + std::to_string(line));
    }
    return s.unreadableLines.empty() ? kExitDone : kExitFileFailure;
}

}  // namespace qv::cli
