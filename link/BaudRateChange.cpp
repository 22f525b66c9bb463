#include "link/BaudRateChange.h"

#include "link/OpenLink.h"
#include "link/SerialLink.h"
#include "protocol/DataExchange.h"

namespace qv {

ConnectOutcome ChangeBaudrate(Context& ctx, const LinkSettings& chosen, MemoryTarget readFrom) {
    // The order goes out on the open port at the rate it still runs at.
    LinkSettings next = ctx.openLinkSettings;
    next.baudIndex = chosen.baudIndex;
    ctx.op.showStatus(ctx.text(kChangeBaudrateStartText));
    if (!DataExchange(ctx, UseLink(ctx, next), FillTxBuf(SetBaudrate, next.baudIndex))) {
        return {ConnectResult::NoAnswer, {}, {}, {}};
    }
    ctx.op.showStatus(ctx.text(kChangeBaudrateSuccessText));
    (void)InitRS232(ctx, next);
    ConnectOutcome outcome = TryToConnect(ctx, chosen, readFrom);
    // The sensor answers at the new rate.
    if (outcome.result == ConnectResult::Connected) {
        ctx.op.showStatus(ctx.text(kConfirmBaudrateText));
    }
    return outcome;
}

}  // namespace qv
