/*
 * Turns one command line into a result. It parses the arguments, answers help, version and usage
 * errors itself, and checks that any file the command reads exists. It then gives the command's
 * function to a Session that writes through an Output, whose mode follows --json and --quiet. The
 * checks run in a fixed order: a parse error comes before --help, --help before --version, and all
 * three before the file checks.
 */
#include "cli/Commands.h"

#include <filesystem>

#include "cli/Json.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/commands/Families.h"
#include "cli/commands/Session.h"

namespace qv::cli {

namespace {

// Command::None leaves the switch and yields nullptr, and Run passes that pointer to Session::run
// unchanged.
CommandFunction commandFunction(Command command) {
    switch (command) {
        case Command::Ports:
            return RunPorts;
        case Command::Identify:
            return RunIdentify;
        case Command::Get:
            return RunGet;
        case Command::Send:
            return RunSend;
        case Command::HwInfo:
            return RunHwInfo;
        case Command::Bundle:
            return RunBundle;
        case Command::SetBaud:
            return RunSetBaud;
        case Command::Provision:
            return RunProvision;
        case Command::Summary:
            return RunSummary;
        case Command::Scan:
            return RunScan;
        case Command::Diff:
            return RunDiff;
        case Command::None:
            break;
    }
    return nullptr;
}

// --json is checked first, so with both --json and --quiet the mode is JsonObject; the object is
// still printed.
OutputMode outputMode(const Options& o) {
    if (o.json) {
        return OutputMode::JsonObject;
    }
    return o.quiet ? OutputMode::Quiet : OutputMode::Text;
}

}  // namespace

int Run(Context& ctx, CliOperator& op, const std::vector<std::string>& args, int defaultLanguage,
        std::ostream& out, std::ostream& err) {
    const ParseResult parsed = ParseArguments(args, defaultLanguage);
    const Options& o = parsed.options;
    // Every usage error writes one prefixed line to err. With --json it also writes an object to
    // out, so a script that reads only stdout still sees the failure and its exit code. The lambda
    // reads o, which holds whatever was parsed before an error, so a --json seen earlier already
    // selects this form. "command" is left out while no command name is known.
    auto usageError = [&](const std::string& error) {
        err << "quorvane-cli: " << error << '\n';
        if (o.json) {
            Json object = Json::object();
            object["schemaVersion"] = kSchemaVersion;
            if (!o.commandName.empty()) {
                object["command"] = o.commandName;
            }
            object["ok"] = false;
            object["exitCode"] = static_cast<int>(kExitUsage);
            object["error"] = error;
            out << JsonText(object) << '\n';
        }
        return static_cast<int>(kExitUsage);
    };
    if (!parsed.error.empty()) {
        return usageError(parsed.error);
    }
    if (o.help) {
        // With no command, the general usage is shown; otherwise the chosen command's own text,
        // looked up by the name as typed.
        out << (o.command == Command::None ? std::string(UsageText())
                                           : CommandUsageText(o.commandName));
        return kExitDone;
    }
    if (o.version) {
        out << VersionText();
        return kExitDone;
    }
    // A file that is there but cannot be read is a file failure, found when it is read.
    std::error_code ec;
    // Every command that reads a file says the same of one that is not there.
    if (!o.inputFile.empty() && !std::filesystem::exists(o.inputFile, ec)) {
        // The error_code overload of exists returns false when the status cannot be read, so such
        // a path is reported here as missing.
        return usageError("no such file: " + o.inputFile);
    }
    // summary names its file in recordFile, not inputFile, so the check above does not cover it.
    if (o.command == Command::Summary && !std::filesystem::exists(o.recordFile, ec)) {
        return usageError("no such file: " + o.recordFile);
    }
    // The Output is made only after every usage check has passed, so a usage error never goes
    // through it.
    Output output(outputMode(o), out);
    return Session(ctx, op, o, output, err).run(commandFunction(o.command));
}

}  // namespace qv::cli
