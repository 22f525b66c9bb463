#include "link/BaudRateChange.h"

#include "link/Connection.h"
#include "link/SerialLink.h"
#include "protocol/DataExchange.h"
#include "protocol/Frame.h"

namespace qv {

ConnectResult ChangeBaudrate(Context& ctx, const LinkSettings& chosen) {
    ctx.linkSettings.baudIndex = chosen.baudIndex;
    ctx.op.showStatus(ctx.text(kChangeBaudrateStartText));
    FillTxBuf(ctx, SetBaudrate, ctx.linkSettings.baudIndex, 0);
    if (DataExchange(ctx, kHeaderSize) != 1) {
        return ConnectResult::NoAnswer;
    }
    ctx.op.showStatus(ctx.text(kChangeBaudrateSuccessText));
    InitRS232(ctx);
    ctx.link.LinkOk = 1;
    const ConnectResult result = TryToConnect(ctx, chosen);
    if (ctx.link.LinkOk == 1) {
        ctx.op.showStatus(ctx.text(kConfirmBaudrateText));
    }
    return result;
}

}  // namespace qv
