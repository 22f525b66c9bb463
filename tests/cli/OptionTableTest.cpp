/*
 * Checks which options each command of ParseArguments accepts, by the exact English error a list
 * of arguments yields, with an empty error for a list that is taken. A second test checks the
 * help: UsageText must hold given blocks of lines word for word, and CommandUsageText("send") must
 * return its whole page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Options.h"

namespace qv::cli {
namespace {

// name is the suffix of the case's test name; args are passed to ParseArguments as they stand,
// with no program name in front.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // empty: taken
};

// Each command takes the options of its row and refuses the others; where several checks fail,
// the first in the order of the checks speaks.
const RefusalCase kRefusalCases[] = {
    {"IdentifyRefusesStore", {"--tcp", "h", "identify", "--store"}, "--store belongs to set-baud"},
    {"HwInfoRefusesFrom",
     {"--tcp", "h", "hwinfo", "-o", "f", "--from", "ram"},
     "--from and --to belong to get and send"},
    {"GetRefusesToInItsOwnWords",
     {"--tcp", "h", "get", "--to", "ram"},
     "get reads --from ram or eeprom"},
    {"ProvisionRefusesAValue",
     {"--tcp", "h", "provision", "a.ini", "--record", "r", "--mode", "1"},
     "--mode, --on, --off and --outs belong to send"},
    {"SummaryRefusesATrace",
     {"summary", "r.jsonl", "--trace", "t"},
     "--trace belongs to the commands that talk to a sensor"},
    {"ScanOfEveryPortRefusesATrace",
     {"scan", "--all", "--trace", "t"},
     "--trace belongs to the commands that talk to a sensor"},
    {"ScanOfOnePortTakesATrace", {"--serial", "1", "scan", "--trace", "t"}, ""},
    {"BundleNeedsItsFile", {"--tcp", "h", "bundle"}, "bundle needs -o FILE.zip"},
    {"BundleTakesATrace", {"--tcp", "h", "bundle", "-o", "b.zip", "--trace", "t"}, ""},
    {"IdentifyRefusesAnOutputFile",
     {"--tcp", "h", "identify", "-o", "b.zip"},
     "-o belongs to get, hwinfo and bundle"},
    {"ScanChecksItsLinkBeforeTheRecord",
     {"--tcp", "h", "scan", "--record", "r"},
     "scan searches a serial port: give --serial N|DEVICE, or --all"},
    {"SetBaudChecksItsLinkBeforeTheRate",
     {"--tcp", "h", "--baud", "9600", "set-baud", "19200"},
     "set-baud changes the serial rate: give --serial"},
    {"PortsChecksTheRateBeforeTheLink",
     {"--tcp", "h", "--baud", "9600", "ports"},
     "--baud belongs to --serial"},
    {"SendChecksWhatItRefusesBeforeWhatItNeeds",
     {"--tcp", "h", "send", "--store"},
     "--store belongs to set-baud"},
};

// Fixture for the table of refusals; it holds no state of its own.
class CliOptionTable : public ::testing::TestWithParam<RefusalCase> {};

// Only the error is compared, so for a taken list the parsed options are not checked here. Rows
// with two faults pin the order of the checks: for scan and set-baud the link is checked before
// --record or the rate, for ports the --baud rule comes before the link, and for send the refused
// --store comes before what send still needs.
TEST_P(CliOptionTable, TakesWhatTheCommandTakes) {
    const RefusalCase& c = GetParam();
    EXPECT_EQ(ParseArguments(c.args, LANGUAGE_ENGLISH).error, c.error);
}

// Each row's name becomes its test name, e.g.
// Cases/CliOptionTable.TakesWhatTheCommandTakes/BundleNeedsItsFile.
INSTANTIATE_TEST_SUITE_P(Cases, CliOptionTable, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// Each entry opens with a newline, so it must start at the beginning of a line of the help; the
// second entry also pins that hwinfo, bundle and set-baud follow one another, with wrapped text
// indented to the same column as the text beside each command.
TEST(CliOptionTable, HelpListsEachCommandAndOptionBesideItsText) {
    const std::string usage = UsageText();
    for (const char* entry : {
             "\n  --tcp HOST[:PORT]     the sensor's address; PORT defaults to 5000 ([::1]:5000 "
             "for IPv6)\n",
             "\n  hwinfo -o FILE        saves the hardware info file for support\n"
             "  bundle -o FILE.zip    saves a support bundle: the hardware info file, this run's "
             "trace, the\n"
             "                        serial ports, the versions and the link in one zip, which\n"
             "                        quorvane-sensor-sim --replay plays back\n"
             "  set-baud RATE [--store]\n"
             "                        changes the sensor's serial rate and connects again at "
             "it; --store then\n",
             "\n  -h, --help            this text\n"
             "  COMMAND --help        what that command takes and does\n",
         }) {
        // The message prints the block that was not found, so the drift shows in the output.
        EXPECT_NE(usage.find(entry), std::string::npos) << entry;
    }
    // A command's own page is its usage line, any further form of it, its text, and a last line
    // pointing to the full help for the link, output options and exit codes.
    EXPECT_EQ(CommandUsageText("send"),
              "Usage: quorvane-cli [options] send [--to ram|eeprom] [--force] FILE\n"
              "send [--to ram|eeprom] --mode M --on MS --off MS --outs MASK\n"
              "  Writes the parameters of a parameter file, or the four values (0-65535 each, "
              "decimal\n"
              "  or 0x hex), then reads them back and says whether the sensor kept them.\n"
              "\n"
              "The link, the output options and the exit codes: quorvane-cli --help\n");
}

}  // namespace
}  // namespace qv::cli
