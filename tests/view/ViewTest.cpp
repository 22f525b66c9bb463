/*
 * Drives the real panel file through PanelModel and a QtPanelView built on it, with every control
 * and panel callback bound to a recorder that appends {panel, control, event} to `seen`. Each test
 * imitates the operator with QTest mouse and key clicks or accessibility actions. It then checks
 * the model's values, the exact sequence of recorded events, and the widgets' state. The other
 * direction is checked too: changes made through the model show in the widgets at once and record
 * no event. SetUp loads the panel, binds the callbacks, builds the view and shows the main window.
 * Tests that rebind a callback name replace the recorder for that name only.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDial>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/PanelModel.h"
#include "platform/qt/view/QtPanelView.h"
#include "ui/ControlIds.h"

namespace qv {
namespace {

// One recorded callback call. The defaulted operator== lets whole vectors of calls be compared in
// one expectation.
struct Seen {
    int panel;
    int control;  // 0 for a panel event
    int event;
    bool operator==(const Seen&) const = default;
};

// Lets gtest print a mismatched call readably rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{panel " << s.panel << ", control " << s.control << ", event " << s.event << "}";
}

// The real panel file, every callback bound to a recorder, the window shown.
class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        main = model.loadPanel(0, QV_RESOURCE_DIR "/QuorvaneV10.uir", MAINP);
        // A handle above zero means the panel file loaded; both tab-page panels must resolve too.
        ASSERT_GT(main, 0);
        conn = model.tabPagePanel(main, MAINP_TABMAIN1, CONNECTION_PAGE_INDEX);
        para = model.tabPagePanel(main, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
        ASSERT_GT(conn, 0);
        ASSERT_GT(para, 0);
        // Several controls share a callback name. Collecting the names in sets binds each one only
        // once, to one recorder.
        std::set<std::string> controlCallbacks;
        std::set<std::string> panelCallbacks;
        for (int h : model.panelHandles()) {
            const PanelState* p = model.panel(h);
            panelCallbacks.insert(p->callbackName);
            for (const auto& [id, c] : p->controls) {
                controlCallbacks.insert(c.callbackName);
            }
        }
        for (const std::string& name : controlCallbacks) {
            // The last two arguments are ignored here. The table test rebinds its own callback to
            // read the row and column they carry.
            model.bindControlCallback(name, [this](int p, int c, int e, int, int) {
                seen.push_back({p, c, e});
                return 0;
            });
        }
        for (const std::string& name : panelCallbacks) {
            model.bindPanelCallback(name, [this](int p, int e, int, int) {
                // A panel callback has no control, so it is recorded with control 0.
                seen.push_back({p, 0, e});
                return 0;
            });
        }
        // The view is built only after the model holds the panel and its callbacks. The window is
        // looked up after displayPanel, because that call is what shows it.
        view = std::make_unique<QtPanelView>(model);
        model.displayPanel(main);
        win = view->window(main);
        ASSERT_NE(win, nullptr);
        ASSERT_TRUE(win->isVisible());
    }

    // The view goes first. Running the posted deferred deletions then removes the widgets
    // scheduled with deleteLater before the next test starts.
    void TearDown() override {
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns the control's widget when it is already a W, else its first descendant that is. A
    // knob thus yields both a QDial and a QSpinBox. A missing widget records a failure and gives
    // nullptr, so callers assert before using it.
    template <class W>
    W* part(int panel, int control) {
        QWidget* w = view->widget(panel, control);
        if (w == nullptr) {
            ADD_FAILURE() << "no widget for control " << control;
            return nullptr;
        }
        if (auto* direct = qobject_cast<W*>(w)) {
            return direct;
        }
        W* child = w->findChild<W*>();
        EXPECT_NE(child, nullptr) << "control " << control;
        return child;
    }

    void showPage(int index) {
        model.setActiveTabPage(main, MAINP_TABMAIN1, index);
        // Whatever the page switch records is discarded, so it does not enter the next
        // expectation.
        seen.clear();
    }

    PanelModel model;
    std::unique_ptr<QtPanelView> view;
    QWidget* win = nullptr;
    int main = 0;
    int conn = 0;
    int para = 0;
    std::vector<Seen> seen;
};

TEST_F(ViewTest, CommandButtonClickCommitsAndRightClickAsksForHelp) {
    struct Case {
        int page;  // tab page that must be in front, or -1
        int* panel;
        int control;
    };
    const Case cases[] = {
        {-1, &main, MAINP_BUTTON_SEND},
        {-1, &main, MAINP_BUTTON_GET},
        {CONNECTION_PAGE_INDEX, &conn, CONNP_BUTTON_TRY_TO_CONNECT},
        {CONNECTION_PAGE_INDEX, &conn, CONNP_BUTTON_FIND_COM_PORTS},
    };
    for (const Case& c : cases) {
        if (c.page >= 0) {
            showPage(c.page);
        }
        auto* button = part<QPushButton>(*c.panel, c.control);
        ASSERT_NE(button, nullptr);
        // The control must be visible within the window, on the page in front, for the click to
        // land on it.
        ASSERT_TRUE(button->isVisibleTo(win)) << c.control;
        seen.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        // A left click records exactly one COMMIT and nothing else; a right click records exactly
        // one RIGHT_CLICK.
        EXPECT_EQ(seen, (std::vector<Seen>{{*c.panel, c.control, EVENT_COMMIT}})) << c.control;
        seen.clear();
        QTest::mouseClick(button, Qt::RightButton);
        EXPECT_EQ(seen, (std::vector<Seen>{{*c.panel, c.control, EVENT_RIGHT_CLICK}})) << c.control;
    }
}

TEST_F(ViewTest, RightClickOnAnyKindOfControlIsHelpOnlyAndChangesNothing) {
    showPage(CONNECTION_PAGE_INDEX);
    struct Case {
        int* panel;
        int control;
        QWidget* (*target)(QWidget*);  // the part of the control that is clicked
    };
    // Both lambdas capture nothing and so convert to the Case's function pointer. The line edit is
    // where a numeric field is clicked.
    auto self = [](QWidget* w) { return w; };
    auto lineOf = [](QWidget* w) -> QWidget* { return w->findChild<QLineEdit*>(); };
    const Case cases[] = {
        {&main, MAINP_BUTTON_EEPROM, self},    // toggle: must not toggle
        {&conn, CONNP_EDIT_BAUDRATE, self},    // ring: must not open its list
        {&conn, CONNP_EDIT_COM_PORT, lineOf},  // numeric field
        {&conn, CONNP_STRING_ID, self},        // string: no context menu
        {&conn, CONNP_TEXTBOX_STATUS,
         [](QWidget* w) -> QWidget* { return static_cast<QPlainTextEdit*>(w)->viewport(); }},
    };
    for (const Case& c : cases) {
        QWidget* body = view->widget(*c.panel, c.control);
        ASSERT_NE(body, nullptr);
        QWidget* target = c.target(body);
        ASSERT_NE(target, nullptr) << c.control;
        // The value read before the click must come back unchanged: a right click only asks for
        // help.
        const std::int64_t before = model.value(*c.panel, c.control);
        seen.clear();
        QTest::mouseClick(target, Qt::RightButton);
        EXPECT_EQ(seen, (std::vector<Seen>{{*c.panel, c.control, EVENT_RIGHT_CLICK}})) << c.control;
        EXPECT_EQ(model.value(*c.panel, c.control), before) << c.control;
    }
    // The tab control's help comes from its tab bar.
    auto* tabs = part<QTabWidget>(main, MAINP_TABMAIN1);
    seen.clear();
    // A right click on the Parameter tab must record the tab control's help event without
    // switching pages, so Connection stays in front.
    QTest::mouseClick(tabs->tabBar(), Qt::RightButton, {},
                      tabs->tabBar()->tabRect(PARAMETER_PAGE_INDEX).center());
    EXPECT_EQ(seen, (std::vector<Seen>{{main, MAINP_TABMAIN1, EVENT_RIGHT_CLICK}}));
    EXPECT_EQ(model.activeTabPage(main, MAINP_TABMAIN1), CONNECTION_PAGE_INDEX);
}

TEST_F(ViewTest, ToggleClickChangesTheValueThenCommits) {
    showPage(PARAMETER_PAGE_INDEX);
    auto* out1 = part<QPushButton>(para, PARAP_TGBTN_OUT1);
    ASSERT_NE(out1, nullptr);
    ASSERT_FALSE(out1->isChecked());
    QTest::mouseClick(out1, Qt::LeftButton);
    // The value changes before the commit, as two events in this order. A second click sets the
    // value back to 0 with the same two events.
    EXPECT_EQ(seen, (std::vector<Seen>{{para, PARAP_TGBTN_OUT1, EVENT_VAL_CHANGED},
                                       {para, PARAP_TGBTN_OUT1, EVENT_COMMIT}}));
    EXPECT_EQ(model.value(para, PARAP_TGBTN_OUT1), 1);
    EXPECT_TRUE(out1->isChecked());
    seen.clear();
    QTest::mouseClick(out1, Qt::LeftButton);
    EXPECT_EQ(model.value(para, PARAP_TGBTN_OUT1), 0);
    EXPECT_FALSE(out1->isChecked());
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ViewTest, ToggleAnswersAScreenReadersActionsAsAClick) {
    // A screen reader offers a toggle button's "Toggle" (and "Press"): the value changes and is
    // committed as by a click, and the button shows what the panel holds.
    showPage(PARAMETER_PAGE_INDEX);
    auto* out2 = part<QPushButton>(para, PARAP_TGBTN_OUT2);
    ASSERT_NE(out2, nullptr);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(out2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->actionInterface(), nullptr);
    const QString actions[] = {QAccessibleActionInterface::toggleAction(),
                               QAccessibleActionInterface::pressAction()};
    // Starts from 0 because the button is expected unchecked. Each round flips it, giving 1, 0, 1,
    // 0 across both actions' two rounds.
    std::int64_t expected = 0;
    for (const QString& action : actions) {
        for (int round = 0; round < 2; ++round) {
            seen.clear();
            a->actionInterface()->doAction(action);
            // "Press" clicks with a short animation; its click comes from the event loop.
            EXPECT_TRUE(QTest::qWaitFor([this] { return seen.size() >= 2; }))
                << action.toStdString();
            expected = 1 - expected;
            EXPECT_EQ(seen, (std::vector<Seen>{{para, PARAP_TGBTN_OUT2, EVENT_VAL_CHANGED},
                                               {para, PARAP_TGBTN_OUT2, EVENT_COMMIT}}))
                << action.toStdString();
            EXPECT_EQ(model.value(para, PARAP_TGBTN_OUT2), expected) << action.toStdString();
            EXPECT_EQ(out2->isChecked(), expected != 0) << action.toStdString();
        }
    }
}

TEST_F(ViewTest, ToggleShowsWhatTheCallbackLeftNotWhatTheClickDid) {
    // The memory buttons are radio buttons: the callback sets the clicked one on again.
    model.bindControlCallback("CBF_ButtonSelectMem", [this](int p, int c, int e, int, int) {
        if (e == EVENT_VAL_CHANGED) {
            model.setValue(p, c, 1);
        }
        return 0;
    });
    auto* ram = part<QPushButton>(main, MAINP_BUTTON_RAM);
    // RAM is the memory selected when the panel opens.
    ASSERT_TRUE(ram->isChecked());
    QTest::mouseClick(ram, Qt::LeftButton);
    EXPECT_EQ(model.value(main, MAINP_BUTTON_RAM), 1);
    EXPECT_TRUE(ram->isChecked());
    // The same for a screen reader's "Toggle".
    QAccessible::queryAccessibleInterface(ram)->actionInterface()->doAction(
        QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(model.value(main, MAINP_BUTTON_RAM), 1);
    EXPECT_TRUE(ram->isChecked());
}

TEST_F(ViewTest, RingChoiceSetsTheItemValueThenCommits) {
    showPage(CONNECTION_PAGE_INDEX);
    auto* baud = part<QComboBox>(conn, CONNP_EDIT_BAUDRATE);
    ASSERT_NE(baud, nullptr);
    // The ring has 8 items. Its shown text and its model value differ: Down moves one item past
    // 115200, and the model then holds that item's value, 5.
    EXPECT_EQ(baud->count(), 8);
    EXPECT_EQ(baud->currentText(), "115200");
    baud->setFocus();
    QTest::keyClick(baud, Qt::Key_Down);
    EXPECT_EQ(model.value(conn, CONNP_EDIT_BAUDRATE), 5);
    EXPECT_EQ(seen, (std::vector<Seen>{{conn, CONNP_EDIT_BAUDRATE, EVENT_VAL_CHANGED},
                                       {conn, CONNP_EDIT_BAUDRATE, EVENT_COMMIT}}));
    // A value set by the program selects the item with that value, sending nothing.
    seen.clear();
    model.setValue(conn, CONNP_EDIT_BAUDRATE, 0);
    // Setting the value 0 selects the item whose value is 0, which shows 9600.
    EXPECT_EQ(baud->currentText(), "9600");
    EXPECT_TRUE(seen.empty());
}

TEST_F(ViewTest, TypedNumberAndTextCommitOnEnter) {
    showPage(CONNECTION_PAGE_INDEX);
    auto* port = part<QSpinBox>(conn, CONNP_EDIT_COM_PORT);
    ASSERT_NE(port, nullptr);
    port->setFocus();
    port->selectAll();
    QTest::keyClicks(port, "17");
    // Typing alone records nothing; the number counts only when Return finishes the entry.
    EXPECT_TRUE(seen.empty()) << "a number counts only when its entry is finished";
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(model.value(conn, CONNP_EDIT_COM_PORT), 17);
    EXPECT_EQ(seen, (std::vector<Seen>{{conn, CONNP_EDIT_COM_PORT, EVENT_VAL_CHANGED},
                                       {conn, CONNP_EDIT_COM_PORT, EVENT_COMMIT}}));

    seen.clear();
    auto* id = part<QLineEdit>(conn, CONNP_STRING_ID);
    // The string control limits typed text to 99 characters.
    EXPECT_EQ(id->maxLength(), 99);
    id->setFocus();
    QTest::keyClicks(id, "Line 4");
    EXPECT_TRUE(seen.empty());
    QTest::keyClick(id, Qt::Key_Return);
    EXPECT_EQ(model.text(conn, CONNP_STRING_ID), "Line 4");
    EXPECT_EQ(seen, (std::vector<Seen>{{conn, CONNP_STRING_ID, EVENT_VAL_CHANGED},
                                       {conn, CONNP_STRING_ID, EVENT_COMMIT}}));
    // Enter again with the same text commits nothing new.
    seen.clear();
    QTest::keyClick(id, Qt::Key_Return);
    // A Return with unchanged text records neither event.
    EXPECT_TRUE(seen.empty());
}

TEST_F(ViewTest, KnobShowsDialAndFieldAndCommitsWhenTheDialMoves) {
    showPage(PARAMETER_PAGE_INDEX);
    // The knob is made usable first, since a dimmed dial would take no key.
    model.setDimmed(para, PARAP_NUMKNOB_ON_TIME, false);
    auto* dial = part<QDial>(para, PARAP_NUMKNOB_ON_TIME);
    auto* field = part<QSpinBox>(para, PARAP_NUMKNOB_ON_TIME);
    ASSERT_NE(dial, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->value(), 500);
    EXPECT_EQ(dial->value(), 500);
    EXPECT_EQ(field->suffix(), " ms");
    dial->setFocus();
    // One Up step adds the knob's increment, taking the value from 500 to 510. The field follows
    // the dial.
    QTest::keyClick(dial, Qt::Key_Up);  // one step of the knob's increment
    EXPECT_EQ(model.value(para, PARAP_NUMKNOB_ON_TIME), 510);
    EXPECT_EQ(field->value(), 510);
    // Only the last event is checked: the step ends with a COMMIT.
    EXPECT_EQ(seen.back(), (Seen{para, PARAP_NUMKNOB_ON_TIME, EVENT_COMMIT}));
}

TEST_F(ViewTest, ModelChangesShowAtOnce) {
    showPage(CONNECTION_PAGE_INDEX);
    // The Parameter page's widget exists and follows the model even while the Connection page is
    // in front.
    auto* out3 = part<QPushButton>(para, PARAP_TGBTN_OUT3);
    model.setValue(para, PARAP_TGBTN_OUT3, 1);
    EXPECT_TRUE(out3->isChecked());

    auto* connect = part<QPushButton>(conn, CONNP_BUTTON_TRY_TO_CONNECT);
    model.setDimmed(conn, CONNP_BUTTON_TRY_TO_CONNECT, true);
    EXPECT_FALSE(connect->isEnabled());
    model.setDimmed(conn, CONNP_BUTTON_TRY_TO_CONNECT, false);
    EXPECT_TRUE(connect->isEnabled());

    // Hiding a labelled control hides its label with it.
    QWidget* baud = view->widget(conn, CONNP_EDIT_BAUDRATE);
    QWidget* baudLabel = view->labelWidget(conn, CONNP_EDIT_BAUDRATE);
    ASSERT_NE(baudLabel, nullptr);
    EXPECT_TRUE(baud->isVisibleTo(win));
    EXPECT_TRUE(baudLabel->isVisibleTo(win));
    // Hiding the control through the model hides its label widget as well; showing it again brings
    // the control back.
    model.setVisible(conn, CONNP_EDIT_BAUDRATE, false);
    EXPECT_FALSE(baud->isVisibleTo(win));
    EXPECT_FALSE(baudLabel->isVisibleTo(win));
    model.setVisible(conn, CONNP_EDIT_BAUDRATE, true);
    EXPECT_TRUE(baud->isVisibleTo(win));

    model.setLabel(conn, CONNP_EDIT_BAUDRATE, "Baudrate");
    EXPECT_EQ(static_cast<QLabel*>(baudLabel)->text(), "Baudrate");
    // Setting the label text also renames the control for screen readers.
    EXPECT_EQ(baud->accessibleName(), "Baudrate");
    model.setLabel(main, MAINP_BUTTON_SEND, "SENDEN");
    EXPECT_EQ(part<QPushButton>(main, MAINP_BUTTON_SEND)->text(), "SENDEN");

    // None of the model-side calls above recorded anything.
    EXPECT_TRUE(seen.empty()) << "the program's own changes raise no events";
}

TEST_F(ViewTest, StatusBoxShowsEveryAppendAndFollowsTheEnd) {
    showPage(CONNECTION_PAGE_INDEX);
    auto* status = part<QPlainTextEdit>(conn, CONNP_TEXTBOX_STATUS);
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isReadOnly());
    EXPECT_EQ(status->accessibleName(), "Status");
    std::string expected;
    for (int i = 0; i < 60; ++i) {
        const std::string line = "Try to connect!\n";
        // setText on the status box appends rather than replaces, so the expected text is the
        // concatenation of all 61 texts.
        model.setText(conn, CONNP_TEXTBOX_STATUS, line);
        expected += line;
    }
    model.setText(conn, CONNP_TEXTBOX_STATUS, "No sensor connected!");
    expected += "No sensor connected!";
    EXPECT_EQ(status->toPlainText().toStdString(), expected);
    QScrollBar* bar = status->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // 61 lines overflow the box, and the scroll bar sits at its maximum, following the end.
    EXPECT_EQ(bar->value(), bar->maximum());

    // resetTextBox with an empty text clears the box, and the next setText starts from nothing.
    model.resetTextBox(conn, CONNP_TEXTBOX_STATUS, "");
    EXPECT_EQ(status->toPlainText(), "");
    model.setText(conn, CONNP_TEXTBOX_STATUS, "again");
    EXPECT_EQ(status->toPlainText(), "again");
}

TEST_F(ViewTest, RightDoubleClickOnStatusBoxReachesItsCallback) {
    showPage(CONNECTION_PAGE_INDEX);
    auto* status = part<QPlainTextEdit>(conn, CONNP_TEXTBOX_STATUS);
    QTest::mouseDClick(status->viewport(), Qt::RightButton);
    ASSERT_FALSE(seen.empty());
    // Only the last event is checked; whatever the first half of the double click records is not.
    EXPECT_EQ(seen.back(), (Seen{conn, CONNP_TEXTBOX_STATUS, EVENT_RIGHT_DOUBLE_CLICK}));
}

TEST_F(ViewTest, FunctionKeysWorkWindowWide) {
    showPage(CONNECTION_PAGE_INDEX);
    // Window-wide keys need the window to be active, so SetUp's shown window is activated here and
    // awaited.
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win));
    // The focus sits in a field on a page; the keys still reach the main panel's buttons.
    auto* id = part<QLineEdit>(conn, CONNP_STRING_ID);
    id->setFocus();
    QTest::keyClick(id, Qt::Key_F9);
    // F9 reaches the main panel's Send button as one COMMIT, although the focus is in a line edit
    // on a page; F10 does the same for Get.
    EXPECT_EQ(seen, (std::vector<Seen>{{main, MAINP_BUTTON_SEND, EVENT_COMMIT}}));
    seen.clear();
    QTest::keyClick(id, Qt::Key_F10);
    EXPECT_EQ(seen, (std::vector<Seen>{{main, MAINP_BUTTON_GET, EVENT_COMMIT}}));
    // A dimmed button takes no key either.
    seen.clear();
    model.setDimmed(main, MAINP_BUTTON_SEND, true);
    QTest::keyClick(id, Qt::Key_F9);
    // Once Send is dimmed, F9 records nothing.
    EXPECT_TRUE(seen.empty());
}

TEST_F(ViewTest, ClosingAsksThePanelAndKeepsTheWindow) {
    // close() returns false: the view refuses the close and only reports EVENT_CLOSE to the panel
    // with control 0.
    EXPECT_FALSE(win->close());
    EXPECT_EQ(seen, (std::vector<Seen>{{main, 0, EVENT_CLOSE}}));
    EXPECT_TRUE(win->isVisible());
    // Discarding the panel is what takes the window away.
    QPointer<QWidget> guard(win);
    model.discardPanel(main);
    // The view forgets the window at once, though the widget itself goes only when deferred
    // deletions run.
    EXPECT_EQ(view->window(main), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(ViewTest, TabsFollowTheOperatorAndTheProgram) {
    auto* tabs = part<QTabWidget>(main, MAINP_TABMAIN1);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    model.setActiveTabPage(main, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
    EXPECT_EQ(tabs->currentIndex(), PARAMETER_PAGE_INDEX);
    // Switching pages through the model records no event.
    EXPECT_TRUE(seen.empty()) << "a page switched by the program sends no event";

    model.setTabPageVisible(main, MAINP_TABMAIN1, SETTINGS_PAGE_INDEX, false);
    EXPECT_FALSE(tabs->isTabVisible(SETTINGS_PAGE_INDEX));
    EXPECT_TRUE(tabs->isTabVisible(CONNECTION_PAGE_INDEX));

    QTabBar* bar = tabs->tabBar();
    // A click on a tab records one ACTIVE_TAB_CHANGE and moves the model's active page.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(CONNECTION_PAGE_INDEX).center());
    EXPECT_EQ(model.activeTabPage(main, MAINP_TABMAIN1), CONNECTION_PAGE_INDEX);
    EXPECT_EQ(seen, (std::vector<Seen>{{main, MAINP_TABMAIN1, EVENT_ACTIVE_TAB_CHANGE}}));
}

TEST_F(ViewTest, AHiddenPageIsNoTabAndTheOthersKeepTheirPages) {
    auto* tabs = part<QTabWidget>(main, MAINP_TABMAIN1);
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    // The tab texts are taken while all three pages show, in page order.
    const std::string names[] = {tabs->tabText(0).toStdString(), tabs->tabText(1).toStdString(),
                                 tabs->tabText(2).toStdString()};
    // Collects the names of the tab bar's accessible children that have the PageTab role, in
    // order.
    auto offered = [bar] {
        // What a screen reader is offered: the tab bar's page tabs.
        std::vector<std::string> list;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar);
        for (int i = 0; a != nullptr && i < a->childCount(); ++i) {
            if (a->child(i)->role() == QAccessible::PageTab) {
                list.push_back(a->child(i)->text(QAccessible::Name).toStdString());
            }
        }
        return list;
    };
    // A page in the middle of the order shows how tabs and pages are counted apart.
    model.setTabPageVisible(main, MAINP_TABMAIN1, CONNECTION_PAGE_INDEX, false);
    EXPECT_EQ(offered(), (std::vector<std::string>{names[1], names[2]}));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    // The click on tab position 1 is mapped back to the page index, so the model reports Settings.
    EXPECT_EQ(model.activeTabPage(main, MAINP_TABMAIN1), SETTINGS_PAGE_INDEX);
    EXPECT_EQ(seen, (std::vector<Seen>{{main, MAINP_TABMAIN1, EVENT_ACTIVE_TAB_CHANGE}}));
    model.setActiveTabPage(main, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
    // The program's Parameter page shows at tab 0 while Connection is hidden.
    EXPECT_EQ(tabs->currentIndex(), 0);

    model.setTabPageVisible(main, MAINP_TABMAIN1, CONNECTION_PAGE_INDEX, true);
    model.setTabPageVisible(main, MAINP_TABMAIN1, SETTINGS_PAGE_INDEX, false);
    EXPECT_EQ(offered(), (std::vector<std::string>{names[0], names[1]}));
    // With Settings hidden instead, the tabs before it keep their positions, so the tab index
    // equals the page index.
    EXPECT_EQ(tabs->currentIndex(), PARAMETER_PAGE_INDEX);
    model.setTabPageVisible(main, MAINP_TABMAIN1, SETTINGS_PAGE_INDEX, true);
    EXPECT_EQ(offered(), (std::vector<std::string>{names[0], names[1], names[2]}));
}

TEST_F(ViewTest, DiscardingThePanelLeavesNoHandlerBehind) {
    auto* tabs = part<QTabWidget>(main, MAINP_TABMAIN1);
    ASSERT_NE(tabs, nullptr);
    QPointer<QTabWidget> watched(tabs);
    model.discardPanel(main);
    // The widgets go later; until then a page change they make reaches no one.
    ASSERT_TRUE(watched);
    watched->setCurrentIndex(PARAMETER_PAGE_INDEX);
    watched->setCurrentIndex(CONNECTION_PAGE_INDEX);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched);
    // The page changes made in between reached no recorder.
    EXPECT_TRUE(seen.empty());
}

TEST_F(ViewTest, StringTurnedIntoComboShowsItsHistoryAndHidesWithIt) {
    showPage(CONNECTION_PAGE_INDEX);
    model.setVisible(conn, CONNP_STRING_IP_ADRESS, true);
    // makeCombo turns the string control into an editable combo box. Each insert at position 0
    // goes before the items already there, so the later address comes first.
    model.makeCombo(conn, CONNP_STRING_IP_ADRESS);
    model.insertComboItem(conn, CONNP_STRING_IP_ADRESS, 0, "10.0.0.2");
    model.insertComboItem(conn, CONNP_STRING_IP_ADRESS, 0, "sensor.local");
    auto* combo = qobject_cast<QComboBox*>(view->widget(conn, CONNP_STRING_IP_ADRESS));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "sensor.local");
    EXPECT_EQ(combo->itemText(1), "10.0.0.2");
    // As a combo, the control accepts typed text of up to 255 characters.
    EXPECT_EQ(combo->lineEdit()->maxLength(), 255);

    // Typing a new address and pressing Enter commits it; the list stays the model's.
    combo->lineEdit()->setFocus();
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), "192.168.1.9");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(model.text(conn, CONNP_STRING_IP_ADRESS), "192.168.1.9");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (Seen{conn, CONNP_STRING_IP_ADRESS, EVENT_COMMIT}));
    // Committing a typed address does not add it to the list; the items stay the two the model
    // inserted.
    EXPECT_EQ(combo->count(), 2);

    model.setVisible(conn, CONNP_STRING_IP_ADRESS, false);
    // The combo is hidden only with both calls, and its label hides with it.
    model.setComboVisible(conn, CONNP_STRING_IP_ADRESS, false);
    EXPECT_FALSE(combo->isVisibleTo(win));
    EXPECT_FALSE(view->labelWidget(conn, CONNP_STRING_IP_ADRESS)->isVisibleTo(win));
}

TEST_F(ViewTest, TextMessageTakesItsAppearance) {
    // The numbers are top then left: 15 and 20 place the label at x 20, y 15.
    const int id = model.newTextMessage(main, 15, 20);
    ASSERT_GT(id, 0);
    // The first colour becomes the palette's Window colour (white) and the second the WindowText
    // colour.
    model.setTextAppearance(main, id, "NIDialogMetaFont", 0xFFFFFF, 0x102030, 22);
    model.setTooltip(main, id, "QUORVANE V1.0.0");
    model.setText(main, id, "QUORVANE V1.0");
    auto* label = qobject_cast<QLabel*>(view->widget(main, id));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "QUORVANE V1.0");
    EXPECT_EQ(label->toolTip(), "QUORVANE V1.0.0");
    EXPECT_EQ(label->font().pointSize(), 22);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(label->pos(), QPoint(20, 15));
    // The whole text fits: its box grew to the text.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
}

TEST_F(ViewTest, WindowGeometryGoesBothWays) {
    const PanelState* p = model.panel(main);
    // The window opens at the panel's stored left and top with the panel file's 386 by 690.
    EXPECT_EQ(win->geometry(), QRect(p->rect.left, p->rect.top, 386, 690));
    EXPECT_EQ(win->windowTitle(), QString::fromStdString(p->title));

    // The operator's resize lands in the model.
    win->resize(500, 700);
    EXPECT_EQ(model.panel(main)->rect.width, 500);
    EXPECT_EQ(model.panel(main)->rect.height, 700);
    win->move(33, 44);
    // The model stores the inside geometry's position, so it is compared with geometry() rather
    // than with the frame's pos().
    EXPECT_EQ(model.panel(main)->rect.left, win->geometry().left());
    EXPECT_EQ(model.panel(main)->rect.top, win->geometry().top());

    // The program's size and centring land in the window.
    model.setPanelSize(main, 690, 386);
    model.setPanelPos(main, PANEL_AUTO_CENTER, PANEL_AUTO_CENTER);
    const Rect r = model.panel(main)->rect;
    EXPECT_EQ(win->geometry(), QRect(r.left, r.top, 386, 690));

    // A right double click on the background is the panel's event.
    seen.clear();
    // A point on the window's background, so the event is the panel's, recorded with control 0.
    QTest::mouseDClick(win, Qt::RightButton, {}, QPoint(370, 40));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (Seen{main, 0, EVENT_RIGHT_DOUBLE_CLICK}));
}

// What a screen reader announces for a widget.
QString announced(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    // Gives an empty name when the widget has no accessible interface.
    return a != nullptr ? a->text(QAccessible::Name) : QString();
}

TEST_F(ViewTest, EveryControlAndEveryPartThatTakesTheFocusCarriesAName) {
    for (int h : model.panelHandles()) {
        const PanelState* p = model.panel(h);
        for (const auto& [id, c] : p->controls) {
            QWidget* w = view->widget(h, id);
            ASSERT_NE(w, nullptr) << c.constantName;
            EXPECT_FALSE(w->accessibleName().isEmpty()) << c.constantName;
            // The parts inside: a knob's dial and field, a field's line edit, the tab bar.
            // Pop-up lists are Qt's own windows and left out.
            for (QWidget* part : w->findChildren<QWidget*>()) {
                // Only parts that take the focus and live in the control's own window are checked,
                // which leaves pop-up lists out.
                if (part->focusPolicy() != Qt::NoFocus && part->window() == w->window()) {
                    EXPECT_FALSE(announced(part).isEmpty())
                        << c.constantName << " " << part->metaObject()->className();
                }
            }
        }
    }
    auto* tabs = part<QTabWidget>(main, MAINP_TABMAIN1);
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        // Each page is named after its tab's text.
        EXPECT_EQ(tabs->widget(i)->accessibleName(), tabs->tabText(i));
    }
    // The tab control has no label; it is named by the page in front.
    showPage(PARAMETER_PAGE_INDEX);
    EXPECT_EQ(tabs->accessibleName(), tabs->tabText(PARAMETER_PAGE_INDEX));
}

TEST_F(ViewTest, TableTakesACellOnEnterOrDoubleClickAndAColumnOnItsHeader) {
    struct Take {
        int event, row, column;
        bool operator==(const Take&) const = default;
    };
    std::vector<Take> takes;
    // Replaces the recorder for the table's callback; the row and column arrive as the last two
    // arguments. takes is captured by reference and lives until the test ends.
    model.bindControlCallback("CBF_TableCompare", [&takes](int, int, int e, int row, int column) {
        takes.push_back({e, row, column});
        return 0;
    });
    model.setActiveTabPage(main, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
    QCoreApplication::processEvents();
    auto* t = qobject_cast<QTableWidget*>(view->widget(para, PARAP_TABLE_COMPARE));
    ASSERT_NE(t, nullptr);

    EXPECT_EQ(t->accessibleName(), "Compare");
    QStringList columns;
    for (int c = 0; c < t->columnCount(); ++c) {
        columns << t->horizontalHeaderItem(c)->data(Qt::AccessibleTextRole).toString();
    }
    // Screen readers get the header labels alone, without the notes that setTableColumnNote adds
    // to the shown text.
    EXPECT_EQ(columns, (QStringList{"Page", "RAM", "EEPROM", "File"}));
    QStringList rows;
    for (int r = 0; r < t->rowCount(); ++r) {
        rows << t->verticalHeaderItem(r)->data(Qt::AccessibleTextRole).toString();
    }
    EXPECT_EQ(rows, (QStringList{"Control mode", "On time", "Off time", "Outputs"}));

    // The true flag gives the cell a background unlike its neighbour's; the third field becomes
    // its tooltip.
    model.setTableCell(para, PARAP_TABLE_COMPARE, 1, 2, TableCell{"≠700", true, "Differs"});
    model.setTableColumnNote(para, PARAP_TABLE_COMPARE, 2, "09:15:02");
    EXPECT_EQ(t->item(1, 2)->text(), QString::fromUtf8("≠700"));
    EXPECT_EQ(t->item(1, 2)->toolTip(), "Differs");
    EXPECT_NE(t->item(1, 2)->background(), t->item(1, 1)->background());
    // A note goes under the label on a second line in the header text, and after a space in the
    // tooltip.
    EXPECT_EQ(t->horizontalHeaderItem(2)->text(), "EEPROM\n09:15:02");
    EXPECT_EQ(t->horizontalHeaderItem(2)->toolTip(), "EEPROM 09:15:02");

    // A file's column: its name under the label, what the tooltip adds after label and note.
    model.setTableColumnNote(para, PARAP_TABLE_COMPARE, 3, "a.ini", "/data/a.ini\nRead at 09:16");
    QTableWidgetItem* file = t->horizontalHeaderItem(3);
    EXPECT_EQ(file->text(), "File\na.ini");
    // The detail is added to the tooltip on its own lines after label and note. The accessible
    // description holds the note and detail without the label.
    EXPECT_EQ(file->toolTip(), "File a.ini\n/data/a.ini\nRead at 09:16");
    EXPECT_EQ(file->data(Qt::AccessibleTextRole).toString(), "File");
    EXPECT_EQ(file->data(Qt::AccessibleDescriptionRole).toString(),
              "a.ini\n/data/a.ini\nRead at 09:16");
    // A name too long for the column is elided in the middle; the column keeps its width.
    const int width = t->columnWidth(3);
    const std::string longName = "Parameter file of line 3, second shift.ini";
    model.setTableColumnNote(para, PARAP_TABLE_COMPARE, 3, longName, "/data/long.ini");
    EXPECT_EQ(t->columnWidth(3), width);
    const QStringList lines = file->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "File");
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Par"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("ini"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QChar(0x2026))) << lines[1].toStdString();
    // The elided middle is marked with U+2026 and fits the unchanged column width, while the
    // tooltip keeps the full name.
    EXPECT_LE(t->horizontalHeader()->fontMetrics().horizontalAdvance(lines[1]), width);
    EXPECT_EQ(file->toolTip().toStdString(), "File " + longName + "\n/data/long.ini");
    // Without a file the header says nothing more than its label.
    model.setTableColumnNote(para, PARAP_TABLE_COMPARE, 3, "");
    // With an empty note the header keeps its line break; the tooltip is the bare label.
    EXPECT_EQ(file->text(), "File\n");
    EXPECT_EQ(file->toolTip(), "File");

    t->setFocus();
    t->setCurrentCell(1, 2);
    // Making a cell current sets the control's value to that cell's column.
    EXPECT_EQ(model.value(para, PARAP_TABLE_COMPARE), 2);  // the column Take all takes
    QTest::keyClick(t, Qt::Key_Return);
    // An item view takes a double click only on the cell a press went to first, as a mouse does.
    const QPoint cell = t->visualItemRect(t->item(3, 1)).center();
    // The single click is what makes the double click count, since an item view needs a press on
    // the same cell first.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cell);
    QHeaderView* header = t->horizontalHeader();
    // A double click in the middle of header section 3 takes the whole column.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                       QPoint(header->sectionViewportPosition(3) + header->sectionSize(3) / 2,
                              header->height() / 2));
    // Each way records one COMMIT: Return on cell (1, 2), the double click on cell (3, 1), and the
    // header with row -1 for column 3.
    EXPECT_EQ(takes, (std::vector<Take>{
                         {EVENT_COMMIT, 1, 2}, {EVENT_COMMIT, 3, 1}, {EVENT_COMMIT, -1, 3}}));
}

TEST_F(ViewTest, AButtonDimmedWhileFocusedGetsTheFocusBackWhenUsableAgain) {
    model.setActiveTabPage(main, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
    win->activateWindow();
    QCoreApplication::processEvents();
    QWidget* readEeprom = view->widget(para, PARAP_BUTTON_READ_EEPROM);
    QWidget* readRam = view->widget(para, PARAP_BUTTON_READ_RAM);
    ASSERT_NE(readEeprom, nullptr);
    readEeprom->setFocus();
    ASSERT_TRUE(readEeprom->hasFocus());

    // An operation dims the page's buttons, then makes them usable again.
    for (int id : {PARAP_BUTTON_READ_RAM, PARAP_BUTTON_READ_EEPROM}) {
        model.setDimmed(para, id, true);
    }
    // Dimming the focused button moves the focus away from it.
    EXPECT_FALSE(readEeprom->hasFocus());
    for (int id : {PARAP_BUTTON_READ_RAM, PARAP_BUTTON_READ_EEPROM}) {
        model.setDimmed(para, id, false);
    }
    // Once the buttons are usable again, the focus comes back to the button that had it, not to
    // the other button undimmed before it.
    EXPECT_TRUE(readEeprom->hasFocus());
    EXPECT_FALSE(readRam->hasFocus());
}

// An operation dims the pressed control and then others; the focus moves on from each dimmed
// one to the next. When the page is usable again, the focus is back on the pressed control, not
// on the last one it was pushed to (where one more Space would start something else).
TEST_F(ViewTest, TheFocusReturnsToThePressedControlNotToWhereDimmingPushedIt) {
    model.setActiveTabPage(main, MAINP_TABMAIN1, PARAMETER_PAGE_INDEX);
    win->activateWindow();
    QCoreApplication::processEvents();
    QWidget* readEeprom = view->widget(para, PARAP_BUTTON_READ_EEPROM);
    ASSERT_NE(readEeprom, nullptr);
    readEeprom->setFocus();
    ASSERT_TRUE(readEeprom->hasFocus());

    // Maps the focus widget to the Parameter page control that is it or contains it, and returns 0
    // when no control there holds the focus.
    auto controlWithFocus = [this]() -> int {
        QWidget* focus = QApplication::focusWidget();
        for (const auto& [id, c] : model.panel(para)->controls) {
            QWidget* w = view->widget(para, id);
            if (w != nullptr && focus != nullptr && (w == focus || w->isAncestorOf(focus))) {
                return id;
            }
        }
        return 0;
    };
    std::vector<int> dimmed;
    // Each round dims the control now holding the focus, following the focus for at most four
    // controls. The loop stops when the focus leaves the page's controls.
    for (int id = PARAP_BUTTON_READ_EEPROM; id != 0 && dimmed.size() < 4; id = controlWithFocus()) {
        model.setDimmed(para, id, true);
        dimmed.push_back(id);
    }
    ASSERT_GE(dimmed.size(), 2u) << "the focus did not move on to a second control of the page";
    // Made usable again with the pressed control first, as an operation ends.
    std::sort(dimmed.begin(), dimmed.end(), [](int a, int b) {
        return (a == PARAP_BUTTON_READ_EEPROM) != (b == PARAP_BUTTON_READ_EEPROM)
                   ? a == PARAP_BUTTON_READ_EEPROM
                   : a < b;
    });
    for (int id : dimmed) {
        model.setDimmed(para, id, false);
    }
    // On failure, the message names the control that ended up with the focus.
    EXPECT_TRUE(readEeprom->hasFocus()) << "focus on control " << controlWithFocus();
}

}  // namespace
}  // namespace qv
