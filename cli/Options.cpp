#include "cli/Options.h"

#include <array>
#include <cctype>
#include <cstring>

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
};
constexpr std::array<CommandName, 7> kCommands = {{
    {"ports", Command::Ports},
    {"identify", Command::Identify},
    {"get", Command::Get},
    {"send", Command::Send},
    {"hwinfo", Command::HwInfo},
    {"set-baud", Command::SetBaud},
    {"scan", Command::Scan},
}};

class Parser {
  public:
    Parser(const std::vector<std::string>& args, int language) : args_(args) {
        result_.options.language = language;
    }

    ParseResult run() {
        // On past a mistake, so that --json and the command still count for its report.
        bool optionsEnded = false;
        for (i_ = 0; i_ < args_.size(); ++i_) {
            const std::string& arg = args_[i_];
            if (!optionsEnded && arg == "--") {
                // What follows is taken as it is, so a file may be named "-x.ini".
                optionsEnded = true;
            } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
                option(arg);
            } else {
                positional(arg);
            }
        }
        if (result_.error.empty() && !o().help) {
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

    // The value of the option at i_, from "--name=value" or the next argument.
    std::optional<std::string> value(const std::string& name, const std::string& inlineValue,
                                     bool hasInline) {
        if (hasInline) {
            return inlineValue;
        }
        if (i_ + 1 >= args_.size()) {
            fail("option " + name + " needs a value");
            return std::nullopt;
        }
        return args_[++i_];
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

    void option(const std::string& arg) {
        std::string name = arg;
        std::string inlineValue;
        bool hasInline = false;
        if (arg.rfind("--", 0) == 0) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
                hasInline = true;
            }
        }
        auto flag = [&](bool& target) {
            if (hasInline) {
                fail("option " + name + " takes no value");
            }
            target = true;
        };
        if (name == "--help" || name == "-h") {
            flag(o().help);
        } else if (name == "--json") {
            flag(o().json);
        } else if (name == "--quiet" || name == "-q") {
            flag(o().quiet);
        } else if (name == "--force") {
            flag(o().force);
        } else if (name == "--store") {
            flag(o().store);
        } else if (name == "--all") {
            flag(o().allPorts);
        } else if (auto v = std::optional<std::string>{}; name == "--tcp") {
            if ((v = value(name, inlineValue, hasInline))) {
                tcp(*v);
            }
        } else if (name == "--serial") {
            if ((v = value(name, inlineValue, hasInline))) {
                serial(*v);
            }
        } else if (name == "--baud") {
            seen_.push_back(name);
            if ((v = value(name, inlineValue, hasInline))) {
                if (const auto index = rate("--baud", *v)) {
                    o().baudIndex = *index;
                }
            }
        } else if (name == "--lang") {
            if ((v = value(name, inlineValue, hasInline))) {
                if (*v == "de") {
                    o().language = LANGUAGE_GERMAN;
                } else if (*v == "en") {
                    o().language = LANGUAGE_ENGLISH;
                } else {
                    fail("option --lang takes de or en, not \"" + *v + "\"");
                }
            }
        } else if (name == "--from" || name == "--to") {
            if ((v = value(name, inlineValue, hasInline))) {
                o().memory = memory(name, *v);
                seen_.push_back(name);
            }
        } else if (name == "-o" || name == "--output") {
            if ((v = value(name, inlineValue, hasInline))) {
                if (v->empty()) {
                    fail("option " + name + " needs a file name");
                }
                o().outputFile = *v;
                seen_.push_back("-o");
            }
        } else if (name == "--mode" || name == "--on" || name == "--off" || name == "--outs") {
            if ((v = value(name, inlineValue, hasInline))) {
                const auto p = parameter(name, *v);
                auto& field = name == "--mode"  ? o().mode
                              : name == "--on"  ? o().onTime
                              : name == "--off" ? o().offTime
                                                : o().outs;
                field = p;
                seen_.push_back("--mode/--on/--off/--outs");
            }
        } else {
            fail("unknown option " + name);
        }
    }

    void positional(const std::string& arg) {
        if (o().command == Command::None) {
            for (const CommandName& c : kCommands) {
                if (arg == c.name) {
                    o().command = c.command;
                    o().commandName = c.name;
                    return;
                }
            }
            fail("unknown command \"" + arg + "\" (see --help)");
            return;
        }
        if (o().command == Command::Send && o().inputFile.empty()) {
            o().inputFile = arg;
            return;
        }
        if (o().command == Command::SetBaud && !rateGiven_) {
            if (const auto index = rate("set-baud", arg)) {
                o().newBaudIndex = *index;
                rateGiven_ = true;
            }
            return;
        }
        fail("unexpected argument \"" + arg + "\"");
    }

    bool seen(const std::string& name) const {
        for (const std::string& s : seen_) {
            if (s == name) {
                return true;
            }
        }
        return false;
    }

    // What each command needs and accepts.
    void check() {
        const Options& opt = o();
        const std::string command = opt.commandName;
        if (opt.command == Command::None) {
            fail("no command given (see --help)");
            return;
        }
        const bool fromOrTo = seen("--from") || seen("--to");
        const bool params = seen("--mode/--on/--off/--outs");
        if (fromOrTo && opt.command != Command::Get && opt.command != Command::Send) {
            fail("--from and --to belong to get and send");
        } else if (opt.command == Command::Get && seen("--to")) {
            fail("get reads --from ram or eeprom");
        } else if (opt.command == Command::Send && seen("--from")) {
            fail("send writes --to ram or eeprom");
        } else if (seen("-o") && opt.command != Command::Get && opt.command != Command::HwInfo) {
            fail("-o belongs to get and hwinfo");
        } else if (params && opt.command != Command::Send) {
            fail("--mode, --on, --off and --outs belong to send");
        } else if (opt.store && opt.command != Command::SetBaud) {
            fail("--store belongs to set-baud");
        } else if (opt.force && opt.command != Command::Send) {
            fail("--force belongs to send");
        } else if (opt.command == Command::Send && !opt.inputFile.empty() && params) {
            fail("send takes a parameter file or --mode, --on, --off and --outs, not both");
        } else if (opt.command == Command::Send && opt.inputFile.empty() &&
                   !(opt.mode && opt.onTime && opt.offTime && opt.outs)) {
            fail(params ? "send needs all four of --mode, --on, --off and --outs"
                        : "send needs a parameter file or --mode, --on, --off and --outs");
        } else if (opt.command == Command::HwInfo && opt.outputFile.empty()) {
            fail("hwinfo needs -o FILE");
        } else if (opt.command == Command::SetBaud && !rateGiven_) {
            fail("set-baud needs the new RATE");
        } else if (opt.command == Command::SetBaud && opt.link != LinkKind::Serial) {
            fail("set-baud changes the serial rate: give --serial");
        } else if (opt.allPorts && opt.command != Command::Scan) {
            fail("--all belongs to scan");
        } else if (opt.command == Command::Scan && seen("--baud")) {
            fail("scan tries every rate: --baud is not needed");
        } else if (opt.command == Command::Scan && opt.allPorts && opt.link != LinkKind::None) {
            fail("scan --all tries every port present and needs no link");
        } else if (opt.command == Command::Scan && !opt.allPorts && opt.link != LinkKind::Serial) {
            fail("scan searches a serial port: give --serial N|DEVICE, or --all");
        } else if (seen("--baud") && opt.link != LinkKind::Serial) {
            fail("--baud belongs to --serial");
        } else if (opt.command != Command::Ports && opt.command != Command::Scan &&
                   opt.link == LinkKind::None) {
            fail(command + " needs a link: --tcp HOST[:PORT] or --serial N|DEVICE");
        } else if (opt.command == Command::Ports && opt.link != LinkKind::None) {
            fail("ports lists this PC's serial ports and needs no link");
        }
    }

    const std::vector<std::string>& args_;
    std::size_t i_ = 0;
    ParseResult result_;
    std::vector<std::string> seen_;
    bool rateGiven_ = false;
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
  scan [--all]          tries the serial port at each rate, highest first, and prints where
                        a sensor answered: rate, firmware identity, name, serial number;
                        --all tries every port present instead of --serial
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

Output:
  --lang de|en          language of the reports (default from the locale, else English)
  --json                one JSON object per command on stdout, also on failure
  -q, --quiet           print nothing but errors (with --json the object is still printed)
  -h, --help            this text
  --                    ends the options: what follows is a file name or rate as it is

Exit codes:
  0  done
  1  link or protocol failure (the panel's report on stderr)
  2  usage: unknown command or option, a value out of range, a missing file
  3  the sensor's firmware is not this panel's version (refused)
  4  the sensor reset parameters in its plausibility check
  5  a file could not be read or written, or a parameter file was refused
)";
}

}  // namespace qv::cli
