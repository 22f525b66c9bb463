// The table diff prints: RAM, EEPROM and perhaps a file side by side, a value that differs from
// the RAM's marked with a "≠" before it, and the columns lined up on a terminal although the
// mark takes three bytes.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "cli/commands/Families.h"

namespace qv::cli {
namespace {

// One table case: the sources, RAM first, then EEPROM, then an optional file, each giving control
// mode, on time, off time and outs in row order; the expected lines; and what differs from RAM.
struct DiffCase {
    const char* name;
    std::vector<ParameterSet> sources;
    // Heading for the third column, which appears only when there is a third source, so two-source
    // cases never show it.
    const char* fileColumn;
    std::vector<std::string> lines;
    // Field names, in row order, whose value in any other source differs from RAM;
    // OnlyTheFileDiffers leaves out onTime because all three sources hold 1.
    std::vector<std::string> differing;
    // Tags of the differing rows joined by ", " after one leading space, or empty when nothing
    // differs.
    const char* differingTags;
};

const DiffCase kCases[] = {
    {"AllAgree",
     {{1, 500, 100, 31}, {1, 500, 100, 31}},
     "FILE",
     {"              RAM     EEPROM", "CONTROL MODE  1       1", "ON TIME       500     500",
      "OFF TIME      100     100", "OUTs          31      31"},
     {},
     ""},
    {"EepromAndFileDiffer",
     {{1, 500, 100, 31}, {2, 65535, 100, 27}, {1, 700, 0, 31}},
     "FILE",
     {"              RAM     EEPROM  FILE", "CONTROL MODE  1       ≠2      1",
      "ON TIME       500     ≠65535  ≠700", "OFF TIME      100     100     ≠0",
      "OUTs          31      ≠27     31"},
     {"controlMode", "onTime", "offTime", "outs"},
     " CONTROL MODE, ON TIME, OFF TIME, OUTs"},
    {"OnlyTheFileDiffers",
     {{0, 1, 65535, 0}, {0, 1, 65535, 0}, {2, 1, 5, 16}},
     "DATEI",
     {"              RAM     EEPROM  DATEI", "CONTROL MODE  0       0       ≠2",
      "ON TIME       1       1       1", "OFF TIME      65535   65535   ≠5",
      "OUTs          0       0       ≠16"},
     {"controlMode", "offTime", "outs"},
     " CONTROL MODE, OFF TIME, OUTs"},
    {"EveryEepromValueDiffersAtItsWidest",
     {{0, 0, 0, 0}, {65535, 65535, 65535, 65535}},
     "FILE",
     {"              RAM     EEPROM", "CONTROL MODE  0       ≠65535",
      "ON TIME       0       ≠65535", "OFF TIME      0       ≠65535",
      "OUTs          0       ≠65535"},
     {"controlMode", "onTime", "offTime", "outs"},
     " CONTROL MODE, ON TIME, OFF TIME, OUTs"},
};

class DiffTableTest : public ::testing::TestWithParam<DiffCase> {};

// The terminal column a byte offset of UTF-8 text stands at.
std::size_t columnAt(const std::string& line, std::size_t offset) {
    std::size_t column = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        // A byte of the form 10xxxxxx continues a UTF-8 character, so only lead and ASCII bytes
        // count, and the three bytes of "≠" add 1.
        column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 ? 1 : 0;
    }
    return column;
}

TEST_P(DiffTableTest, MarksWhatDiffersFromTheRamBeforeItAndLinesTheColumnsUp) {
    const DiffCase& c = GetParam();
    const DiffTable table = MakeDiffTable(c.sources, c.fileColumn);
    EXPECT_EQ(table.lines, c.lines);
    EXPECT_EQ(table.differing, c.differing);
    EXPECT_EQ(table.differingTags, c.differingTags);
    // Each column starts where its heading does: after the tag, every 8 characters.
    for (const std::string& line : table.lines) {
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // A word begins at a non-space that follows a space or the line start; the 14-column
            // floor skips tag words such as MODE at column 8.
            if (line[i] != ' ' && (i == 0 || line[i - 1] == ' ') && columnAt(line, i) >= 14) {
                starts.push_back(columnAt(line, i));
            }
        }
        // With two sources only 14 and 22 are expected, so a stray third column fails. "≠65535"
        // starting at 22 shows that the mark takes one column.
        const std::vector<std::size_t> expected{14, 22, 30};
        EXPECT_EQ(starts, std::vector<std::size_t>(
                              expected.begin(),
                              expected.begin() + static_cast<std::ptrdiff_t>(c.sources.size())))
            << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DiffTableTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DiffCase>& paramInfo) {
                             // Test names come from the case names, which gtest requires to be
                             // unique identifiers.
                             return std::string(paramInfo.param.name);
                         });

}  // namespace
}  // namespace qv::cli
