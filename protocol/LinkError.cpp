#include "protocol/LinkError.h"

namespace qv {

void SetTimeout(Context& ctx) {
    ctx.link.LinkOk = 0;
    ctx.op.showLinkError(ctx.proto.StatusMessage);
}

void ReportLinkError(Context& ctx, const BilingualText& message) {
    ctx.proto.StatusMessage = std::string(ctx.text(message)).substr(0, kStatusMessageSize - 1);
    SetTimeout(ctx);
}

}  // namespace qv
