#include <QTabWidget>

#include "platform/qt/view/QtPanelView.h"
#include "platform/qt/view/ViewParts.h"

namespace qv {

void createTab(const ControlSite& site, const ControlState& c, ControlWidgets& cw,
               std::map<int, QPointer<QWidget>>& pages) {
    QtPanelView& view = site.view;
    const int panel = site.panel;
    const int control = site.control;
    auto* tabs = new QTabWidget(site.host);
    tabs->setDocumentMode(false);
    for (const TabPage& page : c.pages) {
        auto* pw = new PanelSurface(view, page.panel);
        const PanelState* pagePanel = site.model.panel(page.panel);
        pw->setObjectName(qs(pagePanel != nullptr ? pagePanel->constantName : std::string()));
        tabs->addTab(pw, qs(page.label));
        pages[page.panel] = pw;
    }
    ControlWidgets* raw = &cw;
    QObject::connect(tabs, &QTabWidget::currentChanged, &view, [&view, panel, control, raw](int i) {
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
        cw.tabs->widget(index)->setAccessibleName(qs(c.pages[i].label));
        cw.tabs->setTabVisible(index, c.pages[i].visible);
    }
    if (c.activePage >= 0 && c.activePage < cw.tabs->count()) {
        cw.tabs->setCurrentIndex(c.activePage);
    }
    cw.syncing = false;
}

}  // namespace qv
