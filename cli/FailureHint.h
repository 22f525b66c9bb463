#pragma once

#include <string>

#include "protocol/FailureLine.h"

namespace qv::cli {

// The tool names the line after a failed open as it always has; it is made below, once for
// both front ends.
using qv::FailureReason;
using qv::LinkSide;
using qv::ReasonOf;

[[nodiscard]] inline std::string FailureHint(int language, const std::string& where,
                                             FailureReason reason, int code) {
    return OpenFailureLine(language, where, reason, code);
}

}  // namespace qv::cli
