#pragma once

#include <array>
#include <string>
#include <vector>

#include "cli/Json.h"
#include "cli/Options.h"
#include "cli/commands/Session.h"
#include "files/FileCommon.h"

namespace qv::cli {

// The commands, one function each, in files by family: what shares code shares a file.

// Ports.cpp: what the system's serial ports are, and where on them a sensor answers.
[[nodiscard]] ExitCode RunPorts(Session& session);
[[nodiscard]] ExitCode RunScan(Session& session);

// Identify.cpp
[[nodiscard]] ExitCode RunIdentify(Session& session);

// Parameters.cpp: reading, writing and provisioning the parameters, with the same write,
// read-back and list of what differs.
[[nodiscard]] ExitCode RunGet(Session& session);
[[nodiscard]] ExitCode RunSend(Session& session);
[[nodiscard]] ExitCode RunProvision(Session& session);

// A parameter set as every command's JSON writes it.
[[nodiscard]] Json ParameterSetJson(const ParameterSet& set);

// The parameter file the command was given, checked as the panel checks it; one of another type
// or version, or one that lacks items, is refused unless --force. Gives the exit code of a
// refusal, or kExitDone.
[[nodiscard]] ExitCode ReadParameterFileOption(Session& session, ParameterSet& set);

// The refusal of a file of another kind than a parameter file, named by its kind; `compares`
// for diff, else for send.
[[nodiscard]] std::string NotAParameterFileText(int language, const std::string& path,
                                                FileKind kind, bool compares);

// Diff.cpp: the sensor's RAM, its EEPROM and a parameter file side by side.
[[nodiscard]] ExitCode RunDiff(Session& session);

struct DiffTable {
    std::vector<std::string> lines;      // the heading, then a row per value
    std::vector<std::string> differing;  // the JSON keys of the values that differ
    std::string differingTags;           // their tags, as the line after the table lists them
};

// The rows of the values in `sources` (RAM, EEPROM and perhaps the file, headed `fileColumn`),
// each marked with a "≠" before it where it differs from the RAM's. The columns are padded by
// characters, so that they line up on a terminal with the marks in them.
[[nodiscard]] DiffTable MakeDiffTable(const std::vector<ParameterSet>& sources,
                                      const std::string& fileColumn);

// HwInfo.cpp
[[nodiscard]] ExitCode RunHwInfo(Session& session);

// Bundle.cpp: the support bundle.
[[nodiscard]] ExitCode RunBundle(Session& session);

// Baudrate.cpp
[[nodiscard]] ExitCode RunSetBaud(Session& session);

// Summary.cpp: reading a provisioning record.
[[nodiscard]] ExitCode RunSummary(Session& session);

}  // namespace qv::cli
