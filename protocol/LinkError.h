#pragma once

#include "core/BilingualText.h"
#include "core/Context.h"

namespace qv {

// The link-error report of ctx.proto.StatusMessage: clears LinkOk and reports the message to
// the operator as a link error (in the window: the message and an empty line in the status box,
// the buttons that need a working link dimmed, the connection page in front).
void SetTimeout(Context& ctx);

// Puts `message` in the current language into StatusMessage (at most 255 characters, as the
// buffer holds) and reports it with SetTimeout.
void ReportLinkError(Context& ctx, const BilingualText& message);

}  // namespace qv
