#include <QApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>

#include "platform/qt/view/ViewParts.h"

namespace qv {

namespace {

// A pressed-in button alone is easy to miss; an "on" toggle also takes the selection colour.
void showToggleState(QPushButton* button, bool on) {
    QPalette pal = QApplication::palette(button);
    QFont font = QApplication::font(button);
    if (on) {
        // Lighter than the selection on a light palette, darker on a dark one: the window's text
        // stays readable on it either way.
        const QColor accent = pal.color(QPalette::Highlight);
        pal.setColor(QPalette::Button,
                     isDarkPalette(pal) ? accent.darker(170) : accent.lighter(135));
        pal.setColor(QPalette::ButtonText, pal.color(QPalette::WindowText));
        font.setBold(true);
    }
    button->setPalette(pal);
    button->setFont(font);
}

}  // namespace

void createCommandButton(const ControlSite& site, const ControlState& c, ControlWidgets& cw) {
    ViewInput& view = site.view;
    const int panel = site.panel;
    const int control = site.control;
    auto* b = new QPushButton(site.host);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, site.context,
                     [&view, panel, control] { view.commitButton(panel, control); });
    if (!c.shortcutKey.empty()) {
        QKeySequence key(qs(c.shortcutKey));
        // The shortcut belongs to the whole window, whatever has the focus.
        cw.shortcut = new QShortcut(key, site.host->window());
        cw.shortcut->setContext(Qt::WindowShortcut);
        QPointer<QPushButton> guard(b);
        const bool anywhere = c.shortcutAnywhere;
        QObject::connect(cw.shortcut, &QShortcut::activated, site.context,
                         [&view, panel, control, guard, anywhere] {
                             if (guard && guard->isEnabled() &&
                                 (anywhere || guard->isVisibleTo(guard->window()))) {
                                 view.commitButton(panel, control);
                             }
                         });
    }
    cw.button = b;
    cw.body = b;
}

void createToggleButton(const ControlSite& site, const ControlState&, ControlWidgets& cw) {
    ViewInput& view = site.view;
    const int panel = site.panel;
    const int control = site.control;
    auto* b = new QPushButton(site.host);
    b->setCheckable(true);
    b->setAutoDefault(false);
    // toggled, not clicked: a screen reader's "Toggle" changes the state without a click. The
    // panel's own changes come with the button's signals blocked.
    QObject::connect(b, &QPushButton::toggled, site.context, [&view, panel, control](bool checked) {
        view.commitValue(panel, control, checked ? 1 : 0);
    });
    cw.button = b;
    cw.body = b;
}

void showCommandButton(const ControlState& c, ControlWidgets& cw) {
    cw.button->setText(qs(c.label));
}

void showToggleButton(const ControlState& c, ControlWidgets& cw) {
    QSignalBlocker block(cw.button);
    cw.button->setText(qs(c.label));
    cw.button->setChecked(c.value != 0);
    showToggleState(cw.button, c.value != 0);
}

}  // namespace qv
