/*
 * Compares the sensor's RAM, its EEPROM and optionally a parameter file value by value for the
 * diff command. RunDiff reads and checks the file, connects, reads both memories with
 * ReadEepromUndisturbed, then MakeDiffTable builds the aligned rows and collects the values that
 * differ from the RAM's. In the exit code a difference comes before a reset: kExitSourcesDiffer,
 * then kExitParametersReset, then kExitDone.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/Families.h"
#include "files/ParameterFile.h"
#include "link/OpenLink.h"
#include "parameters/Compare.h"

namespace qv::cli {

namespace {

constexpr BilingualText kFileColumn{"DATEI", "FILE"};
constexpr BilingualText kAgreeText{"Alle stimmen überein.", "All agree."};
constexpr BilingualText kDifferText{"Weichen ab:", "Differ:"};
// After the count: what came back from the EEPROM is not what it holds.
constexpr BilingualText kCorrectedText{
    " Wert(e) des EEPROM beim Laden vom Plausibilitäts-Check des Sensors korrigiert: das EEPROM "
    "selbst enthält andere Werte.",
    " EEPROM value(s) corrected by the sensor's plausibility check on loading: the EEPROM itself "
    "holds other values."};
constexpr std::size_t kCellWidth = 8;

// The columns a UTF-8 text takes on a terminal: one for each character, so the 3 bytes of "≠"
// count once.
std::size_t columnsOf(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // UTF-8 continuation bytes have the top bits 10; counting all the other bytes counts
        // characters, so "≠12" (5 bytes) takes 3 columns.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// `text` followed by spaces up to `width` columns.
std::string padded(std::string text, std::size_t width) {
    const std::size_t taken = columnsOf(text);
    // Text already as wide as `width` or wider gets no padding, so a long cell pushes the
    // following columns to the right.
    text.append(taken < width ? width - taken : 0, ' ');
    return text;
}

}  // namespace

DiffTable MakeDiffTable(const std::vector<ParameterSet>& sources, const std::string& fileColumn) {
    DiffTable table;
    // The label column is 14 wide and the RAM column 8, so EEPROM starts at column 22; with a file
    // the heading is padded to 30 before the file column's name.
    std::string heading = padded("", 14) + padded("RAM", kCellWidth) + "EEPROM";
    if (sources.size() > 2) {
        heading = padded(heading, 14 + 2 * kCellWidth) + fileColumn;
    }
    table.lines.push_back(heading);
    for (const Parameter& item : kParameters) {
        // The first source is the reference and must exist: every value, the RAM's own included,
        // is compared with it, so the RAM column never carries a mark.
        const std::uint16_t ram = sources.front().*item.member;
        std::string line = padded(item.fileItem, 14);
        bool differs = false;
        for (std::size_t s = 0; s < sources.size(); ++s) {
            const std::uint16_t value = sources[s].*item.member;
            const bool marked = value != ram;
            differs = differs || marked;
            const std::string cell = (marked ? "≠" : "") + std::to_string(value);
            // The last cell is left unpadded, so rows carry no trailing spaces.
            line += s + 1 < sources.size() ? padded(cell, kCellWidth) : cell;
        }
        if (differs) {
            table.differing.push_back(item.jsonKey);
            // The tags collect as " A, B", which follows "Differ:" directly.
            table.differingTags +=
                std::string(table.differingTags.empty() ? " " : ", ") + item.fileItem;
        }
        table.lines.push_back(line);
    }
    return table;
}

// RAM, EEPROM and the file side by side: a row per value, a value marked "≠" where it differs
// from the RAM's.
ExitCode RunDiff(Session& session) {
    const Options& o = session.options();
    Output& output = session.output();
    Context& ctx = session.ctx();
    std::optional<ParameterSet> file;
    // The file is read and checked before connecting, so a refused file ends the command without
    // touching the sensor.
    if (!o.inputFile.empty()) {
        output.value("file", o.inputFile);
        ParameterSet set;
        if (const ExitCode refused = ReadParameterFileOption(session, set); refused != kExitDone) {
            return refused;
        }
        file = set;
    }
    if (const ConnectResult r = session.connect(); r != ConnectResult::Connected) {
        return ExitCodeOf(r);
    }
    const EepromPeek peek = ReadEepromUndisturbed(ctx, CurrentLink(ctx));
    if (peek.end != EepromPeekEnd::Done) {
        return kExitLinkFailure;
    }

    std::vector<ParameterSet> sources{peek.ram, peek.eeprom};
    if (file) {
        sources.push_back(*file);
    }
    const DiffTable table = MakeDiffTable(sources, session.text(kFileColumn));
    const std::vector<std::string>& differing = table.differing;
    output.field("ram", ParameterSetJson(peek.ram), table.lines);
    output.value("eeprom", ParameterSetJson(peek.eeprom));
    if (file) {
        output.value("fileParameters", ParameterSetJson(*file));
    }
    output.value("reset", peek.reset);
    output.value("differs", differing);
    if (!differing.empty()) {
        output.line(session.text(kDifferText) + table.differingTags);
    }
    // When the sensor corrected values on load, that line replaces "All agree": equal RAM and
    // EEPROM readings then do not mean the EEPROM holds those values.
    if (peek.reset > 0) {
        output.line(std::to_string(peek.reset) + session.text(kCorrectedText));
    } else if (differing.empty()) {
        output.line(session.text(kAgreeText));
    }
    if (!differing.empty()) {
        return kExitSourcesDiffer;
    }
    return peek.reset > 0 ? kExitParametersReset : kExitDone;
}

}  // namespace qv::cli
