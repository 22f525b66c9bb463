#include "platform/qt/view/QtPanelView.h"

#include <QAccessible>
#include <QApplication>
#include <QDial>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <deque>
#include <vector>

#include "platform/qt/view/Announcer.h"
#include "platform/qt/view/ViewParts.h"

// The view's core: which widgets belong to which control, the shared part of creating and
// showing a control, and the way back from the widgets into the model. Each kind of control
// has its own file, and so has the panel window.

namespace qv {

namespace {

// Announcements kept per window (see announceAppended).
constexpr std::size_t kAnnouncersKept = 8;

// Space between a control's label and its body.
constexpr int kLabelGap = 2;

// Turns right clicks on a control's widgets into the control's events and keeps Qt's own
// context menus away, since a right click on this panel means help.
class RightClickFilter : public QObject {
  public:
    RightClickFilter(QtPanelView& view, int panel, int control, QObject* parent)
        : QObject(parent), view_(view), panel_(panel), control_(control) {}

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseButtonRelease: {
                auto* me = static_cast<QMouseEvent*>(e);
                if (me->button() != Qt::RightButton) {
                    return false;
                }
                if (e->type() != QEvent::MouseButtonRelease) {
                    view_.rightClick(panel_, control_, e->type() == QEvent::MouseButtonDblClick);
                }
                return true;
            }
            case QEvent::ContextMenu:
                return true;
            default:
                return false;
        }
    }

  private:
    QtPanelView& view_;
    int panel_;
    int control_;
};

bool hasLabel(ControlKind kind) {
    return kind == ControlKind::Ring || kind == ControlKind::Numeric ||
           kind == ControlKind::String || kind == ControlKind::TextBox ||
           kind == ControlKind::Table;
}

// A control is named by its label; one without a label by what it shows.
QString accessibleName(const ControlState& c) {
    if (c.kind == ControlKind::TextMessage) {
        return qs(c.text);
    }
    if (c.kind == ControlKind::Tab && c.label.empty() && c.activePage >= 0 &&
        c.activePage < static_cast<int>(c.pages.size())) {
        return qs(c.pages[static_cast<std::size_t>(c.activePage)].label);
    }
    return qs(c.label);
}

// What every kind of control shares.
void showCommon(const ControlState& c, ControlWidgets& cw) {
    QWidget* body = cw.body;
    const QString label = qs(c.label);
    // The rect is the body; the label sits just above it.
    const Rect& r = c.rect;
    if (c.kind == ControlKind::TextMessage && (r.width <= 0 || r.height <= 0)) {
        body->move(r.left, r.top);
        body->adjustSize();
    } else {
        body->setGeometry(r.left, r.top, r.width, r.height);
    }
    body->setToolTip(qs(c.tooltip));
    body->setEnabled(!c.dimmed);
    body->setVisible(c.visible);
    body->setAccessibleName(accessibleName(c));
    if (cw.label) {
        cw.label->setText(label);
        // The label spans its body; a longer text is not cut off but runs on to the right. The
        // width depends on the text alone, never on how big the host happens to be just now (a
        // page that was never in front has not got its real size yet).
        const int h = cw.label->fontMetrics().height();
        const int width = std::max(r.width, cw.label->sizeHint().width());
        cw.label->setGeometry(r.left, r.top - h - kLabelGap, width, h);
        cw.label->setEnabled(!c.dimmed);
        cw.label->setVisible(c.visible && !c.label.empty());
    }
}

// Controls whose tops lie this close to the top of a row's first control belong to that row.
constexpr int kRowTolerance = 6;

struct FocusStop {
    Rect rect;
    std::vector<QWidget*> parts;  // the control's widgets that take the focus, in their order
    int rowTop = 0;               // the top of the first control of its row
};

// Top to bottom, and left to right within a row. The panel file places controls by hand, so
// tops that differ by a few pixels still read as one row. Controls in the same place (the
// serial and the TCP fields, of which only one is shown) keep the order they were given in.
void sortInReadingOrder(std::vector<FocusStop>& stops) {
    std::stable_sort(stops.begin(), stops.end(), [](const FocusStop& a, const FocusStop& b) {
        return a.rect.top < b.rect.top;
    });
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const bool sameRow = i > 0 && stops[i].rect.top - stops[i - 1].rowTop <= kRowTolerance;
        stops[i].rowTop = sameRow ? stops[i - 1].rowTop : stops[i].rect.top;
    }
    std::stable_sort(stops.begin(), stops.end(), [](const FocusStop& a, const FocusStop& b) {
        return a.rowTop != b.rowTop ? a.rowTop < b.rowTop : a.rect.left < b.rect.left;
    });
}

// A knob takes the focus on its dial, then on its field; every other control on its body.
std::vector<QWidget*> focusParts(const ControlWidgets& cw) {
    std::vector<QWidget*> candidates;
    if (cw.dial) {
        candidates = {cw.dial.data(), cw.spin.data()};
    } else {
        candidates = {cw.body.data()};
    }
    std::vector<QWidget*> parts;
    for (QWidget* w : candidates) {
        if (w != nullptr && w->focusPolicy() != Qt::NoFocus) {
            parts.push_back(w);
        }
    }
    return parts;
}

}  // namespace

QtPanelView::QtPanelView(PanelModel& model) : model_(model) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&Announcer::accessibleFor);
        return true;
    }();
    (void)factoryInstalled;
    reportScreenSize(model_);
    model_.addObserver(this);
    // Panels the model had before the view came show now.
    for (int handle : model_.panelHandles()) {
        panelChanged(handle);
    }
}

void QtPanelView::announceAppended(const ControlWidgets& cw, const std::string& before) {
    const std::string& now = cw.shownText;
    // Only what was added; a box that has the focus is read by the screen reader itself.
    if (cw.textBox == nullptr || cw.textBox->hasFocus() || now.size() <= before.size() ||
        now.compare(0, before.size(), before) != 0) {
        return;
    }
    const QString added = qs(now.substr(before.size())).simplified();
    QWidget* window = cw.textBox->window();
    if (added.isEmpty() || window == nullptr) {
        return;
    }
    std::deque<QPointer<Announcer>>& spoken = announcers_[window];
    spoken.push_back(new Announcer(window, added));
    // A reader asks for the text a moment after it was shown; older ones may go.
    while (spoken.size() > kAnnouncersKept) {
        if (spoken.front() != nullptr) {
            spoken.front()->hide();
            spoken.front()->deleteLater();
        }
        spoken.pop_front();
    }
}

QtPanelView::~QtPanelView() {
    model_.removeObserver(this);
    controls_.clear();
    pages_.clear();
    for (auto& [handle, w] : windows_) {
        delete w.data();
    }
    windows_.clear();
}

QWidget* QtPanelView::window(int panel) const {
    auto it = windows_.find(panel);
    return it == windows_.end() ? nullptr : it->second.data();
}

QWidget* QtPanelView::widget(int panel, int control) const {
    auto it = controls_.find({panel, control});
    return it == controls_.end() ? nullptr : it->second->body.data();
}

QWidget* QtPanelView::labelWidget(int panel, int control) const {
    auto it = controls_.find({panel, control});
    return it == controls_.end() ? nullptr : it->second->label.data();
}

QWidget* QtPanelView::hostOf(int panel) const {
    if (auto w = windows_.find(panel); w != windows_.end()) {
        return w->second.data();
    }
    if (auto p = pages_.find(panel); p != pages_.end()) {
        return p->second.data();
    }
    return nullptr;
}

QtPanelView::Key QtPanelView::tabHolding(int page) const {
    for (const auto& [key, cw] : controls_) {
        if (cw->kind != ControlKind::Tab) {
            continue;
        }
        const ControlState* c = model_.control(key.first, key.second);
        if (c == nullptr) {
            continue;
        }
        for (const TabPage& p : c->pages) {
            if (p.panel == page) {
                return key;
            }
        }
    }
    return {0, 0};
}

// ---- model -> widgets -------------------------------------------------------------------

void QtPanelView::panelChanged(int panel) {
    const PanelState* p = model_.panel(panel);
    if (p == nullptr) {
        removePanelWidgets(panel);
        return;
    }
    if (p->parentHandle != 0) {
        // A page's texts show on its tab.
        Key tab = tabHolding(panel);
        if (tab.first != 0) {
            syncControl(tab.first, tab.second);
        }
        return;
    }
    if (windows_.count(panel) == 0) {
        if (!p->displayed) {
            return;
        }
        buildWindow(panel);
    }
    syncWindow(panel);
}

void QtPanelView::panelDiscarded(int panel) {
    removePanelWidgets(panel);
}

void QtPanelView::controlCreated(int panel, int control) {
    if (controls_.count({panel, control}) != 0) {
        return;
    }
    if (QWidget* host = hostOf(panel)) {
        createControl(panel, control, host);
        syncControl(panel, control);
        orderFocus(host->window());
    }
}

void QtPanelView::controlChanged(int panel, int control) {
    syncControl(panel, control);
}

void QtPanelView::buildControls(int panel, QWidget* host) {
    const PanelState* p = model_.panel(panel);
    if (p == nullptr) {
        return;
    }
    for (const auto& [id, c] : p->controls) {
        createControl(panel, id, host);
    }
    for (const auto& [id, c] : p->controls) {
        syncControl(panel, id);
    }
}

void QtPanelView::watchInput(QWidget* w, int panel, int control) {
    auto* filter = new RightClickFilter(*this, panel, control, w);
    w->installEventFilter(filter);
    w->setContextMenuPolicy(Qt::PreventContextMenu);
    for (QWidget* child : w->findChildren<QWidget*>()) {
        child->installEventFilter(filter);
        child->setContextMenuPolicy(Qt::PreventContextMenu);
    }
}

void QtPanelView::createControl(int panel, int control, QWidget* host) {
    const ControlState* c = model_.control(panel, control);
    if (c == nullptr) {
        return;
    }
    auto cw = std::make_unique<ControlWidgets>();
    cw->kind = c->kind;
    cw->host = host;
    const ControlSite site{*this, this, model_, panel, control, host};

    switch (c->kind) {
        case ControlKind::CommandButton:
            createCommandButton(site, *c, *cw);
            break;
        case ControlKind::ToggleButton:
            createToggleButton(site, *c, *cw);
            break;
        case ControlKind::Ring:
            createRing(site, *c, *cw);
            break;
        case ControlKind::Numeric:
            createNumeric(site, *c, *cw);
            break;
        case ControlKind::String:
            createString(site, *c, *cw);
            break;
        case ControlKind::TextBox:
            createTextBox(site, *c, *cw);
            break;
        case ControlKind::TextMessage:
            createTextMessage(site, *c, *cw);
            break;
        case ControlKind::Tab:
            createTab(site, *c, *cw, pages_);
            break;
        case ControlKind::Table:
            createTable(site, *c, *cw);
            break;
    }

    const QString name = qs(c->constantName);
    cw->body->setObjectName(name);
    // A tab control's help is asked on its tab bar; its pages belong to their own panels.
    watchInput(c->kind == ControlKind::Tab ? cw->tabs->tabBar() : cw->body.data(), panel, control);
    if (hasLabel(c->kind)) {
        cw->label = new QLabel(host);
        cw->label->setObjectName(name + QStringLiteral("_LABEL"));
        cw->label->setTextFormat(Qt::PlainText);
        cw->label->setBuddy(cw->spin ? static_cast<QWidget*>(cw->spin.data()) : cw->body.data());
        watchInput(cw->label, panel, control);
    }
    controls_[{panel, control}] = std::move(cw);

    // The pages' controls come after the tab control is known, so that their pages are hosts.
    if (c->kind == ControlKind::Tab) {
        for (const TabPage& page : c->pages) {
            buildControls(page.panel, pages_[page.panel]);
        }
    }
}

void QtPanelView::orderFocus(QWidget* window) {
    // The widgets are made in the order of the controls' ids, which is not the order they are
    // read in. Each page's chain is set first; the window's own chain then moves the tab
    // control together with the chain of its pages.
    std::map<QWidget*, std::vector<FocusStop>> hosts;
    for (const auto& [key, cw] : controls_) {
        const ControlState* c = model_.control(key.first, key.second);
        if (c == nullptr || !cw->body || !cw->host || cw->host->window() != window) {
            continue;
        }
        std::vector<QWidget*> parts = focusParts(*cw);
        if (!parts.empty()) {
            hosts[cw->host].push_back({c->rect, std::move(parts)});
        }
    }
    for (auto& [host, stops] : hosts) {
        sortInReadingOrder(stops);
    }
    auto chain = [](const std::vector<FocusStop>& stops) {
        QWidget* previous = nullptr;
        for (const FocusStop& stop : stops) {
            for (QWidget* w : stop.parts) {
                if (previous != nullptr) {
                    QWidget::setTabOrder(previous, w);
                }
                previous = w;
            }
        }
    };
    for (const auto& [host, stops] : hosts) {
        if (host != window) {
            chain(stops);
        }
    }
    if (auto it = hosts.find(window); it != hosts.end()) {
        chain(it->second);
    }
}

void QtPanelView::syncControl(int panel, int control) {
    auto it = controls_.find({panel, control});
    if (it == controls_.end()) {
        return;
    }
    const ControlState* c = model_.control(panel, control);
    if (c == nullptr) {
        return;
    }
    if (c->kind == ControlKind::String && c->combo != it->second->comboString) {
        // The string control became a combo box, or stopped being one.
        QWidget* host = it->second->host;
        delete it->second->body.data();
        delete it->second->label.data();
        controls_.erase(it);
        if (host != nullptr) {
            createControl(panel, control, host);
            syncControl(panel, control);
            orderFocus(host->window());
        }
        return;
    }
    ControlWidgets& cw = *it->second;
    if (!cw.body) {
        return;
    }

    switch (c->kind) {
        case ControlKind::CommandButton:
            showCommandButton(*c, cw);
            break;
        case ControlKind::ToggleButton:
            showToggleButton(*c, cw);
            break;
        case ControlKind::Ring:
            showRing(*c, cw);
            break;
        case ControlKind::Numeric:
            showNumeric(*c, cw);
            break;
        case ControlKind::String:
            showString(*c, cw);
            break;
        case ControlKind::TextBox: {
            const std::string before = cw.shownText;
            showTextBox(*c, cw);
            announceAppended(cw, before);
            break;
        }
        case ControlKind::TextMessage:
            showTextMessage(*c, cw);
            break;
        case ControlKind::Tab:
            showTab(*c, cw);
            break;
        case ControlKind::Table:
            showTable(*c, cw);
            break;
    }
    // A control dimmed while it has the focus gives it up to the next one; a keyboard user who
    // started an operation from it finds the focus there again when the operation has ended.
    // An operation dims one control after another, and the focus moves on from each to the
    // next: only the first, the control that was pressed, is remembered while it stays dimmed.
    QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus != nullptr && (focus == cw.body || cw.body->isAncestorOf(focus));
    showCommon(*c, cw);
    if (c->kind == ControlKind::Tab) {
        fitTabToHost(*c, cw);
    }
    const bool rememberedStillDimmed = focusBeforeDimming_ && !focusBeforeDimming_->isEnabled();
    if (c->dimmed && hadFocus && !rememberedStillDimmed) {
        focusBeforeDimming_ = focus;
    } else if (!c->dimmed && focusBeforeDimming_ &&
               (focusBeforeDimming_ == cw.body || cw.body->isAncestorOf(focusBeforeDimming_))) {
        focusBeforeDimming_->setFocus(Qt::OtherFocusReason);
        focusBeforeDimming_ = nullptr;
    }
}

void QtPanelView::removePanelWidgets(int panel) {
    auto it = windows_.find(panel);
    if (it == windows_.end()) {
        return;
    }
    QPointer<PanelWindow> w = it->second;
    windows_.erase(it);
    // The widgets outlive this call (deleteLater), and a tab widget being torn down still
    // signals a page change; its handlers must not reach the entries erased here.
    if (w) {
        for (QObject* child : w->findChildren<QObject*>()) {
            QObject::disconnect(child, nullptr, this, nullptr);
        }
        QObject::disconnect(w.data(), nullptr, this, nullptr);
    }
    // Controls that live in this window, on the panel itself or on its pages.
    for (auto c = controls_.begin(); c != controls_.end();) {
        QWidget* body = c->second->body;
        if (body == nullptr || body->window() == w.data()) {
            c = controls_.erase(c);
        } else {
            ++c;
        }
    }
    for (auto p = pages_.begin(); p != pages_.end();) {
        if (!p->second || p->second->window() == w.data()) {
            p = pages_.erase(p);
        } else {
            ++p;
        }
    }
    if (w) {
        w->hide();
        // The window may be the one whose event is being handled right now.
        w->deleteLater();
    }
}

void QtPanelView::windowResized(int panel) {
    QWidget* w = window(panel);
    for (const auto& [key, cw] : controls_) {
        if (cw->kind != ControlKind::Tab || !cw->host || cw->host != w) {
            continue;
        }
        if (const ControlState* c = model_.control(key.first, key.second)) {
            fitTabToHost(*c, *cw);
        }
    }
}

// ---- widgets -> model -------------------------------------------------------------------

void QtPanelView::rightClick(int panel, int control, bool doubleClick) {
    model_.dispatchControlEvent(panel, control,
                                doubleClick ? EVENT_RIGHT_DOUBLE_CLICK : EVENT_RIGHT_CLICK);
}

void QtPanelView::commitValue(int panel, int control, std::int64_t value) {
    model_.operatorSetValue(panel, control, value);
    // Show the model again: a refused input springs back.
    syncControl(panel, control);
}

void QtPanelView::commitText(int panel, int control, const std::string& text) {
    const ControlState* c = model_.control(panel, control);
    if (c == nullptr || c->text == text) {
        return;
    }
    model_.operatorSetText(panel, control, text);
    syncControl(panel, control);
}

void QtPanelView::commitTab(int panel, int control, int index) {
    model_.operatorSelectTab(panel, control, index);
    syncControl(panel, control);
}

void QtPanelView::commitButton(int panel, int control) {
    model_.dispatchControlEvent(panel, control, EVENT_COMMIT);
}

void QtPanelView::commitCell(int panel, int control, int row, int column) {
    model_.dispatchControlEvent(panel, control, EVENT_COMMIT, row, column);
}

void QtPanelView::selectCell(int panel, int control, int row, int column) {
    model_.operatorSelectCell(panel, control, row, column);
}

}  // namespace qv
