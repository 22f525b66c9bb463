#pragma once

#include "cli/Options.h"
#include "cli/commands/Session.h"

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

// HwInfo.cpp
[[nodiscard]] ExitCode RunHwInfo(Session& session);

// Baudrate.cpp
[[nodiscard]] ExitCode RunSetBaud(Session& session);

// Summary.cpp: reading a provisioning record.
[[nodiscard]] ExitCode RunSummary(Session& session);

}  // namespace qv::cli
