#include "support/TestPanel.h"

namespace qv::test {

std::string resourcePath(const std::string& fileName) {
    return std::string(QV_RESOURCE_OUTPUT_DIR) + "/" + fileName;
}

bool loadMainPanel(PanelContext& ctx) {
    const int mainPanel = ctx.ui.loadPanel(0, resourcePath("QuorvaneV10.uir"), MAINP);
    if (mainPanel < 0) {
        return false;
    }
    ctx.panel.mainPanel = mainPanel;
    ctx.panel.connectionPage =
        ctx.ui.tabPagePanel(mainPanel, MAINP_TABMAIN1, CONNECTION_PAGE_INDEX);
    ctx.panel.parameterPage = ctx.ui.tabPagePanel(mainPanel, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
    return ctx.panel.connectionPage > 0 && ctx.panel.parameterPage > 0;
}

TestPanel::TestPanel(bool loadPanel) {
    // Addressing a control on a panel that does not have it is always a fault of the code under
    // test.
    ui.setMisuseHandler([](const std::string& what) { ADD_FAILURE() << what; });
    if (loadPanel) {
        loadMainPanel(ctx);
    }
}

std::string TestPanel::statusBox() const {
    return ui.text(ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS);
}

int TestPanel::activePage() const {
    return ui.activeTabPage(ctx.panel.mainPanel, MAINP_TABMAIN1);
}

}  // namespace qv::test
