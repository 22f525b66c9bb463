#pragma once

#include <string>

#include "core/Context.h"
#include "core/Link.h"

namespace qv {

// The link that ctx.linkSettings name: the serial port or the TCP conversation, whether it is
// open or not (an exchange on a link that is not open simply gets no answer). Made anew only
// when the settings changed since it was made, so a TCP link keeps what it received. The
// reference stays valid until the settings change.
[[nodiscard]] Link& UseLink(Context& ctx);

// What the link did (opened or not and why, closed, its device gone), as a note of its own in
// the traffic: "link: " and `what`. Readers of a trace pass such notes over when they look for
// how an exchange ended.
void RecordLinkEvent(Context& ctx, const Link& link, const std::string& what, bool failed);

}  // namespace qv
