#include "cli/Options.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "cli/OptionTable.h"
#include "core/Version.h"
#include "link/SerialLink.h"

namespace qv::cli {

namespace {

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
    [[nodiscard]] std::string lastOptionName() const {
        for (auto it = args_.rbegin(); it != args_.rend(); ++it) {
            if (it->size() > 1 && (*it)[0] == '-') {
                return *it;
            }
        }
        return "";
    }

    // Which of an option's names the arguments used last.
    [[nodiscard]] std::string givenName(const std::vector<std::string>& names) const {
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

    // A parsed value, or nothing with its reason as the error.
    template <typename T>
    std::optional<T> take(Parsed<T> parsed) {
        if (!parsed.value) {
            fail(parsed.reason);
        }
        return std::move(parsed.value);
    }

    // The values of the options, checked as they are taken.
    void values() {
        linkValues();
        if (given(Opt::Lang)) {
            o().language = take(ParseLanguage(textOf(Opt::Lang))).value_or(o().language);
        }
        if (given(Opt::From)) {
            o().memory =
                take(ParseMemoryTarget("--from", textOf(Opt::From))).value_or(MemoryTarget::Ram);
        }
        if (given(Opt::To)) {
            o().memory =
                take(ParseMemoryTarget("--to", textOf(Opt::To))).value_or(MemoryTarget::Ram);
        }
        fileAndNameValues();
        const std::array<std::pair<Opt, std::optional<std::uint16_t>*>, 4> params = {{
            {Opt::Mode, &o().mode},
            {Opt::On, &o().onTime},
            {Opt::Off, &o().offTime},
            {Opt::Outs, &o().outs},
        }};
        for (const auto& [option, target] : params) {
            if (given(option)) {
                *target =
                    take(ParseParameterValue(options_[index(option)]->get_name(), textOf(option)));
            }
        }
        if (rate_ != nullptr && rate_->count() > 0) {
            if (const auto index = take(ParseBaudRate("set-baud", rateText_))) {
                o().newBaudIndex = *index;
            }
        }
    }

    void linkValues() {
        if (given(Opt::Tcp)) {
            if (const auto address = take(ParseTcpAddress(textOf(Opt::Tcp)))) {
                o().link = LinkKind::Tcp;
                o().host = address->host;
                o().tcpPort = address->port;
            }
        }
        if (given(Opt::Serial)) {
            o().link = LinkKind::Serial;
            if (const auto port = take(ParseSerialPort(textOf(Opt::Serial)))) {
                o().comPort = port->comPort;
                o().comDevice = port->device;
            }
        }
        if (given(Opt::Baud)) {
            if (const auto index = take(ParseBaudRate("--baud", textOf(Opt::Baud)))) {
                o().baudIndex = *index;
            }
        }
    }

    // The files and the record's names: given, they are not empty.
    void fileAndNameValues() {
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
