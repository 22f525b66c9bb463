#pragma once

// What the pieces of the Qt view share: the widgets of one control, the panel backgrounds, and
// one create/show pair per kind of control. Internal to qv_view.

#include <map>
#include <string>
#include <vector>

#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/PanelModel.h"
#include "platform/qt/view/ViewInput.h"

class QComboBox;
class QDial;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace qv {

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A dark palette, chosen by the desktop: light text on a dark window. The few colours of the
// view's own (a marked cell, an "on" toggle) are then taken darker, so that the palette's text
// stays readable on them.
inline bool isDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

// The widgets of one control. `body` sits at the control's rect; the typed pointers name the
// parts the model's values go into.
struct ControlWidgets {
    ControlKind kind = ControlKind::CommandButton;
    bool comboString = false;  // a string control shown as an editable combo box
    QPointer<QWidget> host;
    QPointer<QWidget> body;
    QPointer<QLabel> label;
    QPointer<QPushButton> button;
    QPointer<QComboBox> combo;
    QPointer<QSpinBox> spin;
    QPointer<QDial> dial;
    QPointer<QLineEdit> line;
    QPointer<QPlainTextEdit> textBox;
    QPointer<QLabel> message;
    QPointer<QTabWidget> tabs;
    QPointer<QTableWidget> table;
    QPointer<QShortcut> shortcut;
    // The model text last put into the widget: an append to a text box adds only the new part,
    // and a string field keeps the operator's unfinished typing when another attribute changes.
    std::string shownText;
    bool syncing = false;  // the tab widget's own signal while the model switches pages
    // A tab control's pages in the panel file's order, shown or not: a hidden page is taken out
    // of the tab widget, so that neither the tab bar nor a screen reader offers it.
    std::vector<QPointer<QWidget>> tabPages;
};

// Where a new control goes, and whom its widgets tell about the operator's input. The model is
// read-only here: input reaches it only through the view's commit calls, which show the model
// again afterwards.
struct ControlSite {
    ViewInput& view;
    QObject* context;  // the view as the widgets' signals see it: gone, they reach nothing
    const PanelModel& model;
    int panel;
    int control;
    QWidget* host;
};

// Each create fills the body and the typed parts of `cw` and wires the operator's input; each
// show puts the model's state of the control into them. What every kind shares (rect, tooltip,
// dimming, visibility, label, accessible name) is done by the view around these calls.
void createCommandButton(const ControlSite& site, const ControlState& c, ControlWidgets& cw);
void createToggleButton(const ControlSite& site, const ControlState& c, ControlWidgets& cw);
void showCommandButton(const ControlState& c, ControlWidgets& cw);
void showToggleButton(const ControlState& c, ControlWidgets& cw);

void createRing(const ControlSite& site, const ControlState& c, ControlWidgets& cw);
void showRing(const ControlState& c, ControlWidgets& cw);

// A numeric control is a field, or for a knob a dial over a field.
void createNumeric(const ControlSite& site, const ControlState& c, ControlWidgets& cw);
void showNumeric(const ControlState& c, ControlWidgets& cw);

// A string control is a line edit, or an editable combo box (the address history).
void createString(const ControlSite& site, const ControlState& c, ControlWidgets& cw);
void showString(const ControlState& c, ControlWidgets& cw);

void createTextBox(const ControlSite& site, const ControlState& c, ControlWidgets& cw);
void showTextBox(const ControlState& c, ControlWidgets& cw);

void createTextMessage(const ControlSite& site, const ControlState& c, ControlWidgets& cw);
void showTextMessage(const ControlState& c, ControlWidgets& cw);

// Adds one page widget per tab page to `pages` (page panel -> page widget); their controls are
// built by the view once the tab control is registered.
void createTab(const ControlSite& site, const ControlState& c, ControlWidgets& cw,
               std::map<int, QPointer<QWidget>>& pages);
void showTab(const ControlState& c, ControlWidgets& cw);
// Shrinks the tab control to end inside its window where the window is smaller than the panel
// file lays it out; its pages then scroll.
void fitTabToHost(const ControlState& c, ControlWidgets& cw);

// A table of texts with a header per row and column: a double click or Enter takes a cell, a
// double click on a column's header the column.
void createTable(const ControlSite& site, const ControlState& c, ControlWidgets& cw);
void showTable(const ControlState& c, ControlWidgets& cw);

// The background of a panel or a tab page: a right double click there is its panel's event,
// and no click on it reaches the widgets behind.
class PanelSurface : public QWidget {
  public:
    PanelSurface(ViewInput& view, int panel) : view_(view), panel_(panel) {}

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

    ViewInput& view_;
    int panel_;
};

// A top-level panel. Closing only asks the panel's callback; the program decides whether the
// window goes away (it quits through the event loop).
class PanelWindow : public PanelSurface {
  public:
    PanelWindow(ViewInput& view, int panel);
    // Set while the view puts the model's geometry into the window, so that the window's own
    // resize and move events do not go back into the model.
    bool syncing = false;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;
};

// Tells the model how much of the screen its panels can take: the primary screen's available
// size, and every screen's available area for placing a remembered window.
void reportScreenSize(PanelModel& model);

}  // namespace qv
