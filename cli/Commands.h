#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/Headless.h"
#include "core/Context.h"

namespace qv::cli {

// The panel file the command-line tool carries built in, so that it runs from anywhere.
extern const char* const kBuiltInPanelText;

// Runs one command line on the system in `ctx`, whose pop-ups are `popups`: loads the panel
// (it holds the link settings and the status box as in the window, never shown), connects as
// the panel does and carries out the command. Results go to `out`, reports to `err`. Returns the
// exit code (see ExitCode).
int Run(Context& ctx, HeadlessPopups& popups, const std::vector<std::string>& args,
        int defaultLanguage, std::ostream& out, std::ostream& err);

}  // namespace qv::cli
