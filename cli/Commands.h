#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/CliOperator.h"
#include "core/Context.h"

namespace qv::cli {

// Runs one command line on the system in `ctx`, whose operator is `op`: connects as the panel
// does, with the link the options name, and carries out the command. Results go to `out`,
// reports to `err`. Returns the exit code (see ExitCode).
int Run(Context& ctx, CliOperator& op, const std::vector<std::string>& args, int defaultLanguage,
        std::ostream& out, std::ostream& err);

}  // namespace qv::cli
