#include "cli/Options.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cctype>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "cli/OptionTable.h"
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

std::vector<std::string> splitAtNewlines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The flags' names under which a value given with "=" is refused; CLI11 would read "--json=yes"
// as a yes.
std::vector<std::string> noValueNames() {
    std::vector<std::string> names;
    for (const OptionRow& row : OptionRows()) {
        for (const char* name : row.noValueNames) {
            if (name != nullptr) {
                names.emplace_back(name);
            }
        }
    }
    return names;
}

// Lines of a two-column list of --help: a term (one line or more) and its text (one line or
// more), the text beside the term's last line when that leaves room, else under it.
std::string helpEntry(const std::string& term, const std::string& text) {
    constexpr std::size_t kTextColumn = 24;
    const std::vector<std::string> terms = splitAtNewlines(term);
    const std::vector<std::string> lines = splitAtNewlines(text);
    std::string out;
    for (std::size_t i = 0; i + 1 < terms.size(); ++i) {
        out += "  " + terms[i] + "\n";
    }
    const std::string last = "  " + terms.back();
    if (last.size() + 2 <= kTextColumn) {
        out += last + std::string(kTextColumn - last.size(), ' ');
    } else {
        out += last + "\n" + std::string(kTextColumn, ' ');
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += (i == 0 ? "" : std::string(kTextColumn, ' ')) + lines[i] + "\n";
    }
    return out;
}

std::string optionsHelp(HelpSection section) {
    std::string out;
    for (const OptionRow& row : OptionRows()) {
        if (row.section == section) {
            out += helpEntry(row.term, row.help);
        }
    }
    return out;
}

std::string commandsHelp() {
    std::string out;
    for (const CommandRow& row : CommandRows()) {
        out += helpEntry(row.synopsis, row.summary);
    }
    return out;
}

std::string usageText() {
    return "Usage: quorvane-cli [options] COMMAND [arguments]\n"
           "\n"
           "Talks to a QUORVANE V1.0 sensor as the panel does, without a window: the same "
           "exchange, the\n"
           "same reports, the same files.\n"
           "\n"
           "Link (every command but ports needs one):\n" +
           optionsHelp(HelpSection::Link) + "\nCommands:\n" + commandsHelp() + "\nOutput:\n" +
           optionsHelp(HelpSection::Output) +
           "\n"
           "Exit codes:\n"
           "  0  done\n"
           "  1  link or protocol failure (the panel's report on stderr)\n"
           "  2  usage: unknown command or option, a value out of range, a missing file\n"
           "  3  the sensor's firmware is not this panel's version (refused)\n"
           "  4  the sensor reset parameters in its plausibility check\n"
           "  5  a file could not be read or written, or a parameter file was refused\n"
           "  6  provision: the values read back from the EEPROM differ from those sent\n"
           "  7  diff: the sensor's RAM, its EEPROM and the file do not all agree\n";
}

class Parser {
  public:
    Parser(const std::vector<std::string>& args, int language) : args_(args) {
        result_.options.language = language;
        define();
    }

    ParseResult run() {
        const std::vector<std::string> flags = noValueNames();
        for (const std::string& arg : args_) {
            if (arg == "--") {
                break;
            }
            for (const std::string& flag : flags) {
                if (arg.rfind(flag + "=", 0) == 0) {
                    fail("option " + flag + " takes no value");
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

    static std::size_t index(Opt option) { return static_cast<std::size_t>(option); }

    [[nodiscard]] bool given(Opt option) const {
        const CLI::Option* declared = options_[index(option)];
        return declared != nullptr && declared->count() > 0;
    }

    [[nodiscard]] const std::string& textOf(Opt option) const { return texts_[index(option)]; }

    // Where a flag is kept.
    bool* flagTarget(Opt option) {
        switch (option) {
            case Opt::Help:
                return &o().help;
            case Opt::Version:
                return &o().version;
            case Opt::Json:
                return &o().json;
            case Opt::Quiet:
                return &o().quiet;
            case Opt::Force:
                return &o().force;
            case Opt::Store:
                return &o().store;
            case Opt::All:
                return &o().allPorts;
            default:
                return nullptr;
        }
    }

    // Where an option's value is kept: the file names as they are, the rest as text, checked
    // by values().
    std::string* textTarget(Opt option) {
        switch (option) {
            case Opt::Output:
                return &o().outputFile;
            case Opt::Record:
                return &o().recordFile;
            case Opt::Station:
                return &o().station;
            case Opt::Operator:
                return &o().operatorName;
            case Opt::Trace:
                return &o().traceFile;
            default:
                return &texts_[index(option)];
        }
    }

    void define() {
        app_.set_help_flag();
        app_.allow_extras();
        // One command a line: a second command's name is an argument too many.
        app_.require_subcommand(0, 1);
        app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        for (const OptionRow& row : OptionRows()) {
            if (row.names == nullptr) {
                continue;
            }
            if (bool* flag = row.flag ? flagTarget(row.option) : nullptr; flag != nullptr) {
                options_[index(row.option)] = app_.add_flag(row.names, *flag);
            } else {
                options_[index(row.option)] =
                    app_.add_option(row.names, *textTarget(row.option))->expected(1);
            }
        }
        for (const CommandRow& c : CommandRows()) {
            CLI::App* sub = app_.add_subcommand(c.name);
            sub->set_help_flag();
            sub->allow_extras();
            sub->fallthrough();
            switch (c.argument) {
                case Argument::File:
                    sub->add_option("file", o().inputFile);
                    break;
                case Argument::Rate:
                    rate_ = sub->add_option("rate", rateText_);
                    break;
                case Argument::Record:
                    sub->add_option("record", o().recordFile);
                    break;
                case Argument::None:
                    break;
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
        const std::span<const CommandRow> commands = CommandRows();
        for (std::size_t i = 0; i < commands.size(); ++i) {
            if (subcommands_[i]->parsed()) {
                o().command = commands[i].command;
                o().commandName = commands[i].name;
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
        if (given(Opt::Tcp)) {
            tcp(textOf(Opt::Tcp));
        }
        if (given(Opt::Serial)) {
            serial(textOf(Opt::Serial));
        }
        if (given(Opt::Baud)) {
            if (const auto index = rate("--baud", textOf(Opt::Baud))) {
                o().baudIndex = *index;
            }
        }
        if (given(Opt::Lang)) {
            const std::string& lang = textOf(Opt::Lang);
            if (lang == "de") {
                o().language = LANGUAGE_GERMAN;
            } else if (lang == "en") {
                o().language = LANGUAGE_ENGLISH;
            } else {
                fail("option --lang takes de or en, not \"" + lang + "\"");
            }
        }
        if (given(Opt::From)) {
            o().memory = memory("--from", textOf(Opt::From));
        }
        if (given(Opt::To)) {
            o().memory = memory("--to", textOf(Opt::To));
        }
        if (given(Opt::Output) && o().outputFile.empty()) {
            fail("option " + givenName({"-o", "--output"}) + " needs a file name");
        }
        if (given(Opt::Record) && o().recordFile.empty()) {
            fail("option --record needs a file name");
        }
        // Names for the record: as long as a host name may be.
        for (const auto& [option, name] :
             {std::pair{Opt::Station, &o().station}, std::pair{Opt::Operator, &o().operatorName}}) {
            const std::string optionName = RowOf(option).names;
            if (given(option) && name->empty()) {
                fail("option " + optionName + " needs a name");
            } else if (name->size() > kMaxRecordName) {
                fail("option " + optionName + " takes a name of at most " +
                     std::to_string(kMaxRecordName) + " bytes");
            }
        }
        if (given(Opt::Trace) && o().traceFile.empty()) {
            fail("option --trace needs a file name, or - for stderr");
        }
        const std::array<std::pair<Opt, std::optional<std::uint16_t>*>, 4> params = {{
            {Opt::Mode, &o().mode},
            {Opt::On, &o().onTime},
            {Opt::Off, &o().offTime},
            {Opt::Outs, &o().outs},
        }};
        for (const auto& [option, target] : params) {
            if (given(option)) {
                *target = parameter(options_[index(option)]->get_name(), textOf(option));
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

    // The link a command talks over as given: scan --all takes none.
    [[nodiscard]] LinkUse linkAsGiven(const CommandRow& c) const {
        if (c.link == LinkUse::SerialOrAll) {
            return result_.options.allPorts ? LinkUse::None : LinkUse::SerialOrAll;
        }
        return c.link;
    }

    // Whether the option is given to a command that does not take it; fails with the message.
    [[nodiscard]] bool refused(const CommandRow& c, Opt option) {
        if (!given(option)) {
            return false;
        }
        if (c.refusal.option == option) {
            fail(c.refusal.message);
            return true;
        }
        const char* refusal = RowOf(option).refusal;
        const bool takes =
            option == Opt::Trace ? linkAsGiven(c) != LinkUse::None : c.takes.has(option);
        if (refusal != nullptr && !takes) {
            fail(refusal);
            return true;
        }
        return false;
    }

    // Whether the arguments lack what `need` asks for.
    [[nodiscard]] bool lacks(Need need) const {
        const Options& opt = result_.options;
        const bool values =
            given(Opt::Mode) || given(Opt::On) || given(Opt::Off) || given(Opt::Outs);
        const bool allValues = opt.mode && opt.onTime && opt.offTime && opt.outs;
        switch (need) {
            case Need::Nothing:
                return false;
            case Need::File:
                return opt.inputFile.empty();
            case Need::Record:
                return opt.recordFile.empty();
            case Need::OutputFile:
                return opt.outputFile.empty();
            case Need::Rate:
                return rate_ == nullptr || rate_->count() == 0;
            case Need::NotFileAndValues:
                return !opt.inputFile.empty() && values;
            case Need::AllFourValues:
                return opt.inputFile.empty() && values && !allValues;
            case Need::FileOrValues:
                return opt.inputFile.empty() && !values;
            case Need::SerialLink:
                return opt.link != LinkKind::Serial;
        }
        return false;
    }

    // Whether the command is given the link it takes; fails with the message.
    [[nodiscard]] bool wrongLink(const CommandRow& c) {
        const LinkKind link = o().link;
        switch (linkAsGiven(c)) {
            case LinkUse::None:
                if (link != LinkKind::None) {
                    fail(c.noLinkMessage);
                    return true;
                }
                return false;
            case LinkUse::SerialOrAll:
                if (link != LinkKind::Serial) {
                    fail(c.linkMessage);
                    return true;
                }
                return false;
            case LinkUse::Needed:
                if (link == LinkKind::None) {
                    fail(c.linkMessage != nullptr
                             ? std::string(c.linkMessage)
                             : std::string(c.name) +
                                   " needs a link: --tcp HOST[:PORT] or --serial N|DEVICE");
                    return true;
                }
                return false;
        }
        return false;
    }

    // What the command takes and needs, from its row. The first check that fails gives the
    // message, so their order is part of what the tool says and stays as it is.
    void check() {
        const CommandRow* row = RowOf(o().command);
        if (row == nullptr) {
            fail("no command given (see --help)");
            return;
        }
        const CommandRow& c = *row;
        // The options of the commands; --baud is taken by all but the one that refuses it.
        for (const Opt option : {Opt::From, Opt::To, Opt::Output, Opt::Mode, Opt::On, Opt::Off,
                                 Opt::Outs, Opt::Store, Opt::Force, Opt::All, Opt::Baud}) {
            if (refused(c, option)) {
                return;
            }
        }
        // Where --all chooses the ports, the link goes with the options.
        if (c.link == LinkUse::SerialOrAll && wrongLink(c)) {
            return;
        }
        for (const Opt option : {Opt::Record, Opt::Station, Opt::Operator, Opt::Trace}) {
            if (refused(c, option)) {
                return;
            }
        }
        for (const Requirement& r : c.needs) {
            if (lacks(r.need)) {
                fail(r.message);
                return;
            }
        }
        if (given(Opt::Baud) && o().link != LinkKind::Serial) {
            fail("--baud belongs to --serial");
            return;
        }
        if (c.link != LinkUse::SerialOrAll) {
            (void)wrongLink(c);  // the last check: its message, if any, is the one
        }
    }

    const std::vector<std::string>& args_;
    ParseResult result_;
    CLI::App app_{"", "quorvane-cli"};
    std::vector<CLI::App*> subcommands_;
    std::array<CLI::Option*, kOptCount> options_{};
    std::array<std::string, kOptCount> texts_;
    std::string rateText_;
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
    static const std::string text = usageText();
    return text.c_str();
}

std::string CommandUsageText(const std::string& command) {
    for (const CommandRow& c : CommandRows()) {
        if (command == c.name) {
            std::string text = "Usage: quorvane-cli [options] ";
            for (const std::string& line :
                 splitAtNewlines(c.helpSynopsis != nullptr ? c.helpSynopsis : c.synopsis)) {
                text += line + "\n";
            }
            for (const std::string& line : splitAtNewlines(c.help)) {
                text += "  " + line + "\n";
            }
            return text +
                   "\nThe link, the output options and the exit codes: quorvane-cli --help\n";
        }
    }
    return UsageText();
}

std::string VersionText() {
    return std::string("quorvane-cli ") + QV_VERSION + " (" + kPanelVersion + ")\n";
}

}  // namespace qv::cli
