/*
 * Builds and updates a ring control as a combo box of labelled items, each carrying a value.
 * createRing wires the operator's choice to a commit of the chosen item's value, read from the
 * model at that moment. showRing then brings the box's list and its selection into line with the
 * control state, with the box's signals blocked.
 */
#include <QComboBox>
#include <QSignalBlocker>

#include "platform/qt/view/ViewParts.h"

namespace qv {

void createRing(const ControlSite& site, const ControlState&, ControlWidgets& cw) {
    ViewInput& view = site.view;
    const PanelModel& model = site.model;
    const int panel = site.panel;
    const int control = site.control;
    auto* combo = new QComboBox(site.host);
    QObject::connect(
        combo, &QComboBox::activated, site.context, [&view, &model, panel, control](int index) {
            // The items as they are now: the program may have changed them since creation.
            const ControlState* now = model.control(panel, control);
            if (now != nullptr && index >= 0 && index < static_cast<int>(now->items.size())) {
                view.commitValue(panel, control, now->items[static_cast<std::size_t>(index)].value);
            }
        });
    cw.combo = combo;
    cw.body = combo;
}

void showRing(const ControlState& c, ControlWidgets& cw) {
    QComboBox* combo = cw.combo;
    QSignalBlocker block(combo);
    QStringList labels;
    for (const RingItem& item : c.items) {
        labels << qs(item.label);
    }
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) {
        shown << combo->itemText(i);
    }
    // Only a changed list of labels rebuilds the box; an identical list is left as it is.
    if (shown != labels) {
        combo->clear();
        combo->addItems(labels);
    }
    // The first item whose value equals the control's value is selected; with no match the index
    // stays -1, and the box shows no selection.
    int index = -1;
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        if (c.items[i].value == c.value) {
            index = static_cast<int>(i);
            break;
        }
    }
    combo->setCurrentIndex(index);
}

}  // namespace qv
