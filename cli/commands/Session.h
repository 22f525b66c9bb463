#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliOperator.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "core/BilingualText.h"
#include "core/Context.h"
#include "link/Connection.h"
#include "protocol/Traffic.h"

namespace qv::cli {

class Session;

constexpr BilingualText kCannotReadText{"Datei kann nicht gelesen werden: ",
                                        "Cannot read the file: "};

// A command of the tool; the families in cli/commands/ implement them.
using CommandFunction = ExitCode (*)(Session&);

// What every command shares: the options, the link they name and the connection to it, the
// results, the trace and the report, and the exit code at the end.
class Session {
  public:
    Session(Context& ctx, CliOperator& op, const Options& options, Output& output,
            std::ostream& err)
        : ctx_(ctx), op_(op), options_(options), output_(output), err_(err) {}

    // Carries out `command` with the trace the options ask for, closes the link and writes the
    // report. Returns the exit code.
    [[nodiscard]] int run(CommandFunction command);

    [[nodiscard]] Context& ctx() { return ctx_; }
    [[nodiscard]] CliOperator& op() { return op_; }
    [[nodiscard]] const Options& options() const { return options_; }
    [[nodiscard]] Output& output() { return output_; }
    // The traffic of this run: recorded with --trace and for the commands that keep it.
    [[nodiscard]] const TrafficLog& traffic() const { return traffic_; }
    // That traffic as a pcapng capture, its times on the wall clock of now; with `home`, the
    // links' names below it start with ~.
    [[nodiscard]] std::string trafficPcapng(const std::string& home = {});

    [[nodiscard]] const char* text(const BilingualText& t) const { return ctx_.text(t); }

    // A line of the report that is this program's own rather than the panel's.
    void note(const std::string& line) { notes_.push_back(line); }

    // The link the options name, as the window's connection page would hold it.
    [[nodiscard]] LinkSettings chosenLink(std::uint16_t baudIndex) const;
    // What a connection over `link` tries, for a report: "host:port", or "DEVICE at RATE".
    [[nodiscard]] std::string tried(const LinkSettings& link) const;

    // The panel's TryToConnect on the link the options name, reading RAM; the sensor's identity
    // goes into the results when the handshake passed.
    [[nodiscard]] ConnectResult connect();

    // Closing a window or going offline is a choice only the window offers: the report alone.
    [[nodiscard]] ConnectResult reported(const ConnectOutcome& outcome);

    // The report: what the status box and the pop-ups said so far, then this program's own
    // lines. On failure it goes to stderr; with --json it is part of the object.
    [[nodiscard]] std::vector<std::string> report();

  private:
    // The line a failure prints under --quiet: the sensor (the link, and its serial number once
    // known) and why, so that lines of runs in parallel can be told apart.
    [[nodiscard]] std::string quietFailureLine() const;
    [[nodiscard]] int finish(int code);

    Context& ctx_;
    CliOperator& op_;
    const Options& options_;
    Output& output_;
    std::ostream& err_;
    std::vector<std::string> notes_;
    TrafficLog traffic_;
    std::vector<std::string> transcript_;    // what the operator was told, taken so far
    std::vector<std::string> messages_;      // of those, what the pop-ups said
    std::vector<std::string> explanations_;  // and the lines after failures
    bool linkTried_ = false;
};

// The exit code of a connection attempt that did not connect, or kExitDone.
[[nodiscard]] ExitCode ExitCodeOf(ConnectResult result);

}  // namespace qv::cli
