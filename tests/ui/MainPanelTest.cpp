/*
 * Tests the main panel's memory buttons, the status box's clearing, the title text, the restoring
 * of the panel's size and a failed start when the panel file is missing. MemorySelectTest links
 * the button callback to the fake UI, so setting a value as the operator would runs
 * CBF_ButtonSelectMem. The other tests call callbacks or start-up functions directly on a
 * PanelTest context and then read the fake UI's state.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestPanel.h"
#include "ui/ConnectionControls.h"
#include "ui/ConnectionPage.h"
#include "ui/MainPanel.h"
#include "ui/StartUp.h"

namespace qv {
namespace {

using test::PanelTest;

// Every test starts with RAM selected, so each row of the click table and the no-change test have
// a known starting point.
class MemorySelectTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Without this binding, operatorSetValue would change only the button's value and never
        // reach the selection code.
        ctx.ui.bindControlCallback("CBF_ButtonSelectMem", [this](int p, int c, int e, int, int) {
            return CBF_ButtonSelectMem(ctx, p, c, e);
        });
        SelectMemoryTarget(ctx, MemoryTarget::Ram);
    }
    // What the three buttons show, RAM first.
    std::vector<int64_t> shown() const {
        const int p = ctx.panel.mainPanel;
        return {ctx.ui.value(p, MAINP_BUTTON_RAM), ctx.ui.value(p, MAINP_BUTTON_EEPROM),
                ctx.ui.value(p, MAINP_BUTTON_FILE)};
    }
};

// One operator click, with the three button values and the target expected after it.
struct Click {
    int button;
    int64_t valueLeftByClick;  // a click on a button that is on turns it off
    std::vector<int64_t> shown;
    MemoryTarget target;
};

// The rows run in order, and each depends on the state the previous one left. Clicking EEPROM
// while it is on sets it to 0, yet it is shown on again.
TEST_F(MemorySelectTest, ExactlyTheClickedButtonIsOnAndTheTargetFollows) {
    const Click clicks[] = {
        {MAINP_BUTTON_EEPROM, 1, {0, 1, 0}, MemoryTarget::Eeprom},
        {MAINP_BUTTON_EEPROM, 0, {0, 1, 0}, MemoryTarget::Eeprom},  // already on: stays on
        {MAINP_BUTTON_FILE, 1, {0, 0, 1}, MemoryTarget::File},
        {MAINP_BUTTON_RAM, 1, {1, 0, 0}, MemoryTarget::Ram},
        {MAINP_BUTTON_RAM, 0, {1, 0, 0}, MemoryTarget::Ram},
    };
    for (const Click& click : clicks) {
        ctx.ui.operatorSetValue(ctx.panel.mainPanel, click.button, click.valueLeftByClick);
        EXPECT_EQ(shown(), click.shown) << "button " << click.button;
        EXPECT_EQ(ctx.memoryTarget, click.target) << "button " << click.button;
    }
}

// Calls for another control, or for the commit or right-click events, must leave the RAM selection
// as it was.
TEST_F(MemorySelectTest, OtherControlsAndOtherEventsChangeNothing) {
    CBF_ButtonSelectMem(ctx, ctx.panel.mainPanel, MAINP_BUTTON_SEND, EVENT_VAL_CHANGED);
    CBF_ButtonSelectMem(ctx, ctx.panel.mainPanel, MAINP_BUTTON_FILE, EVENT_COMMIT);
    CBF_ButtonSelectMem(ctx, ctx.panel.mainPanel, MAINP_BUTTON_FILE, EVENT_RIGHT_CLICK);
    EXPECT_EQ(shown(), (std::vector<int64_t>{1, 0, 0}));
    EXPECT_EQ(ctx.memoryTarget, MemoryTarget::Ram);
}

TEST_F(PanelTest, StatusBoxClearsOnlyOnRightDoubleClick) {
    appendToStatusBox(ctx, "Try to connect!\n");
    CBF_DispStatus(ctx, ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS, EVENT_RIGHT_CLICK);
    CBF_DispStatus(ctx, ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS, EVENT_COMMIT);
    EXPECT_EQ(panel.statusBox(), "Try to connect!\n");
    CBF_DispStatus(ctx, ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS, EVENT_RIGHT_DOUBLE_CLICK);
    EXPECT_EQ(panel.statusBox(), "");
}

TEST_F(PanelTest, TitleTextHasItsFixedAttributes) {
    ShowLogo(ctx);
    const PanelState* main = ctx.ui.panel(ctx.panel.mainPanel);
    // The title is taken as the control with the greatest id on the main panel.
    const ControlState& title = main->controls.rbegin()->second;
    EXPECT_EQ(title.kind, ControlKind::TextMessage);
    EXPECT_EQ(title.text, "QUORVANE V1.0");
    EXPECT_EQ(title.tooltip, "QUORVANE V1.0.0");
    EXPECT_EQ(title.font, "NIDialogMetaFont");
    EXPECT_EQ(title.pointSize, 22);
    EXPECT_EQ(title.textColor, 0x000000u);
    EXPECT_EQ(title.backgroundColor, 0xFFFFFFu);
    EXPECT_EQ(title.rect.top, 15);
    EXPECT_EQ(title.rect.left, 20);
    EXPECT_TRUE(title.label.empty());
}

// The panel is shrunk and moved, then restored to 690 high and 386 wide and centred on a 1200 by
// 900 screen, so top = 105 and left = 407.
TEST_F(PanelTest, RightDoubleClickGivesTheNominalSizeCentred) {
    ctx.ui.setScreenSize(1200, 900);
    ctx.ui.setPanelSize(ctx.panel.mainPanel, 300, 900);
    ctx.ui.setPanelPos(ctx.panel.mainPanel, 3, 4);
    CBF_MAINP(ctx, ctx.panel.mainPanel, EVENT_RIGHT_DOUBLE_CLICK);
    const Rect& r = ctx.ui.panel(ctx.panel.mainPanel)->rect;
    EXPECT_EQ(r.height, 690);
    EXPECT_EQ(r.width, 386);
    EXPECT_EQ(r.top, (900 - 690) / 2);
    EXPECT_EQ(r.left, (1200 - 386) / 2);
}

// Pointing the project directory nowhere makes LoadMainPanel return a negative value.
TEST(StartUp, MissingPanelFileFailsTheStart) {
    test::TestPanel panel;
    panel.system.setProjectDir("no/such/dir");
    EXPECT_LT(LoadMainPanel(panel.ctx), 0);
}

}  // namespace
}  // namespace qv
