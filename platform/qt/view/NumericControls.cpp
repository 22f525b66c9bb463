/*
 * Builds and refreshes a numeric control. createNumeric makes a spin box, and for a knob also a
 * dial above it in a box; both commit values to the view. showNumeric then sets range, step, unit
 * suffix, value and accessible names from the control's state with signals blocked, so the panel's
 * own updates are not committed back.
 */
#include <QDial>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/qt/view/ViewParts.h"

namespace qv {

void createNumeric(const ControlSite& site, const ControlState& c, ControlWidgets& cw) {
    ViewInput& view = site.view;
    const int panel = site.panel;
    const int control = site.control;
    auto* spin = new QSpinBox;
    // Typed digits count once the entry is finished; arrows and the wheel count at once.
    spin->setKeyboardTracking(false);
    spin->setAlignment(Qt::AlignRight);
    QObject::connect(spin, &QSpinBox::valueChanged, site.context,
                     [&view, panel, control](int v) { view.commitValue(panel, control, v); });
    cw.spin = spin;
    // Without a knob the spin box itself is the control's body; with one, the box that holds both
    // dial and spin box is.
    if (!c.knob) {
        spin->setParent(site.host);
        cw.body = spin;
        return;
    }
    auto* box = new QWidget(site.host);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* dial = new QDial;
    dial->setNotchesVisible(true);
    dial->setWrapping(false);
    // Dragging shows the value in the field; releasing commits it.
    dial->setTracking(false);
    QObject::connect(dial, &QDial::sliderMoved, spin, [spin](int v) {
        QSignalBlocker block(spin);
        spin->setValue(v);
    });
    QObject::connect(dial, &QDial::valueChanged, site.context,
                     [&view, panel, control](int v) { view.commitValue(panel, control, v); });
    layout->addWidget(dial, 1);
    layout->addWidget(spin);
    cw.dial = dial;
    cw.body = box;
}

void showNumeric(const ControlState& c, ControlWidgets& cw) {
    const QString label = qs(c.label);
    // A zero or negative increment becomes a step of 1; the dial's page step is ten steps, so an
    // increment of 5 gives a page step of 50.
    const int step = c.increment > 0 ? c.increment : 1;
    QSignalBlocker block(cw.spin);
    cw.spin->setRange(c.minimum, c.maximum);
    cw.spin->setSingleStep(step);
    cw.spin->setSuffix(c.unit.empty() ? QString() : QStringLiteral(" ") + qs(c.unit));
    cw.spin->setValue(static_cast<int>(c.value));
    cw.spin->setAccessibleName(label);
    // The focus goes on into the field's line edit, which is what a screen reader announces.
    if (auto* edit = cw.spin->findChild<QLineEdit*>()) {
        edit->setAccessibleName(label);
    }
    // Only a knob has a dial; it needs a blocker of its own, since the first blocker covers only
    // the spin box.
    if (cw.dial) {
        QSignalBlocker blockDial(cw.dial);
        cw.dial->setRange(c.minimum, c.maximum);
        cw.dial->setSingleStep(step);
        cw.dial->setPageStep(step * 10);
        cw.dial->setValue(static_cast<int>(c.value));
        cw.dial->setAccessibleName(label);
    }
}

}  // namespace qv
