#pragma once

#include "core/Context.h"
#include "files/HwInfoFile.h"

namespace qv {

// Reads the sensor's RAM parameters onto the page and its hardware block, lets the operator
// choose the file and writes it with the parameters the page shows then. Every outcome is
// reported in the status box: a failed exchange by the exchange itself, a cancelled dialog, the
// saved file, or a write that failed.
[[nodiscard]] HwInfoResult GenerateHWInfoFile(Context& ctx, Link& link);

}  // namespace qv
