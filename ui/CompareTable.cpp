/*
 * Builds the parameter page's compare table, which sets the page beside the last RAM read, the
 * last EEPROM read and a compare file. It writes the same cells into the panel (ShowCompare) and
 * into tab-separated text (CompareTableText). columns() gathers four optional sets in the order
 * page, RAM, EEPROM, file. cellFor works out one cell from that array, so the COMPARE_COLUMN_
 * constants must index it in that order. TakeFromCompare copies a column or a single value into
 * ctx.parameterSet. The read callbacks run inside RunCompareRead, and SetButtonsDimmed(ctx, 0) at
 * its end calls ShowCompare, so new results reach the table there.
 */
#include "ui/CompareTable.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "files/ParameterFile.h"
#include "link/OpenLink.h"
#include "parameters/Compare.h"
#include "parameters/ParameterTable.h"
#include "parameters/Transfer.h"
#include "ui/ConnectionControls.h"
#include "ui/Controls.h"
#include "ui/Help.h"
#include "ui/OperationScope.h"
#include "ui/PanelMapping.h"
#include "ui/ParameterFileDialog.h"

namespace qv {

namespace {

constexpr BilingualText kNotReadTip{"Noch nicht gelesen", "Not read yet"};
constexpr BilingualText kDiffersTip{"Weicht von der Seite ab", "Differs from the page"};
constexpr BilingualText kNotStoredTip{"Nicht gespeichert: das EEPROM enthält ",
                                      "Not stored: the EEPROM holds "};
constexpr BilingualText kCorrectedTip{
    "Von der Plausibilitätsprüfung des Sensors korrigiert: das EEPROM selbst enthält andere "
    "Werte",
    "Corrected by the sensor's plausibility check: the EEPROM itself holds other values"};
constexpr BilingualText kCorrectedNote{"korrigiert", "corrected"};
constexpr BilingualText kNoOutput{"keine", "none"};
// Followed by the compare file's column note, which holds the time of day at which the file was
// read.
constexpr BilingualText kReadAtTip{"Gelesen um ", "Read at "};
// OutputsText tests bits 0 to 4 only and names them outputs 1 to 5.
constexpr int kOutputCount = 5;
// Indexed by the ControlMode value itself, so only 0, 1 and 2 have names.
constexpr std::array<BilingualText, 3> kModeNames{{
    {"STAT.", "STATIC"},
    {"ABW. HI", "ALT. HI"},
    {"ABW. LO", "ALT. LO"},
}};

// For example, ControlMode 1 shows as "ALT. HI" (or "ABW. HI"), ControlMode 7 shows as "7", and
// OnTime and OffTime always show as the plain number.
std::string valueText(const PanelContext& ctx, ParameterField field, std::uint16_t value) {
    switch (field) {
        case ParameterField::ControlMode:
            return value < kModeNames.size() ? ctx.text(kModeNames[value]) : std::to_string(value);
        case ParameterField::Outputs:
            return OutputsText(value, ctx.app.language);
        case ParameterField::OnTime:
        case ParameterField::OffTime:
            break;
    }
    return std::to_string(value);
}

// An empty set means the column has not been read yet. The note is the time of reading, copied
// from KnownSet::when.
struct Column {
    std::optional<ParameterSet> set;
    std::string note;
    bool corrected = false;
};

// A missing KnownSet gives a column with no set, an empty note and no correction mark.
Column knownColumn(const std::optional<KnownSet>& known) {
    if (!known) {
        return {};
    }
    return Column{known->set, known->when, known->correctedBySensor};
}

// The page column is built from ShownParameterSet, so it always holds a set. cellFor relies on
// that when it dereferences all[0].set without checking it.
std::array<Column, 4> columns(const PanelContext& ctx) {
    return {Column{ShownParameterSet(ctx), {}, false}, knownColumn(ctx.known.ram),
            knownColumn(ctx.known.eeprom), knownColumn(ctx.compareFile)};
}

// The page index stays negative until the parameter page is loaded, and the page may not contain
// the table control at all.
bool hasTable(const PanelContext& ctx) {
    return ctx.panel.parameterPage >= 0 &&
           ctx.ui.control(ctx.panel.parameterPage, PARAP_TABLE_COMPARE) != nullptr;
}

// For example, take a page OnTime of 10, a RAM value of 12 and an uncorrected EEPROM value of 10.
// The RAM cell becomes "≠12*" with the tooltip "Differs from the page; Not stored: the EEPROM
// holds 10".
TableCell cellFor(const PanelContext& ctx, const std::array<Column, 4>& all, int column,
                  ParameterField field) {
    const Column& c = all[static_cast<std::size_t>(column)];
    if (!c.set) {
        return TableCell{"-", false, ctx.text(kNotReadTip)};
    }
    const std::uint16_t value = FieldValue(*c.set, field);
    TableCell cell{valueText(ctx, field, value), false, {}};
    std::string tip;
    // The page column is never compared with itself, so it is never marked.
    if (column != COMPARE_COLUMN_PAGE && value != FieldValue(*all[0].set, field)) {
        cell.marked = true;
        cell.text = "≠" + cell.text;
        tip = ctx.text(kDiffersTip);
    }
    const Column& eeprom = all[COMPARE_COLUMN_EEPROM];
    // A corrected EEPROM read does not hold the EEPROM's own values, so it gives no ground for the
    // "*" mark.
    if (column == COMPARE_COLUMN_RAM && eeprom.set && !eeprom.corrected &&
        FieldValue(*eeprom.set, field) != value) {
        cell.text += "*";
        tip += (tip.empty() ? "" : "; ") + std::string(ctx.text(kNotStoredTip)) +
               valueText(ctx, field, FieldValue(*eeprom.set, field));
    }
    if (column == COMPARE_COLUMN_EEPROM && c.corrected) {
        tip += (tip.empty() ? "" : "; ") + std::string(ctx.text(kCorrectedTip));
    }
    if (column == COMPARE_COLUMN_FILE) {
        // The file's path goes on a line of its own after any other tip.
        tip += (tip.empty() ? "" : "\n") + ctx.compareFilePath;
    }
    cell.tooltip = tip;
    return cell;
}

// Runs a read of the sensor between the dimming and the undimming of the action buttons; the
// undimming shows what it read.
template <typename Read>
void RunCompareRead(PanelContext& ctx, Read read) {
    // The scope is created before the dimming, so it still holds when the undimming refreshes the
    // table.
    OperationScope scope(ctx);
    SetButtonsDimmed(ctx, 1);
    read(ctx);
    SetButtonsDimmed(ctx, 0);
}

}  // namespace

std::string OutputsText(std::uint16_t outs, int language) {
    std::string text;
    for (int n = 0; n < kOutputCount; ++n) {
        // Bit n stands for output n+1. For example, a mask of 0x06 gives "2,3".
        if ((outs & (1U << n)) != 0) {
            text += (text.empty() ? "" : ",") + std::to_string(n + 1);
        }
    }
    // An empty list, including one where the mask has only bits above the fifth set, gives the
    // word for none in the chosen language.
    return text.empty() ? std::string(kNoOutput.in(language)) : text;
}

void ShowCompare(PanelContext& ctx) {
    if (!hasTable(ctx)) {
        return;
    }
    const int page = ctx.panel.parameterPage;
    // Row labels come from kParameters while the cells come from kParameterFields, so both tables
    // must list the same parameters in the same order.
    for (int row = 0; row < static_cast<int>(kParameters.size()); ++row) {
        ctx.ui.setTableRowLabel(page, PARAP_TABLE_COMPARE, row,
                                ctx.text(kParameters[static_cast<std::size_t>(row)].rowName));
    }
    const std::array<Column, 4> all = columns(ctx);
    for (int column = 0; column < static_cast<int>(all.size()); ++column) {
        const Column& c = all[static_cast<std::size_t>(column)];
        std::string note = c.note;
        std::string tooltip;
        if (c.corrected) {
            // Marks a column whose values the sensor corrected, after its time of reading.
            note += std::string(" ") + ctx.text(kCorrectedNote);
        }
        // Under the File column's label there is room for the file's name only; the tooltip
        // gives the whole path and when the file was read.
        if (column == COMPARE_COLUMN_FILE && c.set) {
            note = std::filesystem::path(ctx.compareFilePath).filename().string();
            tooltip = ctx.compareFilePath + "\n" + ctx.text(kReadAtTip) + c.note;
        }
        ctx.ui.setTableColumnNote(page, PARAP_TABLE_COMPARE, column, note, tooltip);
        // Each cell is worked out afresh on every call; nothing is cached between calls.
        for (int row = 0; row < static_cast<int>(kParameterFields.size()); ++row) {
            ctx.ui.setTableCell(
                page, PARAP_TABLE_COMPARE, row, column,
                cellFor(ctx, all, column, kParameterFields[static_cast<std::size_t>(row)]));
        }
    }
}

std::string CompareTableText(const PanelContext& ctx) {
    const std::array<Column, 4> all = columns(ctx);
    // The heading starts with a tab so that the four column names sit above the value columns and
    // not above the row names.
    std::string text = "\tpage\tRAM\tEEPROM\tfile\n";
    for (const Parameter& parameter : kParameters) {
        // Rows are named by the parameter's file item and not by its shown row name.
        text += parameter.fileItem;
        for (int column = 0; column < static_cast<int>(all.size()); ++column) {
            text += "\t" + cellFor(ctx, all, column, parameter.field).text;
        }
        text += "\n";
    }
    text += "read";
    // The last row gives each column's time of reading, with the correction word where the sensor
    // corrected it.
    for (const Column& c : all) {
        text += "\t" + (c.corrected ? c.note + " " + ctx.text(kCorrectedNote) : c.note);
    }
    text += "\n";
    // The path is written only while a compare file is loaded.
    if (ctx.compareFile) {
        text += "file\t" + ctx.compareFilePath + "\n";
    }
    return text;
}

void TakeFromCompare(PanelContext& ctx, int row, int column) {
    const std::array<Column, 4> all = columns(ctx);
    // Column 0 and below, columns past the four and rows past the field table take nothing. Any
    // negative row stands for the whole column.
    if (column <= COMPARE_COLUMN_PAGE || column >= static_cast<int>(all.size()) ||
        row >= static_cast<int>(kParameterFields.size())) {
        return;
    }
    const std::optional<ParameterSet>& from = all[static_cast<std::size_t>(column)].set;
    if (!from) {
        return;
    }
    // Starts from the set shown on the page, so taking a single value leaves every other field as
    // the page had it.
    ParameterSet page = ShownParameterSet(ctx);
    if (row < 0) {
        page = *from;
    } else {
        const ParameterField field = kParameterFields[static_cast<std::size_t>(row)];
        SetFieldValue(page, field, FieldValue(*from, field));
    }
    // Only the window's working set changes here; the sensor gets nothing until SEND.
    ctx.parameterSet = page;
    // Showing the set on the page shows the table too.
    ShowParameterSet(ctx);
}

int CBF_TableCompare(PanelContext& ctx, int /*panel*/, int /*control*/, int event, int row,
                     int column) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kCompareTableHelp);
    }
    // Takes are refused while an operation runs, so the page cannot change under it.
    if (event == EVENT_COMMIT && !ctx.app.operationRunning) {
        TakeFromCompare(ctx, row, column);
    }
    return 0;
}

int CBF_ButtonReadRam(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kReadRamHelp);
    }
    if (event == EVENT_COMMIT && !ctx.app.operationRunning) {
        // Reads from the sensor's RAM over the link given by the current link settings.
        RunCompareRead(ctx, [](PanelContext& c) {
            // A failure has been reported; what is known stays as it was.
            (void)ReadParameterSet(c, UseLink(c, c.linkSettings), MemoryTarget::Ram);
        });
    }
    return 0;
}

int CBF_ButtonReadEeprom(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kReadEepromHelp);
    }
    if (event == EVENT_COMMIT && !ctx.app.operationRunning) {
        RunCompareRead(ctx, [](PanelContext& c) {
            // Failures, and whether RAM was put back, have been reported.
            (void)ReadEepromUndisturbed(c, UseLink(c, c.linkSettings));
        });
    }
    return 0;
}

int CBF_ButtonOpenCompareFile(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kOpenCompareFileHelp);
    }
    if (event == EVENT_COMMIT && !ctx.app.operationRunning) {
        // Unlike the sensor reads, choosing a file keeps the buttons undimmed.
        OperationScope scope(ctx);
        // A refused file leaves the column as it was.
        if (const std::optional<ParameterSet> set = ChooseParameterFileSet(ctx)) {
            // The compare file's note is the time of day it was taken. It is never marked as
            // corrected.
            ctx.compareFile = KnownSet{*set, ctx.system.timeOfDay(), false};
            ctx.compareFilePath = ctx.app.parameterFilePath;
        }
        // The table is refreshed whether or not a file was taken.
        ShowCompare(ctx);
    }
    return 0;
}

int CBF_ButtonTakeAll(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kTakeAllHelp);
    }
    if (event == EVENT_COMMIT && !ctx.app.operationRunning) {
        // The table's value is used as the column, so the column of the selected cell is taken as
        // a whole.
        TakeFromCompare(ctx, -1, static_cast<int>(getValue(ctx, PARAP_TABLE_COMPARE)));
    }
    return 0;
}

}  // namespace qv
