#pragma once

#include "core/Context.h"
#include "core/Link.h"

namespace qv {

// The link that ctx.linkSettings name: the serial port or the TCP conversation, whether it is
// open or not (an exchange on a link that is not open simply gets no answer). Made anew only
// when the settings changed since it was made, so a TCP link keeps what it received. The
// reference stays valid until the settings change.
[[nodiscard]] Link& UseLink(Context& ctx);

}  // namespace qv
