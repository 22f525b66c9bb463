/*
 * Supplies the accessible side of Announcer: accessibleFor wraps an Announcer in an interface that
 * reports its text. The constructor shows the label at once, so the label is showing from the
 * moment it is made.
 */
#include "platform/qt/view/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace qv {

namespace {

class AccessibleAnnouncer : public QAccessibleWidget {
  public:
    explicit AccessibleAnnouncer(Announcer* announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification), announcer_(announcer) {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        // Name and description both give the announced text; any other kind of text falls back to
        // the widget's own.
        if (t == QAccessible::Name || t == QAccessible::Description) {
            return announcer_->announced();
        }
        return QAccessibleWidget::text(t);
    }

  private:
    Announcer* announcer_;
};

}  // namespace

Announcer::Announcer(QWidget* window, const QString& text) : QLabel(window), text_(text) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    lower();
    show();
}

QAccessibleInterface* Announcer::accessibleFor(const QString& /*key*/, QObject* object) {
    if (auto* announcer = dynamic_cast<Announcer*>(object)) {
        return new AccessibleAnnouncer(announcer);
    }
    return nullptr;
}

}  // namespace qv
