#include "link/BaudRateChange.h"

#include "link/OpenLink.h"
#include "link/SerialLink.h"
#include "protocol/DataExchange.h"

namespace qv {

ConnectOutcome ChangeBaudrate(Context& ctx, const LinkSettings& chosen, MemoryTarget readFrom) {
    ctx.linkSettings.baudIndex = chosen.baudIndex;
    ctx.op.showStatus(ctx.text(kChangeBaudrateStartText));
    if (!DataExchange(ctx, UseLink(ctx), FillTxBuf(SetBaudrate, ctx.linkSettings.baudIndex))) {
        return {ConnectResult::NoAnswer, {}};
    }
    ctx.op.showStatus(ctx.text(kChangeBaudrateSuccessText));
    InitRS232(ctx);
    ctx.link.LinkOk = 1;
    ConnectOutcome outcome = TryToConnect(ctx, chosen, readFrom);
    if (ctx.link.LinkOk == 1) {
        ctx.op.showStatus(ctx.text(kConfirmBaudrateText));
    }
    return outcome;
}

}  // namespace qv
