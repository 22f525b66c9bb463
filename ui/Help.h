#pragma once

#include "core/BilingualText.h"
#include "ui/PanelContext.h"

namespace qv {

// A right click on a control shows its help text in the current language and does nothing else.
inline int ShowHelp(PanelContext& ctx, const BilingualText& help) {
    ctx.popups.messagePopup(ctx.text(kPopupTitle), ctx.text(help));
    return 0;
}

}  // namespace qv
