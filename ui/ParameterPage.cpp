#include "ui/ParameterPage.h"

#include "ui/Help.h"
#include "ui/PanelMapping.h"

namespace qv {

int CBF_EditCtrlMode(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    switch (event) {
        case EVENT_COMMIT:
            InitPanelCtrlAttr(ctx);
            return 0;
        case EVENT_RIGHT_CLICK:
            return ShowHelp(ctx, kCtrlModeHelp);
        default:
            return 0;
    }
}

int CBF_NumKnobOnTime(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    return event == EVENT_RIGHT_CLICK ? ShowHelp(ctx, kOnTimeHelp) : 0;
}

int CBF_NumKnobOffTime(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    return event == EVENT_RIGHT_CLICK ? ShowHelp(ctx, kOffTimeHelp) : 0;
}

int CBF_TgBtnCtrlMode(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    return event == EVENT_RIGHT_CLICK ? ShowHelp(ctx, kOutputsHelp) : 0;
}

}  // namespace qv
