#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include "platform/qt/view/ViewParts.h"

namespace qv {

void createTextBox(const ControlSite& site, const ControlState&, ControlWidgets& cw) {
    auto* box = new QPlainTextEdit(site.host);
    box->setReadOnly(true);
    box->setUndoRedoEnabled(false);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    cw.textBox = box;
    cw.body = box;
}

void showTextBox(const ControlState& c, ControlWidgets& cw) {
    QPlainTextEdit* box = cw.textBox;
    const std::string& text = c.text;
    if (text == cw.shownText) {
        return;
    }
    // The status box grows by appends; setting the whole text each time would cost more and
    // more and lose the operator's selection.
    if (text.size() >= cw.shownText.size() &&
        text.compare(0, cw.shownText.size(), cw.shownText) == 0) {
        QTextCursor cursor(box->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(qs(text.substr(cw.shownText.size())));
    } else {
        box->setPlainText(qs(text));
    }
    cw.shownText = text;
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

}  // namespace qv
