#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace qv {

// A ring around the control that has the keyboard focus in one window: a dark band outside with
// a light line inside it, drawn just outside the control. The style's own focus mark takes the
// selection colour, which all but vanishes on a checked (blue) toggle; the ring shows on light
// and on blue controls alike, and against the panel's background around them.
//
// A child of the window it serves, on top of the other children; it takes no input and never
// the focus.
class FocusRing : public QWidget {
  public:
    // Width of the dark band and of the light line, in pixels; the ring lies outside the control.
    static constexpr int kDarkWidth = 2;
    static constexpr int kLightWidth = 1;
    static constexpr int kWidth = kDarkWidth + kLightWidth;

    explicit FocusRing(QWidget* window);
    ~FocusRing() override;
    FocusRing(const FocusRing&) = delete;
    FocusRing& operator=(const FocusRing&) = delete;

    // The widget the ring is around, or nullptr while no control of the window has the focus.
    [[nodiscard]] QWidget* target() const { return target_; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void follow(QWidget* focused);
    void place();

    QPointer<QWidget> target_;
    QMetaObject::Connection tabChanged_;
};

}  // namespace qv
