// The order the Tab key takes through the panel and the traffic window: top to bottom, and left
// to right within a row, on every page; Shift+Tab the same way back.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ShownPanelTest.h"
#include "platform/PanelModel.h"
#include "platform/qt/view/QtPanelView.h"
#include "platform/qt/view/QtTrafficWindow.h"
#include "ui/ControlIds.h"

namespace qv {
namespace {

// The accessible name of the widget that has the focus; for the tab bar, which has none of its
// own, what a screen reader announces (the tab in front).
std::string focusedName() {
    // With no focused widget, the walk records "(no focus)" instead of dereferencing null.
    QWidget* w = QApplication::focusWidget();
    if (w == nullptr) {
        return "(no focus)";
    }
    // An explicit accessible name is preferred; otherwise the name comes from the accessibility
    // interface, as for the tab bar.
    if (!w->accessibleName().isEmpty()) {
        return w->accessibleName().toStdString();
    }
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a != nullptr ? a->text(QAccessible::Name).toStdString() : std::string();
}

// The names met by pressing `key` from `start` until the focus comes back to it (at most 60).
std::vector<std::string> walk(QWidget* start, Qt::Key key) {
    // The start widget's name comes first. The loop stops when the focus returns to the start, so
    // the list is one full cycle. The cap of 60 ends a cycle that never comes back.
    start->setFocus(Qt::OtherFocusReason);
    std::vector<std::string> names{focusedName()};
    for (int i = 0; i < 60; ++i) {
        // Each key goes to whichever widget holds the focus at that moment.
        QTest::keyClick(QApplication::focusWidget(), key);
        if (QApplication::focusWidget() == start) {
            break;
        }
        names.push_back(focusedName());
    }
    return names;
}

// Backtab meets the same widgets in reverse while the start stays first, so {A,B,C} becomes
// {A,C,B}.
std::vector<std::string> reversedAfterFirst(std::vector<std::string> names) {
    std::reverse(names.begin() + 1, names.end());
    return names;
}

using FocusOrderTest = test::ShownPanelTest;

TEST_F(FocusOrderTest, TabFollowsReadingOrderOnEveryPage) {
    struct Case {
        const char* name;
        int page;
        std::vector<int> shown;   // connection page controls shown for this case
        std::vector<int> hidden;  // ... and hidden
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"parameters",
         PARAMETER_PAGE_INDEX,
         {},
         {},
         {"RAM",     "EEPROM",  "FILE",     "SEND",     "GET",         "Parameters", "Control mode",
          "On time", "On time", "Off time", "Off time", "OUT 1",       "OUT 2",      "OUT 3",
          "OUT 4",   "OUT 5",   "Compare",  "Read RAM", "Read EEPROM", "Open file…", "Take all"}},
        {"connection over a serial port",
         CONNECTION_PAGE_INDEX,
         {},
         {},
         {"RAM",
          "EEPROM",
          "FILE",
          "SEND",
          "GET",
          "Connection",
          "Interface",
          "Language",
          "Sensor ID",
          "COM port",
          "Baud rate",
          "Find COM ports",
          "Connect",
          "Disconnect",
          "Set baud rate",
          "Reconnect same sensor",
          "Find sensor",
          "Traffic…",
          "Status",
          "Accept",
          "Save hardware info file"}},
        {"connection over TCP",
         CONNECTION_PAGE_INDEX,
         {CONNP_STRING_IP_ADRESS, CONNP_STRING_PORT_NUMBER},
         {CONNP_EDIT_COM_PORT, CONNP_EDIT_BAUDRATE, CONNP_BUTTON_FIND_COM_PORTS,
          CONNP_BUTTON_CHANGE_BAUDRATE},
         {"RAM", "EEPROM", "FILE", "SEND", "GET", "Connection", "Interface", "Language",
          "Sensor ID", "Server name or IP address", "TCP port", "Connect", "Disconnect",
          "Reconnect same sensor", "Find sensor", "Traffic…", "Status", "Accept",
          "Save hardware info file"}},
    };
    // The cases share one panel in this order, so visibility changes carry over. The TCP case sets
    // its own shown and hidden controls.
    for (const Case& c : cases) {
        model.setActiveTabPage(main, MAINP_TABMAIN1, c.page);
        for (int id : c.shown) {
            model.setVisible(conn, id, true);
        }
        for (int id : c.hidden) {
            model.setVisible(conn, id, false);
        }
        // Every walk starts at the main panel's RAM button, whichever page is active.
        QWidget* first = view->widget(main, MAINP_BUTTON_RAM);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(walk(first, Qt::Key_Tab), c.expected) << c.name;
        EXPECT_EQ(walk(first, Qt::Key_Backtab), reversedAfterFirst(c.expected)) << c.name;
    }
}

TEST(TrafficFocusOrderTest, TabGoesFromTheTableThroughTheButtonsLeftToRight) {
    QtTrafficWindow traffic;
    traffic.setTexts({"Traffic", "Time (s)", "Direction", "Bytes", "Meaning", "Pause", "Resume",
                      "Clear", "Copy", "Save…", "Close"},
                     false);
    traffic.open();
    QWidget* table = nullptr;
    // Finds the traffic window by its object name and waits until it is active, so that focus
    // changes take effect, then takes its table.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "TrafficWindow") {
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            table = w->findChild<QAbstractItemView*>();
        }
    }
    ASSERT_NE(table, nullptr);
    // The table announces the window's title. "Resume" does not appear, since the window was given
    // paused false.
    const std::vector<std::string> expected{"Traffic", "Pause", "Clear", "Copy", "Save…", "Close"};
    EXPECT_EQ(walk(table, Qt::Key_Tab), expected);
    EXPECT_EQ(walk(table, Qt::Key_Backtab), reversedAfterFirst(expected));
}

}  // namespace
}  // namespace qv
