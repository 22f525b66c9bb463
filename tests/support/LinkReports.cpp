/*
 * Readies and checks link-error reports on the loaded panel model, where the link buttons'
 * dimming, the main tab's active page and the connection page's status box show the link state.
 */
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
    std::string box = ctx.ui.text(ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS);
    const auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    // The report may be followed by its one line of where, what was wrong and what next, and
    // an empty line.
    if (!endsWith(box, tail) && endsWith(box, "\n\n") && box.size() > 3) {
        // Searching from size-3 skips the closing empty line. For example, "M\n\nX\n\n" (size 6)
        // finds the newline at 2, and its neighbour at 1 is also a newline. The box is then cut to
        // "M\n\n", so the explaining line X drops out.
        const std::size_t before = box.rfind('\n', box.size() - 3);
        if (before != std::string::npos && before > 0 && box[before - 1] == '\n') {
            box.resize(before + 1);
        }
    }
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
