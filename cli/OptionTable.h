#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "cli/Options.h"

namespace qv::cli {

// The tool's options, each declared once on the main command line, so that it may stand before
// or after the command.
enum class Opt : std::uint8_t {
    None,  // a line of --help that is no option
    Tcp,
    Serial,
    Baud,
    Lang,
    Json,
    Quiet,
    Trace,
    Help,
    Version,
    From,
    To,
    Output,
    Mode,
    On,
    Off,
    Outs,
    Store,
    Force,
    All,
    Record,
    Station,
    Operator,
};
inline constexpr std::size_t kOptCount = static_cast<std::size_t>(Opt::Operator) + 1;

class OptionSet {
  public:
    constexpr OptionSet(std::initializer_list<Opt> options) {
        for (const Opt option : options) {
            bits_ |= bit(option);
        }
    }
    [[nodiscard]] constexpr bool has(Opt option) const { return (bits_ & bit(option)) != 0; }

  private:
    static constexpr std::uint32_t bit(Opt option) {
        return std::uint32_t{1} << static_cast<unsigned>(option);
    }
    std::uint32_t bits_ = 0;
};

// Where --help describes an option.
enum class HelpSection : std::uint8_t {
    Link,
    Output,
    Command,  // in the text of the commands that take it
};

struct OptionRow {
    Opt option = Opt::None;
    const char* names = nullptr;  // as CLI11 takes them, "-o,--output"; null: a --help line only
    bool flag = false;            // takes no value
    // The names of a flag under which "=VALUE" is refused; CLI11 reads "-h=..." on its own.
    std::array<const char*, 2> noValueNames{};
    HelpSection section = HelpSection::Command;
    const char* term = "";  // the option as --help writes it, with its help beside it
    const char* help = "";  // lines, each without the indent
    // What a command that does not take the option says; null when every command takes it.
    const char* refusal = nullptr;
};

// The word after a command's name.
enum class Argument : std::uint8_t { None, File, Rate, Record };

// What a command needs beyond the options it takes.
enum class Need : std::uint8_t {
    Nothing,
    File,              // the FILE argument
    Record,            // the RECORD, as an argument or as --record
    OutputFile,        // -o FILE
    Rate,              // the RATE argument
    NotFileAndValues,  // a parameter file or the four values, not both
    AllFourValues,     // once one of the four values is given, all of them
    FileOrValues,      // without a parameter file, the four values
    SerialLink,        // --serial as the link
};

struct Requirement {
    Need need = Need::Nothing;
    const char* message = nullptr;
};

// The link a command talks over.
enum class LinkUse : std::uint8_t {
    Needed,       // the one the options name
    None,         // none: it refuses one
    SerialOrAll,  // --serial, or with --all every port present and no link
};

struct Refusal {
    Opt option = Opt::None;
    const char* message = nullptr;
};

// A command: what it takes and needs, and how --help and COMMAND --help describe it.
struct CommandRow {
    const char* name = "";
    Command command = Command::None;
    Argument argument = Argument::None;
    OptionSet takes{};  // of the options --help describes with the commands
    Refusal refusal{};  // an option the command refuses with words of its own
    std::array<Requirement, 3> needs{};
    LinkUse link = LinkUse::Needed;
    const char* linkMessage = nullptr;    // when the link it needs is missing; null: "NAME needs
                                          // a link: ..."
    const char* noLinkMessage = nullptr;  // when it is given a link it does not take
    const char* synopsis = "";            // lines, as --help lists the command
    const char* summary = "";             // lines beside the synopsis in --help
    const char* helpSynopsis = nullptr;   // lines, as COMMAND --help shows them; null: synopsis
    const char* help = "";                // lines under the synopsis in COMMAND --help
};

[[nodiscard]] std::span<const OptionRow> OptionRows();
[[nodiscard]] const OptionRow& RowOf(Opt option);
[[nodiscard]] std::span<const CommandRow> CommandRows();
// Null for Command::None.
[[nodiscard]] const CommandRow* RowOf(Command command);

}  // namespace qv::cli
