#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/WindowPlacement.h"
#include "platform/qt/view/FocusRing.h"
#include "platform/qt/view/QtPanelView.h"
#include "platform/qt/view/ViewParts.h"

namespace qv {

void PanelSurface::mousePressEvent(QMouseEvent* e) {
    e->accept();
}

void PanelSurface::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        view_.panelRightDoubleClick(panel_);
    }
    e->accept();
}

void PanelSurface::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
}

PanelWindow::PanelWindow(ViewInput& view, int panel) : PanelSurface(view, panel) {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void PanelWindow::closeEvent(QCloseEvent* e) {
    e->ignore();
    view_.windowCloseRequested(panel_);
}

void PanelWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    view_.windowResized(panel_);
    view_.windowGeometryChanged(panel_);
}

void PanelWindow::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    view_.windowGeometryChanged(panel_);
}

void PanelWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
        view_.windowZoomChanged(panel_);
    }
}

void reportScreenSize(PanelModel& model) {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return;
    }
    const QRect area = primary->availableGeometry();
    model.setScreenSize(area.width(), area.height());
    std::vector<WindowGeometry> areas{
        WindowGeometry{area.x(), area.y(), area.width(), area.height()}};
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) {
            const QRect r = screen->availableGeometry();
            areas.push_back(WindowGeometry{r.x(), r.y(), r.width(), r.height()});
        }
    }
    model.setScreenAreas(std::move(areas));
    model.setWindowPositionsSettable(
        !QGuiApplication::platformName().startsWith(QLatin1String("wayland")));
}

namespace {

// Room the window system's frame takes around a window: its title bar above, a border at the
// other sides. Known once the window is shown; before that, a usual title bar.
QMargins frameOf(const QWidget* w) {
    if (w->isVisible()) {
        const QRect frame = w->frameGeometry();
        const QRect inner = w->geometry();
        if (frame != inner) {
            return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                            frame.right() - inner.right(), frame.bottom() - inner.bottom());
        }
    }
    return QMargins(0, kTitleBarHeight, 0, 0);
}

// The width a window needs where its pages scroll down: its controls with the margin on their
// left once more on their right, as the tab control keeps it, and the pages' scroll bar.
int widthWithScrollBar(const PanelState& p, const QWidget* w) {
    int left = 0;
    int right = 0;
    for (auto it = p.controls.begin(); it != p.controls.end(); ++it) {
        const Rect& r = it->second.rect;
        left = it == p.controls.begin() ? r.left : std::min(left, r.left);
        right = std::max(right, r.left + r.width);
    }
    return right + std::max(left, 0) + w->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// A rectangle no larger than `area`, moved the least that puts it inside.
QRect movedInside(QRect r, const QRect& area) {
    if (r.right() > area.right()) {
        r.moveRight(area.right());
    }
    if (r.bottom() > area.bottom()) {
        r.moveBottom(area.bottom());
    }
    r.moveLeft(std::max(r.left(), area.left()));
    r.moveTop(std::max(r.top(), area.top()));
    return r;
}

// A window larger than the available area of its screen (a small screen, a large scale) opens
// as large as that area and no larger, inside it; its pages scroll. One that fits but would
// reach past the area's edge where it was asked to open (the panel's place at a large scale, a
// place kept from a larger screen) moves inside it. Otherwise its rectangle stays exactly as
// asked.
QRect fittedToScreen(const QRect& want, const QWidget* w, int scrollingWidth) {
    const QScreen* screen = QGuiApplication::screenAt(want.center());
    if (screen == nullptr) {
        screen = w->screen() != nullptr ? w->screen() : QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return want;
    }
    const QRect available = screen->availableGeometry();
    if (want.width() <= available.width() && want.height() <= available.height()) {
        return movedInside(want, available);
    }
    // The window with its frame goes inside the area. Where it is cut in height, its pages
    // scroll down: it is as wide as they then need where there is room, so that they need not
    // scroll sideways as well. A window already that wide (its size kept from the last run)
    // stays as it is.
    const QRect area = available.marginsRemoved(frameOf(w));
    const int width =
        want.height() > area.height() ? std::max(want.width(), scrollingWidth) : want.width();
    return movedInside(QRect(want.topLeft(), QSize(std::min(width, area.width()),
                                                   std::min(want.height(), area.height()))),
                       area);
}

}  // namespace

// ---- model -> window --------------------------------------------------------------------

void QtPanelView::buildWindow(int panel) {
    auto* w = new PanelWindow(*this, panel);
    w->syncing = true;
    windows_[panel] = w;
    buildControls(panel, w);
    orderFocus(w);
    new FocusRing(w);
    w->syncing = false;
}

void QtPanelView::syncWindow(int panel) {
    const PanelState* p = model_.panel(panel);
    auto it = windows_.find(panel);
    if (p == nullptr || it == windows_.end() || !it->second) {
        return;
    }
    PanelWindow* w = it->second;
    w->syncing = true;
    w->setWindowTitle(qs(p->title));
    w->setAccessibleName(qs(p->title));
    Rect r = p->rect;
    if (r.top == PANEL_AUTO_CENTER || r.left == PANEL_AUTO_CENTER) {
        const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        if (r.top == PANEL_AUTO_CENTER) {
            r.top = area.top() + (area.height() - r.height) / 2;
        }
        if (r.left == PANEL_AUTO_CENTER) {
            r.left = area.left() + (area.width() - r.width) / 2;
        }
    }
    if (!p->zoomed) {
        if (w->isMaximized()) {
            w->showNormal();
        }
        const QRect want =
            fittedToScreen(QRect(r.left, r.top, r.width, r.height), w, widthWithScrollBar(*p, w));
        if (w->geometry() != want) {
            w->setGeometry(want);
        }
    }
    if (p->displayed) {
        if (p->zoomed && !w->isMaximized()) {
            w->showMaximized();
        } else if (!w->isVisible()) {
            w->show();
        }
    } else if (w->isVisible()) {
        w->hide();
    }
    w->syncing = false;
}

// ---- window -> model --------------------------------------------------------------------

void QtPanelView::windowGeometryChanged(int panel) {
    auto it = windows_.find(panel);
    if (it == windows_.end() || !it->second) {
        return;
    }
    PanelWindow* w = it->second;
    const PanelState* p = model_.panel(panel);
    // A maximized or minimized window keeps the panel's normal geometry in the model.
    if (p == nullptr || w->syncing || !w->isVisible() || w->isMaximized() || w->isMinimized() ||
        p->zoomed) {
        return;
    }
    const QRect g = w->geometry();
    if (g.width() != p->rect.width || g.height() != p->rect.height) {
        model_.setPanelSize(panel, g.height(), g.width());
    }
    // Read the panel again: setting its size may have changed it.
    p = model_.panel(panel);
    if (p != nullptr && (g.top() != p->rect.top || g.left() != p->rect.left)) {
        model_.setPanelPos(panel, g.top(), g.left());
    }
}

void QtPanelView::windowZoomChanged(int panel) {
    auto it = windows_.find(panel);
    const PanelState* p = model_.panel(panel);
    if (it == windows_.end() || !it->second || p == nullptr || it->second->syncing) {
        return;
    }
    const bool zoomed = it->second->isMaximized();
    if (zoomed != p->zoomed) {
        model_.setPanelZoomed(panel, zoomed);
    }
}

void QtPanelView::windowCloseRequested(int panel) {
    model_.dispatchPanelEvent(panel, EVENT_CLOSE);
}

void QtPanelView::panelRightDoubleClick(int panel) {
    model_.dispatchPanelEvent(panel, EVENT_RIGHT_DOUBLE_CLICK);
}

}  // namespace qv
