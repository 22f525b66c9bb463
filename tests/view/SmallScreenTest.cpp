// The window on whatever screen the platform offers: it opens no larger than the screen's
// available area, the row above the tab pages stays in view, and every control of every page
// can be reached (it comes into view when it takes the focus, or when scrolled to). The suite
// runs it on the default offscreen screen, where the window fits and nothing scrolls, and again
// on a 1280x800 screen at scale 2, where the pages must scroll.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "ShownPanelTest.h"
#include "ui/ControlIds.h"

namespace qv {
namespace {

// The size the panel file gives the main window.
constexpr int kNominalHeight = 690;

using SmallScreenTest = test::ShownPanelTest;

QScrollArea* scrollAreaOf(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            return area;
        }
    }
    return nullptr;
}

// Whether `w` shows inside the window and inside its page's view: whole, or where it is taller
// or wider than the view, from its top (left) edge on.
bool inView(QWidget* w, QWidget* window) {
    const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
    QRect port = window->rect();
    if (QScrollArea* area = scrollAreaOf(w)) {
        QWidget* viewport = area->viewport();
        port = port.intersected(QRect(viewport->mapTo(window, QPoint(0, 0)), viewport->size()));
    }
    const QRect seen = port.intersected(inWindow);
    // Along each axis: whole, or from its start to the end of the view.
    const bool across = seen.width() == inWindow.width() ||
                        (seen.left() == inWindow.left() && seen.right() == port.right());
    const bool down = seen.height() == inWindow.height() ||
                      (seen.top() == inWindow.top() && seen.bottom() == port.bottom());
    return !seen.isEmpty() && across && down;
}

// Whether a label and its control fit the page's view together.
bool fitTogether(QWidget* label, QWidget* body) {
    QScrollArea* area = scrollAreaOf(body);
    return area == nullptr ||
           label->geometry().united(body->geometry()).height() <= area->viewport()->height();
}

TEST_F(SmallScreenTest, TheWindowFitsItsScreenAndEveryControlCanBeReached) {
    const QRect available = win->screen()->availableGeometry();
    const bool small = available.height() < kNominalHeight;
    if (qEnvironmentVariableIsSet("QV_EXPECT_SMALL_SCREEN")) {
        ASSERT_TRUE(small) << "the screen offers " << available.height() << " pixels";
    }
    EXPECT_LE(win->height(), available.height());
    EXPECT_LE(win->width(), available.width());
    EXPECT_TRUE(available.contains(win->geometry()))
        << "window " << win->geometry().x() << "," << win->geometry().y() << " " << win->width()
        << "x" << win->height();

    auto* tabs = qobject_cast<QTabWidget*>(view->widget(main, MAINP_TABMAIN1));
    ASSERT_NE(tabs, nullptr);
    const std::vector<int> topRow{MAINP_BUTTON_RAM, MAINP_BUTTON_EEPROM, MAINP_BUTTON_FILE,
                                  MAINP_BUTTON_SEND, MAINP_BUTTON_GET};
    const int set = model.tabPagePanel(main, MAINP_TABMAIN1, SETTINGS_PAGE_INDEX);
    const struct {
        int index;
        int panel;
    } pages[] = {
        {CONNECTION_PAGE_INDEX, conn}, {PARAMETER_PAGE_INDEX, para}, {SETTINGS_PAGE_INDEX, set}};
    int reachedByScrolling = 0;
    for (const auto& page : pages) {
        if (!model.tabPageVisible(main, MAINP_TABMAIN1, page.index)) {
            continue;
        }
        model.setActiveTabPage(main, MAINP_TABMAIN1, page.index);
        QApplication::processEvents();
        auto* area = qobject_cast<QScrollArea*>(tabs->currentWidget());
        ASSERT_NE(area, nullptr) << "page " << page.index;
        const bool scrolls =
            area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0;
        // Where the window has its nominal size, the page shows as it always did.
        if (!small) {
            EXPECT_FALSE(scrolls) << "page " << page.index;
        }
        // Where the screen is only short, the page scrolls down alone: the window is wider by
        // the scroll bar.
        if (win->width() < available.width()) {
            EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "page " << page.index;
        }
        for (const auto& [id, c] : model.panel(page.panel)->controls) {
            QWidget* body = view->widget(page.panel, id);
            ASSERT_NE(body, nullptr) << c.constantName;
            if (!c.visible) {
                continue;
            }
            const int before = area->verticalScrollBar()->value();
            QWidget* part = body->focusPolicy() != Qt::NoFocus ? body : body->focusProxy();
            const bool byKeyboard = part != nullptr && part->isEnabled();
            if (byKeyboard) {
                // The keyboard's way: the control comes into view when it takes the focus.
                part->clearFocus();
                part->setFocus(Qt::TabFocusReason);
            } else {
                area->ensureWidgetVisible(body);
            }
            QApplication::processEvents();
            reachedByScrolling += area->verticalScrollBar()->value() != before ? 1 : 0;
            EXPECT_TRUE(inView(body, win)) << c.constantName << " on page " << page.index;
            // The panel brings the label along where the keyboard moves; where the test scrolls
            // to a dimmed control itself, what else shows is the test's own doing.
            if (QWidget* label = view->labelWidget(page.panel, id);
                byKeyboard && label && label->isVisible() && fitTogether(label, body)) {
                EXPECT_TRUE(inView(label, win)) << c.constantName << " label";
            }
            // Whatever the page shows, the row above the pages stays in view.
            for (int top : topRow) {
                QWidget* w = view->widget(main, top);
                ASSERT_NE(w, nullptr);
                EXPECT_TRUE(inView(w, win))
                    << "top-row control " << top << " with " << c.constantName << " in view";
            }
        }
    }
    if (small) {
        EXPECT_GT(reachedByScrolling, 0) << "no control needed the page to scroll";
    }
    // The width the window was given comes back as the remembered one at the next start, with
    // the panel file's height (a remembered size is never smaller): the window keeps its width
    // rather than growing by the scroll bar each time.
    const int fitted = win->width();
    model.setPanelSize(main, kNominalHeight, fitted);
    QApplication::processEvents();
    EXPECT_EQ(win->width(), fitted);
}

}  // namespace
}  // namespace qv
