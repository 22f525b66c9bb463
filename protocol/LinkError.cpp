/*
 * Reports a link failure: clears LinkOk, then shows the message cut to fit kStatusMessageSize.
 */
#include "protocol/LinkError.h"

namespace qv {

void SetTimeout(Context& ctx, const std::string& statusMessage) {
    ctx.link.LinkOk = 0;
    ctx.op.showLinkError(statusMessage.substr(0, kStatusMessageSize - 1));
}

void ReportLinkError(Context& ctx, const BilingualText& message) {
    SetTimeout(ctx, ctx.text(message));
}

}  // namespace qv
