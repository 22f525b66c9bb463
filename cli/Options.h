#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/OptionValues.h"
#include "core/State.h"
#include "protocol/WireContract.h"

namespace qv::cli {

// The exit codes, as --help and the README list them.
enum ExitCode : int {
    kExitDone = 0,
    kExitLinkFailure = 1,  // the link or the protocol failed; the panel's report is on stderr
    kExitUsage = 2,
    kExitFirmwareRefused = 3,
    kExitParametersReset = 4,  // the sensor's plausibility check reset parameters
    kExitFileFailure = 5,      // a file could not be read or written
    kExitReadBackDiffers = 6,  // send, provision: read back otherwise than sent, no reset reported
    kExitSourcesDiffer = 7,    // diff: the sensor's RAM, its EEPROM and the file disagree
};

enum class Command {
    None,
    Ports,
    Identify,
    Get,
    Send,
    HwInfo,
    Bundle,
    SetBaud,
    Provision,
    Summary,
    Scan,
    Diff,
};

enum class LinkKind { None, Tcp, Serial };

inline constexpr std::size_t kMaxRecordName = 255;  // --station, --operator

struct Options {
    Command command = Command::None;
    std::string commandName;
    bool help = false;
    bool version = false;

    LinkKind link = LinkKind::None;
    std::string host;
    int tcpPort = kDefaultTcpPort;
    int comPort = 0;        // a number as the panel uses it, or 0 with comDevice
    std::string comDevice;  // a device path, taken as it is
    std::uint16_t baudIndex = kDefaultBaudIndex;

    int language = LANGUAGE_ENGLISH;
    bool json = false;
    bool quiet = false;
    bool force = false;

    MemoryTarget memory = MemoryTarget::Ram;  // get --from, send --to
    std::string outputFile;                   // -o
    std::string inputFile;                    // send FILE, provision FILE
    std::string recordFile;                   // provision --record, summary RECORD
    std::string station;                      // provision --station; empty: the host name
    std::string operatorName;                 // provision --operator; empty: the login name
    std::string traceFile;                    // --trace: the traffic, "-" for stderr
    std::optional<std::uint16_t> mode, onTime, offTime, outs;
    std::uint16_t newBaudIndex = kDefaultBaudIndex;  // set-baud RATE
    bool store = false;
    bool allPorts = false;  // scan --all
};

struct [[nodiscard]] ParseResult {
    Options options;
    std::string error;  // empty when the arguments were understood
};

// The language of the reports when --lang is not given: German when the locale's language
// (LC_ALL, else LC_MESSAGES, else LANG) is German, English otherwise.
int LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);

// Understands the arguments after the program name. Options may stand before or after the
// command. `defaultLanguage` applies unless --lang says otherwise.
[[nodiscard]] ParseResult ParseArguments(const std::vector<std::string>& args, int defaultLanguage);

// What --help prints.
const char* UsageText();

// What COMMAND --help prints; the general text for a name that is no command.
std::string CommandUsageText(const std::string& command);

// What --version prints.
std::string VersionText();

}  // namespace qv::cli
