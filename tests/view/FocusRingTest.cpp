// The focus ring on the offscreen platform: it surrounds the control with the focus, on either
// page and on checked and unchecked toggles alike, and stands out from what is around it by at
// least 3:1 (the contrast of two colours as the web's accessibility guidelines compute it).

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <memory>

#include "ShownPanelTest.h"
#include "platform/PanelModel.h"
#include "platform/qt/view/QtPanelView.h"
#include "ui/ControlIds.h"

namespace qv {
namespace {

// Computes relative luminance from 0 to 1. Each sRGB channel is brought to linear light and then
// weighted. Because the weights add up to 1.0, white gives 1.0 and black gives 0.
double luminance(const QColor& c) {
    // Scales 0..255 to 0..1. Values up to 0.03928 are linear and are divided by 12.92; above that
    // a 2.4 power curve applies. For example, 0x77 = 119 gives s = 0.4667, so ((0.4667 + 0.055) /
    // 1.055)^2.4 ≈ 0.1845.
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// Puts the lighter luminance over the darker, each plus 0.05, so the order of the arguments does
// not matter. The result runs from 1 (equal colours) to 21 (black on white: 1.05 / 0.05).
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(FocusRingContrastTest, ComputesTheKnownRatios) {
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 0.01);
    // Grey 0x777777 has luminance ≈ 0.1845 on every channel, so the ratio is 1.05 / 0.2345 ≈ 4.48.
    EXPECT_NEAR(contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(contrast(Qt::white, Qt::white), 1.0, 0.001);
}

// Names the side of the ring on which the sampled background pixel lies.
enum class Side { Left, Above, Below };

using FocusRingTest = test::ShownPanelTest;

TEST_F(FocusRingTest, SurroundsTheFocusedControlAndStandsOutFromItsSurroundings) {
    struct Case {
        const char* name;
        int page;
        // Points at the fixture's handle for the panel that holds the control. It is dereferenced
        // only when the case runs.
        int* panel;
        int control;
        int value;       // for a toggle: checked or not; -1 for other controls
        Side blankSide;  // where the panel's background lies next to the ring
    };
    const Case cases[] = {
        {"checked toggle", PARAMETER_PAGE_INDEX, &para, PARAP_TGBTN_OUT1, 1, Side::Below},
        {"unchecked toggle", PARAMETER_PAGE_INDEX, &para, PARAP_TGBTN_OUT2, 0, Side::Below},
        {"checked toggle on the window", PARAMETER_PAGE_INDEX, &main, MAINP_BUTTON_RAM, 1,
         Side::Left},
        {"button", CONNECTION_PAGE_INDEX, &conn, CONNP_BUTTON_TRY_TO_CONNECT, -1, Side::Left},
        {"field", CONNECTION_PAGE_INDEX, &conn, CONNP_EDIT_COM_PORT, -1, Side::Left},
        {"list", PARAMETER_PAGE_INDEX, &para, PARAP_EDIT_CTRL_MODE, -1, Side::Left},
    };
    // Cases run one after another in the same window, so each case first brings its page to the
    // front and sets its own toggle state.
    for (const Case& c : cases) {
        model.setActiveTabPage(main, MAINP_TABMAIN1, c.page);
        // A value of -1 skips setValue, so controls other than toggles keep whatever value they
        // have.
        if (c.value >= 0) {
            model.setValue(*c.panel, c.control, c.value);
        }
        QWidget* control = view->widget(*c.panel, c.control);
        ASSERT_NE(control, nullptr) << c.name;
        // The focus is given with the reason the Tab key would carry.
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus()) << c.name;

        auto* ring = win->findChild<QWidget*>(QStringLiteral("FocusRing"));
        ASSERT_NE(ring, nullptr) << c.name;
        EXPECT_TRUE(ring->isVisible()) << c.name;
        // The control's rectangle in window coordinates, the same coordinates the ring's geometry
        // is compared in.
        const QRect body(control->mapTo(win, QPoint(0, 0)), control->size());
        const QRect around = ring->geometry();
        // The ring grows the control by 3 px on every side. A control at (10,20) sized 80×24 gives
        // a ring at (7,17) sized 86×30.
        EXPECT_EQ(around, body.adjusted(-3, -3, 3, 3)) << c.name;

        const QImage shot = win->grab().toImage();
        const int midX = around.center().x();
        const int midY = around.center().y();
        QPoint onRing;
        QPoint blank;
        // onRing is the ring's outermost pixel on the chosen side. blank lies 2 px further out,
        // leaving one pixel between them. QRect::bottom() is the last row inside the ring, hence
        // +2.
        switch (c.blankSide) {
            case Side::Left:
                onRing = {around.left(), midY};
                blank = {around.left() - 2, midY};
                break;
            case Side::Above:
                onRing = {midX, around.top()};
                blank = {midX, around.top() - 2};
                break;
            case Side::Below:
                onRing = {midX, around.bottom()};
                blank = {midX, around.bottom() + 2};
                break;
        }
        const QColor ringColour = shot.pixelColor(onRing);
        EXPECT_GE(contrast(ringColour, shot.pixelColor(blank)), 3.0)
            << c.name << ": ring " << ringColour.name().toStdString() << " on "
            << shot.pixelColor(blank).name().toStdString();
        // Beside the control's own face: the blue of a checked toggle, the grey of another.
        const QPoint face = body.topLeft() + QPoint(body.width() / 4, 5);
        // The ring must also differ from the control's face by at least 3:1, sampled a quarter of
        // the way across and 5 px down.
        EXPECT_GE(contrast(ringColour, shot.pixelColor(face)), 3.0)
            << c.name << ": ring " << ringColour.name().toStdString() << " on "
            << shot.pixelColor(face).name().toStdString();
    }
}

// Keyboard focus on the tab bar puts the ring around the current tab, not around the whole bar.
TEST_F(FocusRingTest, MarksTheTabInFrontOnTheTabBarAndGoesWithTheFocus) {
    auto* tabs = qobject_cast<QTabWidget*>(view->widget(main, MAINP_TABMAIN1));
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    model.setActiveTabPage(main, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
    bar->setFocus(Qt::TabFocusReason);
    auto* ring = win->findChild<QWidget*>(QStringLiteral("FocusRing"));
    ASSERT_NE(ring, nullptr);
    // Maps a tab's rectangle from tab-bar to window coordinates and grows it by the same 3 px as
    // for controls.
    auto tabOnWindow = [&](int index) {
        const QRect tab = bar->tabRect(index);
        return QRect(bar->mapTo(win, tab.topLeft()), tab.size()).adjusted(-3, -3, 3, 3);
    };
    EXPECT_EQ(ring->geometry(), tabOnWindow(PARAMETER_PAGE_INDEX));
    // Only the model changes the current page, without refocusing, yet the ring must move to the
    // new tab.
    model.setActiveTabPage(main, MAINP_TABMAIN1, CONNECTION_PAGE_INDEX);
    EXPECT_EQ(ring->geometry(), tabOnWindow(CONNECTION_PAGE_INDEX));

    // The focus leaves the window's controls: no ring is left behind.
    bar->clearFocus();
    // Once the bar loses the focus, the ring is hidden rather than left at the last tab.
    EXPECT_FALSE(ring->isVisible());
}

}  // namespace
}  // namespace qv
