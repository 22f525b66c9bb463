#include "ui/ParameterPage.h"

#include "ui/CompareTable.h"
#include "ui/Help.h"
#include "ui/PanelMapping.h"

namespace qv {

int CBF_EditCtrlMode(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    switch (event) {
        case EVENT_COMMIT:
            InitPanelCtrlAttr(ctx);
            ShowCompare(ctx);
            return 0;
        case EVENT_RIGHT_CLICK:
            return ShowHelp(ctx, kCtrlModeHelp);
        default:
            return 0;
    }
}

namespace {

// The compare table follows the page as the operator edits it.
int helpOrFollow(PanelContext& ctx, int event, const BilingualText& help) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, help);
    }
    if (event == EVENT_COMMIT) {
        ShowCompare(ctx);
    }
    return 0;
}

}  // namespace

int CBF_NumKnobOnTime(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    return helpOrFollow(ctx, event, kOnTimeHelp);
}

int CBF_NumKnobOffTime(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    return helpOrFollow(ctx, event, kOffTimeHelp);
}

int CBF_TgBtnCtrlMode(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    return helpOrFollow(ctx, event, kOutputsHelp);
}

}  // namespace qv
