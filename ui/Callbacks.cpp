/*
 * Pairs each callback name a panel file can use with the function that handles it, hands both
 * tables out as spans, and binds every entry on `ctx.ui` under its name. Each binding wraps the
 * plain function in a lambda that holds `ctx`, so the UI layer calls it without a context
 * argument. Table controls get the event's row and column; other controls and panels get extra
 * ints that are ignored.
 */
#include "ui/Callbacks.h"

#include "ui/CompareTable.h"
#include "ui/ConnectionPage.h"
#include "ui/MainPanel.h"
#include "ui/ParameterPage.h"
#include "ui/StartUp.h"

namespace qv {

namespace {

// One entry per control callback. Only `CBF_TableCompare` leaves `callback` null and sets
// `cellCallback`, so the row and column reach it. A name left out here cannot be bound.
constexpr ControlCallbackBinding kControlCallbacks[] = {
    // Main panel.
    {"CBF_ButtonSelectMem", CBF_ButtonSelectMem},
    {"CBF_ButtonSend", CBF_ButtonSend},
    {"CBF_ButtonGet", CBF_ButtonGet},
    {"CBF_TabMain1", CBF_TabMain1},
    // Connection page.
    {"CBF_ButtonTryToConnect", CBF_ButtonTryToConnect},
    {"CBF_ButtonDisconnect", CBF_ButtonDisconnect},
    {"CBF_ButtonAccept", CBF_ButtonAccept},
    {"CBF_ButtonChangeBaudrate", CBF_ButtonChangeBaudrate},
    {"CBF_ButtonGenHwInfoFile", CBF_ButtonGenHwInfoFile},
    {"CBF_ButtonFindComPorts", CBF_ButtonFindComPorts},
    {"CBF_ButtonFindSensor", CBF_ButtonFindSensor},
    {"CBF_TgBtnReconnect", CBF_TgBtnReconnect},
    {"CBF_EditCommunicationProtocol", CBF_EditCommunicationProtocol},
    {"CBF_EditSelectComPort", CBF_EditSelectComPort},
    {"CBF_EditSelectBaudrate", CBF_EditSelectBaudrate},
    {"CBF_StringIpAdress", CBF_StringIpAdress},
    {"CBF_StringPortNumber", CBF_StringPortNumber},
    {"CBF_EditID", CBF_EditID},
    {"CBF_EditLanguage", CBF_EditLanguage},
    {"CBF_ButtonTraffic", CBF_ButtonTraffic},
    {"CBF_DispStatus", CBF_DispStatus},
    // Parameter page.
    {"CBF_EditCtrlMode", CBF_EditCtrlMode},
    {"CBF_NumKnobOnTime", CBF_NumKnobOnTime},
    {"CBF_NumKnobOffTime", CBF_NumKnobOffTime},
    {"CBF_TgBtnCtrlMode", CBF_TgBtnCtrlMode},
    {"CBF_TableCompare", nullptr, CBF_TableCompare},
    {"CBF_ButtonReadRam", CBF_ButtonReadRam},
    {"CBF_ButtonReadEeprom", CBF_ButtonReadEeprom},
    {"CBF_ButtonOpenCompareFile", CBF_ButtonOpenCompareFile},
    {"CBF_ButtonTakeAll", CBF_ButtonTakeAll},
};

// Panel-level callbacks get no control id, only the panel and the event.
constexpr PanelCallbackBinding kPanelCallbacks[] = {
    {"CBF_MAINP", CBF_MAINP},
    {"CBF_DATAP", CBF_DATAP},
};

}  // namespace

// The span points into the static array, so it stays valid for the whole run.
std::span<const ControlCallbackBinding> ControlCallbacks() {
    return kControlCallbacks;
}

std::span<const PanelCallbackBinding> PanelCallbacks() {
    return kPanelCallbacks;
}

// `ctx` is captured by reference in every lambda, so it must outlive every binding made on
// `ctx.ui`.
void BindCallbacks(PanelContext& ctx) {
    for (const ControlCallbackBinding& b : kControlCallbacks) {
        // A cell callback takes precedence over `callback`. The `continue` keeps the null
        // `callback` of such an entry from being bound as well.
        if (b.cellCallback != nullptr) {
            const CellCallbackFn fn = b.cellCallback;
            ctx.ui.bindControlCallback(
                b.name, [&ctx, fn](int panel, int control, int event, int row, int column) {
                    return fn(ctx, panel, control, event, row, column);
                });
            continue;
        }
        const ControlCallbackFn fn = b.callback;
        // The UI always passes row and column; plain control callbacks drop them here.
        ctx.ui.bindControlCallback(b.name, [&ctx, fn](int panel, int control, int event, int, int) {
            return fn(ctx, panel, control, event);
        });
    }
    for (const PanelCallbackBinding& b : kPanelCallbacks) {
        const PanelCallbackFn fn = b.callback;
        // Panel callbacks are bound with two trailing ints, which are discarded before `fn` is
        // called.
        ctx.ui.bindPanelCallback(
            b.name, [&ctx, fn](int panel, int event, int, int) { return fn(ctx, panel, event); });
    }
}

}  // namespace qv
