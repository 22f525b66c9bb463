/*
 * Builds a message control as a plain-text label, then sets its font, colours and text from the
 * control's state each time showTextMessage runs.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>

#include "platform/qt/view/ViewParts.h"

namespace qv {

namespace {

QString familyOrDefault(const std::string& family) {
    QString f = qs(family);
    if (!f.isEmpty() && QFontDatabase::hasFamily(f)) {
        return f;
    }
    // Fonts named after another platform's dialog font fall back to this system's UI font.
    return QApplication::font().family();
}

}  // namespace

void createTextMessage(const ControlSite& site, const ControlState&, ControlWidgets& cw) {
    auto* label = new QLabel(site.host);
    // Without auto-fill the label would not paint the palette's Window colour that showTextMessage
    // sets.
    label->setAutoFillBackground(true);
    label->setTextFormat(Qt::PlainText);
    cw.message = label;
    cw.body = label;
}

void showTextMessage(const ControlState& c, ControlWidgets& cw) {
    QFont font = QApplication::font();
    font.setFamily(familyOrDefault(c.font));
    // A size of zero or less keeps the application font's size.
    if (c.pointSize > 0) {
        font.setPointSize(c.pointSize);
    }
    cw.message->setFont(font);
    QPalette pal = cw.message->palette();
    // Both colours are taken as packed QRgb values.
    pal.setColor(QPalette::Window, QColor(static_cast<QRgb>(c.backgroundColor)));
    pal.setColor(QPalette::WindowText, QColor(static_cast<QRgb>(c.textColor)));
    cw.message->setPalette(pal);
    cw.message->setText(qs(c.text));
}

}  // namespace qv
