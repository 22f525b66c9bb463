#include "cli/Options.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

#include "core/Version.h"
#include "link/SerialLink.h"

namespace qv::cli {

namespace {

bool allDigits(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

// A decimal or 0x-prefixed hexadecimal number of at most `limit`; nothing when the text is not
// one or lies beyond the limit.
std::optional<long> parseNumber(const std::string& text, long limit) {
    std::string digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    }
    if (digits.empty() || digits.size() > 12) {
        return std::nullopt;
    }
    long value = 0;
    for (const char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
        if (value > limit) {
            return std::nullopt;
        }
    }
    return value;
}

bool isGerman(const char* locale) {
    return locale != nullptr && std::strncmp(locale, "de", 2) == 0 &&
           (locale[2] == '\0' || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
}

struct CommandName {
    const char* name;
    Command command;
    // What COMMAND --help shows beside the general text: its synopsis and what it does.
    const char* help;
};
constexpr std::array<CommandName, 9> kCommands = {{
    {"ports", Command::Ports,
     "ports\n  The serial ports present: number, device, description, maker, USB vendor:product\n"
     "  id, serial number, stable /dev/serial/by-id name. Needs no link.\n"},
    {"identify", Command::Identify,
     "identify\n  The handshake: firmware identity, name, serial number.\n"},
    {"get", Command::Get,
     "get [--from ram|eeprom] [-o FILE]\n  Reads the parameters and prints them; -o saves them "
     "as a parameter file.\n"},
    {"send", Command::Send,
     "send [--to ram|eeprom] [--force] FILE\n"
     "send [--to ram|eeprom] --mode M --on MS --off MS --outs MASK\n"
     "  Writes the parameters of a parameter file, or the four values (0-65535 each, decimal\n"
     "  or 0x hex), then reads them back and says whether the sensor kept them.\n"},
    {"hwinfo", Command::HwInfo, "hwinfo -o FILE\n  Saves the hardware info file for support.\n"},
    {"set-baud", Command::SetBaud,
     "set-baud RATE [--store]\n  Changes the sensor's serial rate and connects again at it; "
     "--store then sends the\n  parameters to the EEPROM so that the sensor keeps the rate.\n"},
    {"provision", Command::Provision,
     "provision FILE --record RECORD\n"
     "  Reads the EEPROM (what the sensor held before), writes the parameter file's values and\n"
     "  stores them in the EEPROM, reads the EEPROM back and compares it value by value with\n"
     "  what was sent. Appends one JSON line to RECORD (created when missing): time, link,\n"
     "  firmware, name, serial number, the values before, sent and read back, the result (ok,\n"
     "  reset-by-sensor, mismatch, refused-firmware, failed), exit code and duration. Many\n"
     "  runs may append to one RECORD at once. A RECORD that cannot be written is an error\n"
     "  before the sensor is touched. Ends with 6 when the values read back differ.\n"},
    {"summary", Command::Summary,
     "summary RECORD\n"
     "  Reads a provisioning record: how many sensors, how many passed, the failures by kind,\n"
     "  serial numbers recorded twice with different results or on different links, and\n"
     "  sensors per hour over the run. Needs no link.\n"},
    {"scan", Command::Scan,
     "scan [--all]\n"
     "  Tries the serial port at each rate, highest first, with a wait fitted to each rate, and\n"
     "  prints where a sensor answered: rate, firmware identity, name, serial number. --all\n"
     "  tries every port present instead of --serial.\n"},
}};

// The flags, which take no value; CLI11 would read "--json=yes" as a yes.
constexpr std::array<const char*, 8> kFlags = {"--help",  "--json", "--quiet", "--force",
                                               "--store", "--all",  "-q",      "--version"};

class Parser {
  public:
    Parser(const std::vector<std::string>& args, int language) : args_(args) {
        result_.options.language = language;
        define();
    }

    ParseResult run() {
        for (const std::string& arg : args_) {
            if (arg == "--") {
                break;
            }
            for (const char* flag : kFlags) {
                if (arg.rfind(std::string(flag) + "=", 0) == 0) {
                    fail("option " + std::string(flag) + " takes no value");
                }
            }
        }
        // CLI11 takes the arguments last first. It would take the argument after "--name="
        // as the value, so an empty value given inline is passed as an argument of its own.
        std::vector<std::string> given;
        bool optionsEnded = false;
        for (const std::string& arg : args_) {
            optionsEnded = optionsEnded || arg == "--";
            if (!optionsEnded && arg.size() > 3 && arg.rfind("--", 0) == 0 &&
                arg.find('=') == arg.size() - 1) {
                given.push_back(arg.substr(0, arg.size() - 1));
                given.push_back("");
            } else {
                given.push_back(arg);
            }
        }
        std::vector<std::string> reversed(given.rbegin(), given.rend());
        try {
            app_.parse(reversed);
        } catch (const CLI::ArgumentMismatch&) {
            // Only a value missing at the end is left to be a mismatch: the flags were checked
            // above, and options keep their last value.
            fail("option " + lastOptionName() + " needs a value");
        } catch (const CLI::ParseError& e) {
            fail(e.what());
        }
        noteCommand();
        leftOver();
        values();
        if (result_.error.empty() && !o().help && !o().version) {
            check();
        }
        return result_;
    }

  private:
    Options& o() { return result_.options; }

    void fail(const std::string& message) {
        if (result_.error.empty()) {
            result_.error = message;
        }
    }

    CLI::Option* text(CLI::App& app, const std::string& names, std::string& target) {
        return app.add_option(names, target)->expected(1);
    }

    void define() {
        app_.set_help_flag();
        app_.allow_extras();
        // One command a line: a second command's name is an argument too many.
        app_.require_subcommand(0, 1);
        app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        app_.add_flag("-h,--help", o().help);
        app_.add_flag("--version", o().version);
        app_.add_flag("--json", o().json);
        app_.add_flag("-q,--quiet", o().quiet);
        app_.add_flag("--force", o().force);
        app_.add_flag("--store", o().store);
        app_.add_flag("--all", o().allPorts);
        tcp_ = text(app_, "--tcp", tcpText_);
        serial_ = text(app_, "--serial", serialText_);
        baud_ = text(app_, "--baud", baudText_);
        lang_ = text(app_, "--lang", langText_);
        from_ = text(app_, "--from", fromText_);
        to_ = text(app_, "--to", toText_);
        output_ = text(app_, "-o,--output", o().outputFile);
        record_ = text(app_, "--record", o().recordFile);
        trace_ = text(app_, "--trace", o().traceFile);
        mode_ = text(app_, "--mode", modeText_);
        on_ = text(app_, "--on", onText_);
        off_ = text(app_, "--off", offText_);
        outs_ = text(app_, "--outs", outsText_);
        for (const CommandName& c : kCommands) {
            CLI::App* sub = app_.add_subcommand(c.name);
            sub->set_help_flag();
            sub->allow_extras();
            sub->fallthrough();
            if (c.command == Command::Send || c.command == Command::Provision) {
                sub->add_option("file", o().inputFile);
            } else if (c.command == Command::SetBaud) {
                rate_ = sub->add_option("rate", rateText_);
            } else if (c.command == Command::Summary) {
                sub->add_option("record", o().recordFile);
            }
            subcommands_.push_back(sub);
        }
    }

    // The name of the last option before a missing value, as given ("-o", not "--output").
    std::string lastOptionName() const {
        for (auto it = args_.rbegin(); it != args_.rend(); ++it) {
            if (it->size() > 1 && (*it)[0] == '-') {
                return *it;
            }
        }
        return "";
    }

    // Which of an option's names the arguments used last.
    std::string givenName(const std::vector<std::string>& names) const {
        for (auto it = args_.rbegin(); it != args_.rend(); ++it) {
            for (const std::string& name : names) {
                if (*it == name || it->rfind(name + "=", 0) == 0) {
                    return name;
                }
            }
        }
        return names.front();
    }

    void noteCommand() {
        for (std::size_t i = 0; i < kCommands.size(); ++i) {
            if (subcommands_[i]->parsed()) {
                o().command = kCommands[i].command;
                o().commandName = kCommands[i].name;
                return;
            }
        }
    }

    // What CLI11 could not place: options nobody knows, a word that is no command, a word after
    // the command's own arguments.
    void leftOver() {
        bool optionsEnded = false;
        for (const std::string& arg : app_.remaining(true)) {
            if (arg == "--" && !optionsEnded) {
                // CLI11 leaves the end of the options among what it could not place.
                optionsEnded = true;
            } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
                fail("unknown option " + arg.substr(0, arg.find('=')));
            } else if (o().command == Command::None) {
                fail("unknown command \"" + arg + "\" (see --help)");
            } else {
                fail("unexpected argument \"" + arg + "\"");
            }
        }
    }

    // The values of the options, checked as they are taken.
    void values() {
        if (tcp_->count() > 0) {
            tcp(tcpText_);
        }
        if (serial_->count() > 0) {
            serial(serialText_);
        }
        if (baud_->count() > 0) {
            if (const auto index = rate("--baud", baudText_)) {
                o().baudIndex = *index;
            }
        }
        if (lang_->count() > 0) {
            if (langText_ == "de") {
                o().language = LANGUAGE_GERMAN;
            } else if (langText_ == "en") {
                o().language = LANGUAGE_ENGLISH;
            } else {
                fail("option --lang takes de or en, not \"" + langText_ + "\"");
            }
        }
        if (from_->count() > 0) {
            o().memory = memory("--from", fromText_);
        }
        if (to_->count() > 0) {
            o().memory = memory("--to", toText_);
        }
        if (output_->count() > 0 && o().outputFile.empty()) {
            fail("option " + givenName({"-o", "--output"}) + " needs a file name");
        }
        if (record_->count() > 0 && o().recordFile.empty()) {
            fail("option --record needs a file name");
        }
        if (trace_->count() > 0 && o().traceFile.empty()) {
            fail("option --trace needs a file name, or - for stderr");
        }
        const std::array<std::pair<CLI::Option*, std::optional<std::uint16_t>*>, 4> params = {{
            {mode_, &o().mode},
            {on_, &o().onTime},
            {off_, &o().offTime},
            {outs_, &o().outs},
        }};
        const std::array<const std::string*, 4> texts = {&modeText_, &onText_, &offText_,
                                                         &outsText_};
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (params[i].first->count() > 0) {
                *params[i].second = parameter(params[i].first->get_name(), *texts[i]);
            }
        }
        if (rate_ != nullptr && rate_->count() > 0) {
            if (const auto index = rate("set-baud", rateText_)) {
                o().newBaudIndex = *index;
            }
        }
    }

    std::optional<std::uint16_t> parameter(const std::string& name, const std::string& text) {
        const auto v = parseNumber(text, 0xFFFF);
        if (!v) {
            fail("option " + name + " needs a number from 0 to 65535 (16 bits), not \"" + text +
                 "\"");
            return std::nullopt;
        }
        return static_cast<std::uint16_t>(*v);
    }

    MemoryTarget memory(const std::string& name, const std::string& text) {
        if (text == "ram") {
            return MemoryTarget::Ram;
        }
        if (text == "eeprom") {
            return MemoryTarget::Eeprom;
        }
        fail("option " + name + " takes ram or eeprom, not \"" + text + "\"");
        return MemoryTarget::Ram;
    }

    void tcp(const std::string& text) {
        std::string host = text;
        std::string port;
        if (!text.empty() && text[0] == '[') {  // [IPv6 address]:port
            const auto close = text.find(']');
            if (close == std::string::npos) {
                fail("--tcp: no closing ] in \"" + text + "\"");
                return;
            }
            host = text.substr(1, close - 1);
            if (close + 1 < text.size()) {
                if (text[close + 1] != ':') {
                    fail("--tcp: expected HOST[:PORT], not \"" + text + "\"");
                    return;
                }
                port = text.substr(close + 2);
                if (port.empty()) {
                    fail("--tcp: the port after ':' is missing");
                    return;
                }
            }
        } else if (const auto colon = text.find(':'); colon != std::string::npos) {
            if (text.find(':', colon + 1) != std::string::npos) {
                fail("--tcp: write an IPv6 address in brackets, e.g. [::1]:5000");
                return;
            }
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
            if (port.empty()) {
                fail("--tcp: the port after ':' is missing");
                return;
            }
        }
        if (host.empty()) {
            fail("--tcp: the host is missing");
            return;
        }
        if (host.size() > 255) {
            fail("--tcp: the host name is longer than 255 characters");
            return;
        }
        if (!port.empty()) {
            const auto p = allDigits(port) ? parseNumber(port, 65535) : std::nullopt;
            if (!p || *p == 0) {
                fail("--tcp: the port must be a number from 1 to 65535, not \"" + port + "\"");
                return;
            }
            o().tcpPort = static_cast<int>(*p);
        }
        o().link = LinkKind::Tcp;
        o().host = host;
    }

    void serial(const std::string& text) {
        o().link = LinkKind::Serial;
        if (allDigits(text)) {
            const auto n = parseNumber(text, kMaxComPort);
            if (!n || *n < 1) {
                fail("--serial: the port number must be from 1 to " + std::to_string(kMaxComPort) +
                     ", not " + text);
                return;
            }
            o().comPort = static_cast<int>(*n);
            o().comDevice.clear();
            return;
        }
        if (text.empty()) {
            // Not "no device": an empty device would fall back to COM1.
            fail("--serial needs a port number or a device path");
            return;
        }
        o().comPort = 0;
        o().comDevice = text;
    }

    std::optional<std::uint16_t> rate(const std::string& what, const std::string& text) {
        const auto r = allDigits(text) ? parseNumber(text, 10'000'000) : std::nullopt;
        const int index = r ? BaudIndexForRate(*r) : -1;
        if (index < 0) {
            std::string rates;
            for (const long r : kBaudRates) {
                rates += (rates.empty() ? "" : ", ") + std::to_string(r);
            }
            fail(what + ": the rate must be one of " + rates + ", not \"" + text + "\"");
            return std::nullopt;
        }
        return static_cast<std::uint16_t>(index);
    }

    // What each command needs and accepts.
    void check() {
        const Options& opt = o();
        const std::string command = opt.commandName;
        if (opt.command == Command::None) {
            fail("no command given (see --help)");
            return;
        }
        const bool fromOrTo = from_->count() > 0 || to_->count() > 0;
        const bool params = mode_->count() + on_->count() + off_->count() + outs_->count() > 0;
        const bool rateGiven = rate_->count() > 0;
        if (fromOrTo && opt.command != Command::Get && opt.command != Command::Send) {
            fail("--from and --to belong to get and send");
        } else if (opt.command == Command::Get && to_->count() > 0) {
            fail("get reads --from ram or eeprom");
        } else if (opt.command == Command::Send && from_->count() > 0) {
            fail("send writes --to ram or eeprom");
        } else if (output_->count() > 0 && opt.command != Command::Get &&
                   opt.command != Command::HwInfo) {
            fail("-o belongs to get and hwinfo");
        } else if (params && opt.command != Command::Send) {
            fail("--mode, --on, --off and --outs belong to send");
        } else if (opt.store && opt.command != Command::SetBaud) {
            fail("--store belongs to set-baud");
        } else if (opt.force && opt.command != Command::Send) {
            fail("--force belongs to send");
        } else if (opt.allPorts && opt.command != Command::Scan) {
            fail("--all belongs to scan");
        } else if (opt.command == Command::Scan && baud_->count() > 0) {
            fail("scan tries every rate: --baud is not needed");
        } else if (opt.command == Command::Scan && opt.allPorts && opt.link != LinkKind::None) {
            fail("scan --all tries every port present and needs no link");
        } else if (opt.command == Command::Scan && !opt.allPorts && opt.link != LinkKind::Serial) {
            fail("scan searches a serial port: give --serial N|DEVICE, or --all");
        } else if (record_->count() > 0 && opt.command != Command::Provision) {
            fail("--record belongs to provision");
        } else if (trace_->count() > 0 &&
                   (opt.command == Command::Ports || opt.command == Command::Summary ||
                    (opt.command == Command::Scan && opt.allPorts))) {
            fail("--trace belongs to the commands that talk to a sensor");
        } else if (opt.command == Command::Provision && opt.inputFile.empty()) {
            fail("provision needs a parameter file");
        } else if (opt.command == Command::Provision && opt.recordFile.empty()) {
            fail("provision needs --record RECORD");
        } else if (opt.command == Command::Summary && opt.recordFile.empty()) {
            fail("summary needs the RECORD file");
        } else if (opt.command == Command::Send && !opt.inputFile.empty() && params) {
            fail("send takes a parameter file or --mode, --on, --off and --outs, not both");
        } else if (opt.command == Command::Send && opt.inputFile.empty() &&
                   !(opt.mode && opt.onTime && opt.offTime && opt.outs)) {
            fail(params ? "send needs all four of --mode, --on, --off and --outs"
                        : "send needs a parameter file or --mode, --on, --off and --outs");
        } else if (opt.command == Command::HwInfo && opt.outputFile.empty()) {
            fail("hwinfo needs -o FILE");
        } else if (opt.command == Command::SetBaud && !rateGiven) {
            fail("set-baud needs the new RATE");
        } else if (opt.command == Command::SetBaud && opt.link != LinkKind::Serial) {
            fail("set-baud changes the serial rate: give --serial");
        } else if (baud_->count() > 0 && opt.link != LinkKind::Serial) {
            fail("--baud belongs to --serial");
        } else if (opt.command == Command::Summary && opt.link != LinkKind::None) {
            fail("summary reads a record and needs no link");
        } else if (opt.command != Command::Ports && opt.command != Command::Summary &&
                   opt.command != Command::Scan && opt.link == LinkKind::None) {
            fail(command + " needs a link: --tcp HOST[:PORT] or --serial N|DEVICE");
        } else if (opt.command == Command::Ports && opt.link != LinkKind::None) {
            fail("ports lists this PC's serial ports and needs no link");
        }
    }

    const std::vector<std::string>& args_;
    ParseResult result_;
    CLI::App app_{"", "quorvane-cli"};
    std::vector<CLI::App*> subcommands_;
    std::string tcpText_, serialText_, baudText_, langText_, fromText_, toText_, rateText_;
    std::string modeText_, onText_, offText_, outsText_;
    CLI::Option *tcp_ = nullptr, *serial_ = nullptr, *baud_ = nullptr, *lang_ = nullptr;
    CLI::Option *from_ = nullptr, *to_ = nullptr, *output_ = nullptr, *record_ = nullptr;
    CLI::Option* trace_ = nullptr;
    CLI::Option *mode_ = nullptr, *on_ = nullptr, *off_ = nullptr, *outs_ = nullptr;
    CLI::Option* rate_ = nullptr;
};

}  // namespace

int LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value != nullptr && value[0] != '\0') {
            return isGerman(value) ? LANGUAGE_GERMAN : LANGUAGE_ENGLISH;
        }
    }
    return LANGUAGE_ENGLISH;
}

int BaudIndexForRate(long rate) {
    for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
        if (kBaudRates[i] == rate) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

ParseResult ParseArguments(const std::vector<std::string>& args, int defaultLanguage) {
    return Parser(args, defaultLanguage).run();
}

const char* UsageText() {
    return R"(Usage: quorvane-cli [options] COMMAND [arguments]

Talks to a QUORVANE V1.0 sensor as the panel does, without a window: the same exchange, the
same reports, the same files.

Link (every command but ports needs one):
  --tcp HOST[:PORT]     the sensor's address; PORT defaults to 5000 ([::1]:5000 for IPv6)
  --serial N|DEVICE     a serial port: a number as the panel uses it (1-255, resolved through
                        ports/COMn in the panel's directory (beside the program, or
                        ~/.config/quorvane-panel when installed), then COM1-32 = /dev/ttyS0-31,
                        COM33-64 = /dev/ttyUSB0-31, COM65-96 = /dev/ttyACM0-31), or a device
                        path taken as it is
  --baud RATE           the serial rate: 9600, 19200, 38400, 57600, 115200 (default), 230400,
                        460800 or 921600

Commands:
  ports                 the serial ports present: number, device, description, maker,
                        USB vendor:product id, serial number, stable /dev/serial/by-id name;
                        for a USB port its driver and FTDI's latency timer
  identify              the handshake: firmware identity, name, serial number
  get [--from ram|eeprom] [-o FILE]
                        reads the parameters and prints them; -o saves them as a parameter file
  send [--to ram|eeprom] FILE
  send [--to ram|eeprom] --mode M --on MS --off MS --outs MASK
                        writes the parameters of a parameter file, or the four values
                        (0-65535 each, decimal or 0x hex), then reads them back and says whether
                        the sensor kept them. A file of another type or version is refused, and
                        so is one that lacks items: --force sends it anyway (missing items as
                        their defaults)
  hwinfo -o FILE        saves the hardware info file for support
  set-baud RATE [--store]
                        changes the sensor's serial rate and connects again at it; --store then
                        sends the parameters to the EEPROM so that the sensor keeps the rate
  provision FILE --record RECORD
                        provisions one sensor: reads its EEPROM (what it held before), writes
                        and stores the file's parameters, reads the EEPROM back and compares it
                        value by value with what was sent; appends one JSON line to RECORD
  scan [--all]          tries the serial port at each rate, highest first, and prints where
                        a sensor answered: rate, firmware identity, name, serial number;
                        --all tries every port present instead of --serial
  summary RECORD        how many sensors a record holds, how many passed, the failures by kind,
                        serial numbers recorded twice, sensors per hour

Output:
  --lang de|en          language of the reports (default from the locale, else English)
  --json                one JSON object per command on stdout, also on failure
  -q, --quiet           print nothing but errors (with --json the object is still printed)
  --trace FILE          every frame to and from the sensor, timestamped and decoded, a line
                        each (tab-separated: time, TX/RX/--, hex bytes, meaning, link); - for
                        stderr as it happens, a FILE is written whole when the command ends
  -h, --help            this text
  COMMAND --help        what that command takes and does
  --version             the program's version
  --                    ends the options: what follows is a file name or rate as it is

Exit codes:
  0  done
  1  link or protocol failure (the panel's report on stderr)
  2  usage: unknown command or option, a value out of range, a missing file
  3  the sensor's firmware is not this panel's version (refused)
  4  the sensor reset parameters in its plausibility check
  5  a file could not be read or written, or a parameter file was refused
  6  provision: the values read back from the EEPROM differ from those sent
)";
}

std::string CommandUsageText(const std::string& command) {
    for (const CommandName& c : kCommands) {
        if (command == c.name) {
            return "Usage: quorvane-cli [options] " + std::string(c.help) +
                   "\nThe link, the output options and the exit codes: quorvane-cli --help\n";
        }
    }
    return UsageText();
}

std::string VersionText() {
    return std::string("quorvane-cli ") + QV_VERSION + " (" + kPanelVersion + ")\n";
}

}  // namespace qv::cli
