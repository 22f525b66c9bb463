#include "link/BaudRateChange.h"

#include "core/Controls.h"
#include "link/Connection.h"
#include "link/SerialLink.h"
#include "protocol/DataExchange.h"
#include "protocol/Frame.h"
#include "ui/pages/ConnectionPage.h"

namespace qv {

ConnectResult ChangeBaudrate(Context& ctx) {
    ctx.linkSettings.baudIndex = static_cast<std::uint16_t>(getValue(ctx, CONNP_EDIT_BAUDRATE));
    appendToStatusBox(ctx, ctx.text(kChangeBaudrateStartText));
    FillTxBuf(ctx, SetBaudrate, ctx.linkSettings.baudIndex, 0);
    if (DataExchange(ctx, kHeaderSize) != 1) {
        return ConnectResult::NoAnswer;
    }
    appendToStatusBox(ctx, ctx.text(kChangeBaudrateSuccessText));
    InitRS232(ctx);
    ctx.link.LinkOk = 1;
    const ConnectResult result = TryToConnect(ctx);
    if (ctx.link.LinkOk == 1) {
        appendToStatusBox(ctx, ctx.text(kConfirmBaudrateText));
    }
    return result;
}

}  // namespace qv
