#pragma once

#include <string>

#include "core/BilingualText.h"
#include "core/Context.h"

namespace qv {

// The link-error report: clears LinkOk and reports `statusMessage` (at most 255 bytes of it, as
// its buffer held) to the operator as a link error (in the window: the message and an empty line
// in the status box, the buttons that need a working link dimmed, the connection page in front).
void SetTimeout(Context& ctx, const std::string& statusMessage);

// SetTimeout with `message` in the current language.
void ReportLinkError(Context& ctx, const BilingualText& message);

}  // namespace qv
