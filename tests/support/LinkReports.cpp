#include "support/LinkReports.h"

#include <gtest/gtest.h>

namespace qv::test {

void makeLinkWork(PanelContext& ctx) {
    ctx.link.LinkOk = 1;
    for (int button : kLinkButtons) {
        ctx.ui.setDimmed(ctx.panel.connectionPage, button, false);
    }
    ctx.ui.setActiveTabPage(ctx.panel.mainPanel, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
}

void expectLinkErrorReport(PanelContext& ctx, const std::string& message) {
    const std::string tail = message + "\n\n";
    const std::string box = ctx.ui.text(ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS);
    EXPECT_TRUE(box.size() >= tail.size() &&
                box.compare(box.size() - tail.size(), tail.size(), tail) == 0)
        << "status box: \"" << box << "\"";
    EXPECT_EQ(ctx.link.LinkOk, 0);
    for (int button : kLinkButtons) {
        EXPECT_TRUE(ctx.ui.dimmed(ctx.panel.connectionPage, button)) << "button " << button;
    }
    EXPECT_EQ(ctx.ui.activeTabPage(ctx.panel.mainPanel, MAINP_TABMAIN1), CONNECTION_PAGE_INDEX);
}

}  // namespace qv::test
