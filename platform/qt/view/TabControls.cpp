#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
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
        // The control comes with its label where both fit the view, else with a line above it.
        const QRect viewRect(QPoint(0, 0), scroll->viewport()->size());
        QRect r = control->geometry().adjusted(-4, -(control->fontMetrics().height() + 6), 4, 4);
        for (QLabel* label : content->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            QWidget* buddy = label->buddy();
            const QRect both = control->geometry().united(label->geometry());
            if (buddy != nullptr && (buddy == control || control->isAncestorOf(buddy)) &&
                label->isVisible() && both.height() <= viewRect.height() &&
                both.width() <= viewRect.width()) {
                // A little room around them where the view has it.
                const int dx = std::min(4, (viewRect.width() - both.width()) / 2);
                const int dy = std::min(4, (viewRect.height() - both.height()) / 2);
                r = both.adjusted(-dx, -dy, dx, dy);
            }
        }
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

// The page of the panel file shown at a tab's index; -1 for none.
int pageOfTab(const ControlWidgets& cw, int tab) {
    QWidget* shown = cw.tabs ? cw.tabs->widget(tab) : nullptr;
    for (std::size_t i = 0; shown != nullptr && i < cw.tabPages.size(); ++i) {
        if (cw.tabPages[i] == shown) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Puts the pages to be shown into the tab widget in the panel file's order and takes the
// hidden ones out.
void showVisiblePages(const ControlState& c, ControlWidgets& cw) {
    int tab = 0;
    for (std::size_t i = 0; i < c.pages.size() && i < cw.tabPages.size(); ++i) {
        QWidget* page = cw.tabPages[i];
        if (page == nullptr) {
            continue;
        }
        const int at = cw.tabs->indexOf(page);
        if (!c.pages[i].visible) {
            if (at >= 0) {
                cw.tabs->removeTab(at);
            }
            continue;
        }
        if (at < 0) {
            cw.tabs->insertTab(tab, page, qs(c.pages[i].label));
        }
        ++tab;
    }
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
        QWidget* scroll = scrollingPage(pw, nominalPageSize(pagePanel));
        tabs->addTab(scroll, qs(page.label));
        cw.tabPages.emplace_back(scroll);
        pages[page.panel] = pw;
    }
    ControlWidgets* raw = &cw;
    QObject::connect(tabs, &QTabWidget::currentChanged, site.context,
                     [&view, panel, control, raw](int i) {
                         if (raw->syncing) {
                             return;
                         }
                         if (const int page = pageOfTab(*raw, i); page >= 0) {
                             view.commitTab(panel, control, page);
                         }
                     });
    cw.tabs = tabs;
    cw.body = tabs;
}

void showTab(const ControlState& c, ControlWidgets& cw) {
    cw.syncing = true;
    showVisiblePages(c, cw);
    for (std::size_t i = 0; i < c.pages.size() && i < cw.tabPages.size(); ++i) {
        QWidget* page = cw.tabPages[i];
        const int tab = page != nullptr ? cw.tabs->indexOf(page) : -1;
        // A page is named by its tab, like the panel window by its title.
        const QString name = qs(c.pages[i].label);
        if (page != nullptr) {
            page->setAccessibleName(name);
            auto* scroll = qobject_cast<QScrollArea*>(page);
            if (scroll != nullptr && scroll->widget() != nullptr) {
                scroll->widget()->setAccessibleName(name);
            }
        }
        if (tab >= 0) {
            cw.tabs->setTabText(tab, name);
        }
    }
    if (c.activePage >= 0 && c.activePage < static_cast<int>(cw.tabPages.size())) {
        const int tab = cw.tabs->indexOf(cw.tabPages[static_cast<std::size_t>(c.activePage)]);
        if (tab >= 0) {
            cw.tabs->setCurrentIndex(tab);
        }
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
    const int height = std::max(std::min(r.height, host->height() - r.top - margin), 0);
    // Pages cut in height scroll down; the room of their scroll bar comes on top of the width,
    // where the window has it.
    const int scrollBar =
        height < r.height ? cw.tabs->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const int width = std::max(std::min(r.width + scrollBar, host->width() - r.left - margin), 0);
    const QRect want(r.left, r.top, width, height);
    if (cw.tabs->geometry() != want) {
        cw.tabs->setGeometry(want);
    }
}

}  // namespace qv
