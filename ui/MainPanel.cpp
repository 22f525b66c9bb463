/*
 * Handles the main panel's own buttons. The three memory-select buttons act as radio buttons that
 * set ctx.memoryTarget, and send and get move the parameters between the page and the sensor or a
 * file, as that target says. Send and get do nothing while another operation runs. Each opens an
 * OperationScope so callbacks reached meanwhile see the flag, and sensor transfers also dim the
 * action buttons around the work.
 */
#include "ui/MainPanel.h"

#include "files/ParameterFile.h"
#include "link/OpenLink.h"
#include "parameters/Transfer.h"
#include "ui/ConnectionControls.h"
#include "ui/Controls.h"
#include "ui/Help.h"
#include "ui/OperationScope.h"
#include "ui/PanelMapping.h"
#include "ui/ParameterFileDialog.h"

namespace qv {

// All three buttons are written each time, so the one that was on before is switched off; the
// field is updated last.
void SelectMemoryTarget(PanelContext& ctx, MemoryTarget target) {
    setValue(ctx, MAINP_BUTTON_RAM, target == MemoryTarget::Ram ? 1 : 0);
    setValue(ctx, MAINP_BUTTON_EEPROM, target == MemoryTarget::Eeprom ? 1 : 0);
    setValue(ctx, MAINP_BUTTON_FILE, target == MemoryTarget::File ? 1 : 0);
    ctx.memoryTarget = target;
}

int CBF_ButtonSelectMem(PanelContext& ctx, int /*panel*/, int control, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kSelectMemHelp);
    }
    if (event != EVENT_VAL_CHANGED) {
        return 0;
    }
    // Only the three select buttons map to a target; any other control id leaves buttons and
    // target unchanged.
    switch (control) {
        case MAINP_BUTTON_RAM:
            SelectMemoryTarget(ctx, MemoryTarget::Ram);
            break;
        case MAINP_BUTTON_EEPROM:
            SelectMemoryTarget(ctx, MemoryTarget::Eeprom);
            break;
        case MAINP_BUTTON_FILE:
            SelectMemoryTarget(ctx, MemoryTarget::File);
            break;
        default:
            break;
    }
    return 0;
}

namespace {

// Runs a transfer with the sensor between the dimming and the undimming of the action buttons.
template <typename Transfer>
void RunSensorTransfer(PanelContext& ctx, Transfer transfer) {
    // The scope is created before the dimming and ends after the undimming, so operationRunning
    // stays true through both.
    OperationScope scope(ctx);
    SetButtonsDimmed(ctx, 1);
    transfer(ctx);
    SetButtonsDimmed(ctx, 0);
}

}  // namespace

int CBF_ButtonSend(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kSendHelp);
    }
    if (event == EVENT_COMMIT) {
        if (ctx.app.operationRunning) {
            return 0;
        }
        // The file branch takes only the scope and leaves the buttons as they are.
        if (ctx.memoryTarget == MemoryTarget::File) {
            OperationScope scope(ctx);
            SendParaToFile(ctx);
        } else {
            RunSensorTransfer(ctx, [](PanelContext& c) { SendPara(c); });
        }
    }
    return 0;
}

int CBF_ButtonGet(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kGetHelp);
    }
    if (event == EVENT_COMMIT) {
        if (ctx.app.operationRunning) {
            return 0;
        }
        if (ctx.memoryTarget == MemoryTarget::File) {
            OperationScope scope(ctx);
            ReadParaFromFile(ctx);
        } else {
            RunSensorTransfer(ctx, [](PanelContext& c) {
                // A failure has been reported and shows in LinkOk.
                (void)GetPara(c, UseLink(c, c.linkSettings), c.memoryTarget);
            });
        }
    }
    return 0;
}

int CBF_TabMain1(PanelContext& ctx, int panel, int control, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kTabMainHelp);
    }
    if (event == EVENT_ACTIVE_TAB_CHANGE) {
        const int index = ctx.ui.activeTabPage(panel, control);
        // The page is recognised by its panel handle rather than by its index, so reordering the
        // tabs does not break this check.
        if (ctx.ui.tabPagePanel(panel, control, index) == ctx.panel.connectionPage) {
            dimLinkDependentButtons(ctx);
        }
    }
    return 0;
}

}  // namespace qv
