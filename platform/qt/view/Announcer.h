#pragma once

#include <QLabel>
#include <QString>

class QAccessibleInterface;
class QObject;

namespace qv {

// One text for a screen reader, spoken without taking the focus: an accessible object of the
// notification role, named by the text, that becomes showing when it is made. Screen readers on
// AT-SPI speak a notification the moment it becomes showing; a text inserted into a box that has
// no focus they pass over. Each text is an object of its own, so that a reader that asks for the
// name a moment later still gets the text it was shown with. Nothing of it is seen: a pixel in
// the window's corner, under everything else, without text on the screen.
class Announcer : public QLabel {
  public:
    Announcer(QWidget* window, const QString& text);

    [[nodiscard]] const QString& announced() const { return text_; }

    // The accessible interface of an Announcer (for QAccessible::installFactory), or nullptr.
    static QAccessibleInterface* accessibleFor(const QString& key, QObject* object);

  private:
    QString text_;
};

}  // namespace qv
