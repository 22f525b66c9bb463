#pragma once

// The panel file's main window shown by the real view, active, with every control usable: the
// ground of the keyboard-focus tests.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <memory>

#include "platform/PanelModel.h"
#include "platform/qt/view/QtPanelView.h"
#include "ui/ControlIds.h"

namespace qv::test {

class ShownPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        main = model.loadPanel(0, QV_RESOURCE_DIR "/QuorvaneV10.uir", MAINP);
        ASSERT_GT(main, 0);
        conn = model.tabPagePanel(main, MAINP_TABMAIN1, CONNECTION_PAGE_INDEX);
        para = model.tabPagePanel(main, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
        // Every control takes part: none dimmed.
        for (int h : model.panelHandles()) {
            for (const auto& [id, c] : model.panel(h)->controls) {
                model.setDimmed(h, id, false);
            }
        }
        view = std::make_unique<QtPanelView>(model);
        model.displayPanel(main);
        win = view->window(main);
        ASSERT_NE(win, nullptr);
        win->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(win));
    }

    void TearDown() override {
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    PanelModel model;
    std::unique_ptr<QtPanelView> view;
    QWidget* win = nullptr;
    int main = 0;
    int conn = 0;
    int para = 0;
};

}  // namespace qv::test
