#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <algorithm>

#include "platform/qt/view/ViewParts.h"

namespace qv {

namespace {

// The size the panel file lays a page's controls out in: the corner of the farthest control.
QSize nominalPageSize(const PanelState* page) {
    QSize size(0, 0);
    if (page == nullptr) {
        return size;
    }
    for (const auto& [id, c] : page->controls) {
        size = size.expandedTo(QSize(c.rect.left + c.rect.width, c.rect.top + c.rect.height));
    }
    return size;
}

// A page scrolls where its window is smaller than the panel file lays it out (a small screen,
// a large scale); where there is room, the page fills its tab as before and shows no scroll bar.
QScrollArea* scrollingPage(QWidget* page, QSize nominal) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(page->objectName() + QStringLiteral("_SCROLL"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    // The page shows the tab's own background, as it did without the scroll area around it.
    scroll->setBackgroundRole(QPalette::NoRole);
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    page->setMinimumSize(nominal);
    scroll->setWidget(page);
    // A control that takes the focus comes into view with the label above it; one taller than
    // the view shows its top.
    QObject::connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget*, QWidget* now) {
        QWidget* content = scroll->widget();
        if (now == nullptr || content == nullptr || !content->isAncestorOf(now)) {
            return;
        }
        QWidget* control = now;
        while (control->parentWidget() != content) {
            control = control->parentWidget();
        }
        const int labelRoom = control->fontMetrics().height() + 6;
        const QRect r = control->geometry().adjusted(-4, -labelRoom, 4, 4);
        const QRect shown(-content->pos(), scroll->viewport()->size());
        if (shown.contains(r)) {
            return;
        }
        const int height = scroll->viewport()->height();
        const int top =
            r.height() > height || r.top() < shown.top() ? r.top() : r.bottom() - height + 1;
        const int width = scroll->viewport()->width();
        const int left =
            r.width() > width || r.left() < shown.left() ? r.left() : r.right() - width + 1;
        if (r.top() < shown.top() || r.bottom() > shown.bottom()) {
            scroll->verticalScrollBar()->setValue(top);
        }
        if (r.left() < shown.left() || r.right() > shown.right()) {
            scroll->horizontalScrollBar()->setValue(left);
        }
    });
    return scroll;
}

}  // namespace

void createTab(const ControlSite& site, const ControlState& c, ControlWidgets& cw,
               std::map<int, QPointer<QWidget>>& pages) {
    ViewInput& view = site.view;
    const int panel = site.panel;
    const int control = site.control;
    auto* tabs = new QTabWidget(site.host);
    tabs->setDocumentMode(false);
    for (const TabPage& page : c.pages) {
        auto* pw = new PanelSurface(view, page.panel);
        const PanelState* pagePanel = site.model.panel(page.panel);
        pw->setObjectName(qs(pagePanel != nullptr ? pagePanel->constantName : std::string()));
        tabs->addTab(scrollingPage(pw, nominalPageSize(pagePanel)), qs(page.label));
        pages[page.panel] = pw;
    }
    ControlWidgets* raw = &cw;
    QObject::connect(tabs, &QTabWidget::currentChanged, site.context,
                     [&view, panel, control, raw](int i) {
                         if (!raw->syncing) {
                             view.commitTab(panel, control, i);
                         }
                     });
    cw.tabs = tabs;
    cw.body = tabs;
}

void showTab(const ControlState& c, ControlWidgets& cw) {
    cw.syncing = true;
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
        const int index = static_cast<int>(i);
        if (index >= cw.tabs->count()) {
            break;
        }
        cw.tabs->setTabText(index, qs(c.pages[i].label));
        // A page is named by its tab, like the panel window by its title.
        const QString name = qs(c.pages[i].label);
        auto* scroll = qobject_cast<QScrollArea*>(cw.tabs->widget(index));
        cw.tabs->widget(index)->setAccessibleName(name);
        if (scroll != nullptr && scroll->widget() != nullptr) {
            scroll->widget()->setAccessibleName(name);
        }
        cw.tabs->setTabVisible(index, c.pages[i].visible);
    }
    if (c.activePage >= 0 && c.activePage < cw.tabs->count()) {
        cw.tabs->setCurrentIndex(c.activePage);
    }
    cw.syncing = false;
}

// Where the window is smaller than the panel file's size, the tab control ends inside it, with
// the margin it has on its left, and its pages scroll; the rows above it stay where they are.
void fitTabToHost(const ControlState& c, ControlWidgets& cw) {
    QWidget* host = cw.host;
    if (!cw.tabs || host == nullptr) {
        return;
    }
    const Rect& r = c.rect;
    const int margin = std::max(r.left, 0);
    const int width = std::max(std::min(r.width, host->width() - r.left - margin), 0);
    const int height = std::max(std::min(r.height, host->height() - r.top - margin), 0);
    const QRect want(r.left, r.top, width, height);
    if (cw.tabs->geometry() != want) {
        cw.tabs->setGeometry(want);
    }
}

}  // namespace qv
