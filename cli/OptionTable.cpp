/*
 * Holds the two tables that option parsing and --help read. Each OptionRow gives an option's
 * spellings, whether it is a flag and its help section, term and text, and some give a refusal
 * message for a command that does not take the option. Each CommandRow gives a command's name, its
 * argument kind, the options it takes, refusals, the needs it checks with their messages, its link
 * use and its help texts. Both tables are constexpr arrays in help order, and a lookup by enum
 * searches them from the top. Help texts carry their own "\n" line breaks, and the help printer
 * lays them out.
 */
#include "cli/OptionTable.h"

namespace qv::cli {

namespace {

// One message shared by the rows of --mode, --on, --off and --outs. send takes all four of these
// options, and no other command takes any of them.
constexpr const char* kValuesBelongToSend = "--mode, --on, --off and --outs belong to send";
// get takes --from and send takes --to. Each refuses the other with its own text in its
// CommandRow, so this shared text is the one the remaining commands give.
constexpr const char* kFromAndToBelongToGetAndSend = "--from and --to belong to get and send";
// provision takes --record, --station and --operator. --record has its own refusal text because
// summary's RECORD is an argument, not this option.
constexpr const char* kStationAndOperatorBelongToProvision =
    "--station and --operator belong to provision";

// In the order --help lists them.
constexpr std::array<OptionRow, 24> kOptionRows = {{
    {.option = Opt::Tcp,
     .names = "--tcp",
     .section = HelpSection::Link,
     .term = "--tcp HOST[:PORT]",
     .help = "the sensor's address; PORT defaults to 5000 ([::1]:5000 for IPv6)"},
    {.option = Opt::Serial,
     .names = "--serial",
     .section = HelpSection::Link,
     .term = "--serial N|DEVICE",
     .help = "a serial port: a number as the panel uses it (1-255, resolved through\n"
             "ports/COMn in the panel's directory (beside the program, or\n"
             "~/.config/quorvane-panel when installed), then COM1-32 = /dev/ttyS0-31,\n"
             "COM33-64 = /dev/ttyUSB0-31, COM65-96 = /dev/ttyACM0-31), or a device\n"
             "path taken as it is"},
    {.option = Opt::Baud,
     .names = "--baud",
     .section = HelpSection::Link,
     .term = "--baud RATE",
     .help = "the serial rate: 9600, 19200, 38400, 57600, 115200 (default), 230400,\n"
             "460800 or 921600"},
    {.option = Opt::Lang,
     .names = "--lang",
     .section = HelpSection::Output,
     .term = "--lang de|en",
     .help = "language of the reports (default from the locale, else English)"},
    {.option = Opt::Json,
     .names = "--json",
     .flag = true,
     .noValueNames = {"--json"},
     .section = HelpSection::Output,
     .term = "--json",
     .help = "one JSON object per command on stdout, also on failure"},
    {.option = Opt::Quiet,
     .names = "-q,--quiet",
     .flag = true,
     .noValueNames = {"--quiet", "-q"},
     .section = HelpSection::Output,
     .term = "-q, --quiet",
     .help = "print nothing but errors (with --json the object is still printed)"},
    {.option = Opt::Trace,
     .names = "--trace",
     .section = HelpSection::Output,
     .term = "--trace FILE",
     .help = "every frame to and from the sensor, timestamped and decoded, a line\n"
             "each (tab-separated: time, TX/RX/--, hex bytes, meaning, link); - for\n"
             "stderr as it happens, a FILE is written whole when the command ends;\n"
             "a FILE ending in .pcapng is a capture for Wireshark and tshark",
     .refusal = "--trace belongs to the commands that talk to a sensor"},
    {.option = Opt::Help,
     .names = "-h,--help",
     .flag = true,
     .noValueNames = {"--help"},
     .section = HelpSection::Output,
     .term = "-h, --help",
     .help = "this text"},
    {.section = HelpSection::Output,
     .term = "COMMAND --help",
     .help = "what that command takes and does"},
    {.option = Opt::Version,
     .names = "--version",
     .flag = true,
     .noValueNames = {"--version"},
     .section = HelpSection::Output,
     .term = "--version",
     .help = "the program's version"},
    {.section = HelpSection::Output,
     .term = "--",
     .help = "ends the options: what follows is a file name or rate as it is"},
    // The commands' own options, which their texts describe.
    {.option = Opt::From, .names = "--from", .refusal = kFromAndToBelongToGetAndSend},
    {.option = Opt::To, .names = "--to", .refusal = kFromAndToBelongToGetAndSend},
    {.option = Opt::Output,
     .names = "-o,--output",
     .refusal = "-o belongs to get, hwinfo and bundle"},
    {.option = Opt::Mode, .names = "--mode", .refusal = kValuesBelongToSend},
    {.option = Opt::On, .names = "--on", .refusal = kValuesBelongToSend},
    {.option = Opt::Off, .names = "--off", .refusal = kValuesBelongToSend},
    {.option = Opt::Outs, .names = "--outs", .refusal = kValuesBelongToSend},
    {.option = Opt::Store,
     .names = "--store",
     .flag = true,
     .noValueNames = {"--store"},
     .refusal = "--store belongs to set-baud"},
    {.option = Opt::Force,
     .names = "--force",
     .flag = true,
     .noValueNames = {"--force"},
     .refusal = "--force belongs to send and diff"},
    {.option = Opt::All,
     .names = "--all",
     .flag = true,
     .noValueNames = {"--all"},
     .refusal = "--all belongs to scan"},
    {.option = Opt::Record, .names = "--record", .refusal = "--record belongs to provision"},
    {.option = Opt::Station, .names = "--station", .refusal = kStationAndOperatorBelongToProvision},
    {.option = Opt::Operator,
     .names = "--operator",
     .refusal = kStationAndOperatorBelongToProvision},
}};

// In the order --help lists them.
constexpr std::array<CommandRow, 11> kCommandRows = {{
    {.name = "ports",
     .command = Command::Ports,
     .link = LinkUse::None,
     .noLinkMessage = "ports lists this PC's serial ports and needs no link",
     .synopsis = "ports",
     .summary = "the serial ports present: number, device, description, maker,\n"
                "USB vendor:product id, serial number, stable /dev/serial/by-id name;\n"
                "for a USB port its driver and FTDI's latency timer",
     .help = "The serial ports present: number, device, description, maker, USB vendor:product\n"
             "id, serial number, stable /dev/serial/by-id name. Needs no link."},
    {.name = "identify",
     .command = Command::Identify,
     .synopsis = "identify",
     .summary = "the handshake: firmware identity, name, serial number",
     .help = "The handshake: firmware identity, name, serial number."},
    {.name = "get",
     .command = Command::Get,
     .takes = {Opt::From, Opt::Output},
     .refusal = {Opt::To, "get reads --from ram or eeprom"},
     .synopsis = "get [--from ram|eeprom] [-o FILE]",
     .summary = "reads the parameters and prints them; -o saves them as a parameter file.\n"
                "--from eeprom loads the EEPROM into the RAM, as the panel's GET does: the\n"
                "sensor runs the EEPROM's values afterwards (diff leaves the RAM as it was)",
     .help = "Reads the parameters and prints them; -o saves them as a parameter file.\n"
             "--from eeprom has the sensor load its EEPROM into the RAM and reads them from\n"
             "there, as the panel's GET with EEPROM does: what the RAM held is replaced, and\n"
             "the sensor runs the EEPROM's values afterwards. diff reads the EEPROM and leaves\n"
             "the RAM as it was."},
    {.name = "send",
     .command = Command::Send,
     .argument = Argument::File,
     .takes = {Opt::To, Opt::Mode, Opt::On, Opt::Off, Opt::Outs, Opt::Force},
     .refusal = {Opt::From, "send writes --to ram or eeprom"},
     .needs = {{{Need::NotFileAndValues,
                 "send takes a parameter file or --mode, --on, --off and --outs, not both"},
                {Need::AllFourValues, "send needs all four of --mode, --on, --off and --outs"},
                {Need::FileOrValues,
                 "send needs a parameter file or --mode, --on, --off and --outs"}}},
     .synopsis = "send [--to ram|eeprom] FILE\n"
                 "send [--to ram|eeprom] --mode M --on MS --off MS --outs MASK",
     .summary = "writes the parameters of a parameter file, or the four values\n"
                "(0-65535 each, decimal or 0x hex), then reads them back and says whether\n"
                "the sensor kept them. A file of another type or version is refused, and\n"
                "so is one that lacks items: --force sends it anyway (missing items as\n"
                "their defaults)",
     .helpSynopsis = "send [--to ram|eeprom] [--force] FILE\n"
                     "send [--to ram|eeprom] --mode M --on MS --off MS --outs MASK",
     .help = "Writes the parameters of a parameter file, or the four values (0-65535 each, "
             "decimal\n"
             "or 0x hex), then reads them back and says whether the sensor kept them."},
    {.name = "diff",
     .command = Command::Diff,
     .argument = Argument::File,
     .takes = {Opt::Force},
     .synopsis = "diff [FILE]",
     .summary = "reads the sensor's RAM and its EEPROM without changing what it runs,\n"
                "and prints them beside the parameter file's values, the values that\n"
                "differ marked; ends with 7 when they do not all agree",
     .helpSynopsis = "diff [--force] [FILE]",
     .help = "Reads the sensor's RAM, then its EEPROM (loading it into RAM), then writes the RAM\n"
             "back, so that the sensor runs what it ran; prints the two beside the parameter\n"
             "file's values, a row per value, a value that differs from the RAM's marked with\n"
             "a \"≠\" before it (\"≠700\").\n"
             "A file of another type or version, or one that lacks items, is refused unless\n"
             "--force. Ends with 0 when all agree, 7 when any value differs, 4 when the sensor\n"
             "corrected EEPROM values on loading (what came back is not what the EEPROM holds)."},
    {.name = "hwinfo",
     .command = Command::HwInfo,
     .takes = {Opt::Output},
     .needs = {{{Need::OutputFile, "hwinfo needs -o FILE"}}},
     .synopsis = "hwinfo -o FILE",
     .summary = "saves the hardware info file for support",
     .help = "Saves the hardware info file for support."},
    {.name = "bundle",
     .command = Command::Bundle,
     .takes = {Opt::Output},
     .needs = {{{Need::OutputFile, "bundle needs -o FILE.zip"}}},
     .synopsis = "bundle -o FILE.zip",
     .summary = "saves a support bundle: the hardware info file, this run's trace, the\n"
                "serial ports, the versions and the link in one zip, which\n"
                "quorvane-sensor-sim --replay plays back",
     .help = "Runs the handshake and reads the hardware information, then saves one zip for\n"
             "support: the hardware info file, this run's trace, the serial ports as ports\n"
             "lists them, the program's, Qt's, the kernel's and the distribution's versions and\n"
             "the time, the link settings, the panel's settings file, what the panel reported,\n"
             "and a README.txt. A sensor that does not answer still gets its bundle, with the\n"
             "trace of what failed (exit code 1). quorvane-sensor-sim --replay FILE.zip plays\n"
             "the trace back."},
    {.name = "set-baud",
     .command = Command::SetBaud,
     .argument = Argument::Rate,
     .takes = {Opt::Store},
     .needs = {{{Need::Rate, "set-baud needs the new RATE"},
                {Need::SerialLink, "set-baud changes the serial rate: give --serial"}}},
     .synopsis = "set-baud RATE [--store]",
     .summary = "changes the sensor's serial rate and connects again at it; --store then\n"
                "sends the parameters to the EEPROM so that the sensor keeps the rate",
     .help = "Changes the sensor's serial rate and connects again at it; --store then sends "
             "the\n"
             "parameters to the EEPROM so that the sensor keeps the rate."},
    {.name = "provision",
     .command = Command::Provision,
     .argument = Argument::File,
     .takes = {Opt::Record, Opt::Station, Opt::Operator},
     .needs = {{{Need::File, "provision needs a parameter file"},
                {Need::Record, "provision needs --record RECORD"}}},
     .synopsis = "provision FILE --record RECORD [--station NAME] [--operator NAME]",
     .summary = "provisions one sensor: reads its EEPROM (what it held before), writes\n"
                "and stores the file's parameters, reads the EEPROM back and compares it\n"
                "value by value with what was sent; appends one JSON line to RECORD",
     .help = "Reads the EEPROM (what the sensor held before), writes the parameter file's "
             "values and\n"
             "stores them in the EEPROM, reads the EEPROM back and compares it value by value "
             "with\n"
             "what was sent. Appends one JSON line to RECORD (created when missing): start and "
             "end\n"
             "time, link, station (--station, else the host name), operator (--operator, else "
             "the\n"
             "login name), the program's version, the parameter file and its SHA-256, "
             "firmware, name,\n"
             "serial number, the values before, sent and read back, the result (ok, "
             "reset-by-sensor,\n"
             "mismatch, refused-firmware, failed), the count and names of the values reset, "
             "exit code\n"
             "and duration. Many runs may append to one RECORD at once. A RECORD that cannot "
             "be\n"
             "written is an error before the sensor is touched. Ends with 6 when the values "
             "read\n"
             "back differ."},
    {.name = "scan",
     .command = Command::Scan,
     .takes = {Opt::All},
     .refusal = {Opt::Baud, "scan tries every rate: --baud is not needed"},
     .link = LinkUse::SerialOrAll,
     .linkMessage = "scan searches a serial port: give --serial N|DEVICE, or --all",
     .noLinkMessage = "scan --all tries every port present and needs no link",
     .synopsis = "scan [--all]",
     .summary = "tries the serial port at each rate, highest first, and prints where\n"
                "a sensor answered: rate, firmware identity, name, serial number;\n"
                "--all tries every port present instead of --serial",
     .help = "Tries the serial port at each rate, highest first, with a wait fitted to each "
             "rate, and\n"
             "prints where a sensor answered: rate, firmware identity, name, serial number. "
             "--all\n"
             "tries every port present instead of --serial."},
    {.name = "summary",
     .command = Command::Summary,
     .argument = Argument::Record,
     .needs = {{{Need::Record, "summary needs the RECORD file"}}},
     .link = LinkUse::None,
     .noLinkMessage = "summary reads a record and needs no link",
     .synopsis = "summary RECORD",
     .summary = "how many sensors a record holds, how many passed (each by its\n"
                "latest record), the failures by kind, sensors provisioned more than\n"
                "once, sensors per hour",
     .help = "Reads a provisioning record: how many sensors, how many passed and failed (a "
             "sensor's\n"
             "latest record decides), the failures by kind, how many sensors were provisioned "
             "more\n"
             "than once, with other results or on other links, the ten with the most records "
             "(--json:\n"
             "all of them), and sensors per hour over the run. Lines that are no record are "
             "named on\n"
             "stderr (exit 5). Needs no link."},
}};

}  // namespace

// All 24 rows, in help order. This includes the "COMMAND --help" and "--" rows, which have no
// option or names and only add help lines. It also includes the command-only options from --from
// on, which have no section, term or help. A flag row lists in noValueNames the spellings that
// take no value. -q and --quiet both appear there, but -h does not appear beside --help. The span
// views a static array, so it stays valid for the whole program.
std::span<const OptionRow> OptionRows() {
    return kOptionRows;
}

// The result points into the static table. Because the search goes from the top, the first row
// with that option wins.
const OptionRow& RowOf(Opt option) {
    for (const OptionRow& row : kOptionRows) {
        if (row.option == option) {
            return row;
        }
    }
    return kOptionRows.front();  // not reached: every option has its row
}

// All 11 command rows, in help order. Only ports and summary set LinkUse::None and only scan sets
// SerialOrAll; the other rows keep whatever default CommandRow gives. Only send and diff have a
// helpSynopsis, which adds --force to the synopsis shown in their own help. For example, send
// takes a File argument and --to, --mode, --on, --off, --outs and --force. It refuses --from with
// "send writes --to ram or eeprom" and lists three needs in order, each with the message for its
// case.
std::span<const CommandRow> CommandRows() {
    return kCommandRows;
}

// Unlike the option lookup, this returns a pointer. Command::None has no row, so it gets nullptr,
// and callers must check for it.
const CommandRow* RowOf(Command command) {
    for (const CommandRow& row : kCommandRows) {
        if (row.command == command) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace qv::cli
