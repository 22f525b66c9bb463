/*
 * Builds and updates a string control, either as a plain line edit or as an editable combo box
 * whose list comes from the model. createString wires the end of editing, and for the combo also
 * the picking of a list entry, to a text commit. showString then applies the length limit, the
 * list, the frame style and the text from the control state, blocking signals so that its own
 * changes commit nothing.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <vector>

#include "platform/qt/view/ViewParts.h"

namespace qv {

namespace {

// The list is the model's; the operator's unfinished typing in the field survives a new list.
void setComboList(QComboBox* combo, const std::vector<std::string>& items) {
    QStringList wanted;
    for (const std::string& s : items) {
        wanted << qs(s);
    }
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) {
        shown << combo->itemText(i);
    }
    // For example, items {"a","b"} against a shown {"a"} differ, so the list is rebuilt; clear()
    // would wipe the edit text, so it is saved first and put back.
    if (shown != wanted) {
        const QString edit = combo->currentText();
        combo->clear();
        combo->addItems(wanted);
        combo->setEditText(edit);
    }
}

}  // namespace

void createString(const ControlSite& site, const ControlState& c, ControlWidgets& cw) {
    ViewInput& view = site.view;
    const int panel = site.panel;
    const int control = site.control;
    // showString tells the two forms apart by whether cw.combo is set.
    if (!c.combo) {
        auto* line = new QLineEdit(site.host);
        QObject::connect(line, &QLineEdit::editingFinished, site.context,
                         [&view, panel, control, line] {
                             view.commitText(panel, control, line->text().toStdString());
                         });
        cw.line = line;
        cw.body = line;
        return;
    }
    auto* combo = new QComboBox(site.host);
    combo->setEditable(true);
    // Only the program adds to the history; Enter commits the text, it does not file it.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(10);
    QLineEdit* line = combo->lineEdit();
    QObject::connect(combo, &QComboBox::activated, site.context,
                     [&view, panel, control, combo](int i) {
                         view.commitText(panel, control, combo->itemText(i).toStdString());
                     });
    QObject::connect(line, &QLineEdit::editingFinished, site.context,
                     [&view, panel, control, line] {
                         view.commitText(panel, control, line->text().toStdString());
                     });
    cw.comboString = true;
    cw.combo = combo;
    cw.line = line;
    cw.body = combo;
}

void showString(const ControlState& c, ControlWidgets& cw) {
    // A maxLength of zero or less sets no limit of its own; 32767 is QLineEdit's default maximum.
    const int max = c.maxLength > 0 ? c.maxLength : 32767;
    cw.line->setMaxLength(max);
    if (cw.combo) {
        QSignalBlocker block(cw.combo);
        setComboList(cw.combo, c.comboItems);
        QString style;
        // A colour of 0 keeps the style's own frame; otherwise 0xFF0000, for example, becomes
        // #ff0000, padded to six hex digits.
        if (c.comboFrameColor != 0) {
            // The list button keeps the style's own look; only the frame takes the colour.
            style = QStringLiteral(
                        "QComboBox { border: 1px solid #%1; border-radius: 2px; "
                        "padding: 1px 4px; background: palette(base); }")
                        .arg(c.comboFrameColor, 6, 16, QLatin1Char('0'));
        }
        // Without its list button the field is a plain text field.
        if (!c.comboVisible) {
            style += QStringLiteral(" QComboBox::drop-down { width: 0px; border: none; }");
        }
        // An empty style sheet removes any colour or hidden list button that an earlier call set.
        cw.combo->setStyleSheet(style);
    }
    // shownText is the last model text put on screen, so only a new model text overwrites the
    // field. Repeated shows of the same text leave the operator's typing alone, and a field that
    // already holds the text keeps its cursor.
    if (c.text != cw.shownText) {
        if (cw.line->text().toStdString() != c.text) {
            QSignalBlocker block(cw.line);
            cw.line->setText(qs(c.text));
            // The start of a long text is shown rather than its end.
            cw.line->setCursorPosition(0);
        }
        cw.shownText = c.text;
    }
    if (cw.combo) {
        // In the combo form, the inner line edit takes the label as its accessible name.
        cw.line->setAccessibleName(qs(c.label));
    }
}

}  // namespace qv
