#include "platform/qt/view/FocusRing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QTabBar>

namespace qv {

namespace {

// Near black and white: each stands out by far more than 3:1 against the light panel
// background and against the selection colour of a checked toggle.
const QColor kDark(0x10, 0x10, 0x10);
const QColor kLight(0xFF, 0xFF, 0xFF);

// The control a focused widget belongs to: a field's line edit inside a spin box or an
// editable combo box is ringed as the whole box.
QWidget* ringedWidget(QWidget* focused) {
    QWidget* ringed = focused;
    for (QWidget* p = focused->parentWidget(); p != nullptr && !p->isWindow();
         p = p->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox*>(p) != nullptr ||
            qobject_cast<QComboBox*>(p) != nullptr) {
            ringed = p;
        }
    }
    return ringed;
}

}  // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("FocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
    follow(QApplication::focusWidget());
}

FocusRing::~FocusRing() {
    if (target_) {
        target_->removeEventFilter(this);
    }
}

void FocusRing::follow(QWidget* focused) {
    QWidget* next = focused != nullptr && focused->window() == window() && focused != this
                        ? ringedWidget(focused)
                        : nullptr;
    if (next == target_.data()) {
        place();
        return;
    }
    if (target_) {
        target_->removeEventFilter(this);
    }
    disconnect(tabChanged_);
    target_ = next;
    if (target_) {
        target_->installEventFilter(this);
        // On a tab bar the ring marks the tab in front, and moves with it.
        if (auto* bar = qobject_cast<QTabBar*>(target_.data())) {
            tabChanged_ = connect(bar, &QTabBar::currentChanged, this, [this] { place(); });
        }
    }
    place();
}

void FocusRing::place() {
    if (!target_ || !target_->isVisible()) {
        hide();
        return;
    }
    QRect around = target_->rect();
    if (auto* bar = qobject_cast<QTabBar*>(target_.data());
        bar != nullptr && bar->currentIndex() >= 0) {
        around = bar->tabRect(bar->currentIndex());
    }
    const QPoint origin = target_->mapTo(window(), around.topLeft());
    const QRect ring = QRect(origin, around.size()).adjusted(-kWidth, -kWidth, kWidth, kWidth);
    setGeometry(ring);
    const QRect inside = rect().adjusted(kWidth, kWidth, -kWidth, -kWidth);
    setMask(QRegion(rect()).subtracted(QRegion(inside)));
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* e) {
    if (watched == target_.data()) {
        switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                place();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    // The dark band outside, the light line between it and the control; the mask keeps the
    // control itself uncovered.
    painter.fillRect(all, kDark);
    painter.fillRect(all.adjusted(kDarkWidth, kDarkWidth, -kDarkWidth, -kDarkWidth), kLight);
}

}  // namespace qv
