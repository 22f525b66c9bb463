/*
 * Holds every loaded panel by handle and its controls by id, applies program and operator changes
 * to them, and tells the attached observers what changed. Panels arrive through addLoaded, which
 * gives out handles and turns tab page positions into handles. Most setters go through
 * Impl::changeControl, which finds the control, applies the change and notifies only when
 * something changed. The operator* methods change state the way an operator's input would, then
 * call the callback bound to the control's CALLBACK name. A lookup that finds no control is
 * reported through the misuse handler, or to stderr without one.
 */
#include "platform/PanelModel.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "PanelFile.h"
#include "ini/TextLimits.h"

namespace qv {

// Panels are keyed by handle; each panel keys its controls by id, and callbacks are bound by the
// names the panel file gives.
struct PanelModel::Impl {
    std::map<int, PanelState> panels;
    // Handles count up from 1 and are never reused while the model lives, so a stale handle finds
    // nothing rather than another panel.
    int nextHandle = 1;
    std::map<std::string, ControlCallback> controlCallbacks;
    std::map<std::string, PanelCallback> panelCallbacks;
    std::vector<PanelObserver*> observers;
    // Used by PANEL_AUTO_CENTER and as the single screen area while none are set, until
    // setScreenSize replaces them.
    int screenWidth = 1280;
    int screenHeight = 1024;
    std::vector<WindowGeometry> screenAreas;
    bool windowPositionsSettable = true;

    PanelState* findPanel(int panel) {
        auto it = panels.find(panel);
        return it == panels.end() ? nullptr : &it->second;
    }
    [[nodiscard]] const PanelState* findPanel(int panel) const {
        auto it = panels.find(panel);
        return it == panels.end() ? nullptr : &it->second;
    }
    ControlState* findControl(int panel, int control) {
        PanelState* p = findPanel(panel);
        if (p == nullptr) {
            return nullptr;
        }
        auto it = p->controls.find(control);
        return it == p->controls.end() ? nullptr : &it->second;
    }
    [[nodiscard]] const ControlState* findControl(int panel, int control) const {
        const PanelState* p = findPanel(panel);
        if (p == nullptr) {
            return nullptr;
        }
        auto it = p->controls.find(control);
        return it == p->controls.end() ? nullptr : &it->second;
    }
    // Empty by default; reportMissing then writes to stderr.
    std::function<void(const std::string&)> misuseHandler;

    // A (panel, control) pair that names nothing is a fault of the caller: with ids repeating
    // across panels it usually means a control was looked for on the wrong page. Say so.
    void reportMissing(int panel, int control, const char* operation) const {
        const std::string what =
            std::string("panel model: ") + operation + " on control " + std::to_string(control) +
            " of panel " + std::to_string(panel) +
            (findPanel(panel) == nullptr ? ": no such panel" : ": no such control on that panel");
        if (misuseHandler) {
            misuseHandler(what);
        } else {
            std::fprintf(stderr, "%s\n", what.c_str());
        }
    }
    // The getters use this so that a wrong pair is reported before they return their empty answer.
    const ControlState* lookUp(int panel, int control, const char* operation) const {
        const ControlState* c = findControl(panel, control);
        if (c == nullptr) {
            reportMissing(panel, control, operation);
        }
        return c;
    }
    // Tells a missing panel from a missing control on an existing panel.
    [[nodiscard]] int missing(int panel) const {
        return findPanel(panel) == nullptr ? PANEL_ERR_NO_PANEL : PANEL_ERR_NO_CONTROL;
    }

    // Observers may detach while being told, so each notification walks a copy.
    template <typename F>
    void notify(F&& f) {
        // An observer attached during a round is not told in it, as the copy predates it; one
        // detached earlier in the round is skipped by the find.
        auto copy = observers;
        for (PanelObserver* o : copy) {
            if (std::find(observers.begin(), observers.end(), o) != observers.end()) {
                f(o);
            }
        }
    }
    void controlChanged(int panel, int control) {
        notify([&](PanelObserver* o) { o->controlChanged(panel, control); });
    }
    // Applies `change` to an existing control. PANEL_OK means the control changed and the
    // observers are told; kUnchanged means there was nothing to do (PANEL_OK to the caller);
    // an error changed nothing and is passed on.
    static constexpr int kUnchanged = 1;
    // A change that answers with an error leaves every observer untold, so a failed setter
    // produces no notification.
    template <typename F>
    int changeControl(int panel, int control, F&& change) {
        ControlState* c = findControl(panel, control);
        if (c == nullptr) {
            reportMissing(panel, control, "change");
            return missing(panel);
        }
        const int result = change(*c);
        if (result == kUnchanged) {
            return PANEL_OK;
        }
        if (result == PANEL_OK) {
            controlChanged(panel, control);
        }
        return result;
    }
    void panelChanged(int panel) {
        notify([&](PanelObserver* o) { o->panelChanged(panel); });
    }

    // A dimmed or hidden control takes no operator input; the operator* methods and
    // dispatchControlEvent then return 0 without calling back.
    [[nodiscard]] bool acceptsInput(int panel, int control) const {
        const ControlState* c = findControl(panel, control);
        return c != nullptr && !c->dimmed && c->visible;
    }

    // Wraps the value to the control's width as the integer conversion does: for U16, 70000
    // becomes 4464 and -1 becomes 65535; for I32, 4294967301 becomes 5. Text values pass through.
    static std::int64_t cutToWidth(const ControlState& c, std::int64_t value) {
        switch (c.valueType) {
            case ValueType::U16:
                return static_cast<std::uint16_t>(value);
            case ValueType::I32:
                return static_cast<std::int32_t>(value);
            case ValueType::Text:
                break;
        }
        return value;
    }

    // Returns 0 when the control or its bound callback is missing. The control is looked up afresh
    // on each call, so after a callback discards the panel, the next call returns 0.
    int callControl(int panel, int control, int event, int d1, int d2) {
        const ControlState* c = findControl(panel, control);
        if (c == nullptr) {
            return 0;
        }
        auto it = controlCallbacks.find(c->callbackName);
        if (it == controlCallbacks.end()) {
            return 0;
        }
        // The callback may rebind or discard; keep our own copy while it runs.
        ControlCallback callback = it->second;
        return callback(panel, control, event, d1, d2);
    }
};

PanelModel::PanelModel() : impl_(std::make_unique<Impl>()) {}

void PanelModel::setMisuseHandler(std::function<void(const std::string& what)> handler) {
    impl_->misuseHandler = std::move(handler);
}
PanelModel::~PanelModel() = default;

int PanelModel::loadPanel(int parent, const std::string& path, int resource) {
    std::vector<PanelState> loaded;
    if (!readPanelFile(path, resource, loaded)) {
        return PANEL_ERR_FILE;
    }
    return addLoaded(parent, loaded);
}

int PanelModel::loadPanelText(int parent, const std::string& text, int resource) {
    std::vector<PanelState> loaded;
    if (!readPanelText(text, resource, loaded)) {
        return PANEL_ERR_FILE;
    }
    return addLoaded(parent, loaded);
}

int PanelModel::addLoaded(int parent, std::vector<PanelState>& loaded) {
    if (loaded.empty()) {
        return PANEL_ERR_FILE;
    }
    for (PanelState& p : loaded) {
        // Handles follow the order of `loaded`: with nextHandle at 4, a panel with two pages gets
        // 4, and its pages 5 and 6.
        p.handle = impl_->nextHandle++;
    }
    // Only the top panel takes `parent`; the pages hang under the top panel, which is the link
    // discardPanel and localizePanel follow.
    loaded.front().parentHandle = parent;
    for (std::size_t i = 1; i < loaded.size(); ++i) {
        loaded[i].parentHandle = loaded.front().handle;
    }
    // The file gives each tab page as the position of its panel in `loaded`.
    for (PanelState& p : loaded) {
        for (auto& [id, c] : p.controls) {
            for (TabPage& page : c.pages) {
                // The positions index `loaded`; in the example above position 1 becomes handle 5.
                // This must happen before the states are moved out below.
                page.panel = loaded[static_cast<std::size_t>(page.panel)].handle;
            }
        }
    }
    // Read before the loop below moves the states out of `loaded`.
    const int handle = loaded.front().handle;
    for (PanelState& p : loaded) {
        impl_->panels.emplace(p.handle, std::move(p));
    }
    return handle;
}

int PanelModel::discardPanel(int panel) {
    PanelState* p = impl_->findPanel(panel);
    if (p == nullptr) {
        return PANEL_ERR_NO_PANEL;
    }
    // Collects the panel and the panels whose parent it is, one level down; for a loaded panel
    // these are its tab pages.
    std::vector<int> doomed{panel};
    for (const auto& [h, state] : impl_->panels) {
        if (state.parentHandle == panel) {
            doomed.push_back(h);
        }
    }
    // The view drops its widgets before the state goes.
    impl_->notify([&](PanelObserver* o) { o->panelDiscarded(panel); });
    // Observers hear of `panel` alone, not of each page that goes with it.
    for (int h : doomed) {
        impl_->panels.erase(h);
    }
    return PANEL_OK;
}

// Translates the panel and its direct child panels as one set, so a tab label can take its page's
// translated title. If the file cannot be read, nothing changes and no observer is told. Otherwise
// each panel and every control on it is announced, whether its text changed or not.
int PanelModel::localizePanel(int panel, const std::string& languageFile) {
    PanelState* top = impl_->findPanel(panel);
    if (top == nullptr) {
        return PANEL_ERR_NO_PANEL;
    }
    std::vector<PanelState*> targets{top};
    for (auto& [h, state] : impl_->panels) {
        if (state.parentHandle == panel) {
            targets.push_back(&state);
        }
    }
    if (!applyLanguageFile(languageFile, targets)) {
        return PANEL_ERR_FILE;
    }
    for (PanelState* p : targets) {
        impl_->panelChanged(p->handle);
        for (const auto& [id, c] : p->controls) {
            impl_->controlChanged(p->handle, id);
        }
    }
    return PANEL_OK;
}

// Bypasses changeControl, so a missing control is not reported. Every accepted value is announced,
// even one equal to the old value. The value is cut to the control's width before any check.
int PanelModel::setValue(int panel, int control, std::int64_t value) {
    ControlState* c = impl_->findControl(panel, control);
    if (c == nullptr) {
        return impl_->missing(panel);
    }
    switch (c->kind) {
        case ControlKind::ToggleButton:
            c->value = Impl::cutToWidth(*c, value);
            break;
        case ControlKind::Ring: {
            const std::int64_t v = Impl::cutToWidth(*c, value);
            const bool listed = std::any_of(c->items.begin(), c->items.end(),
                                            [&](const RingItem& item) { return item.value == v; });
            if (!listed) {
                return PANEL_ERR_NOT_IN_LIST;
            }
            c->value = v;
            break;
        }
        case ControlKind::Numeric:
            // The clamp follows the cut: a U16 numeric with MIN 0 and MAX 100 given 70000 holds
            // 4464 after the cut and 100 after the clamp.
            c->value =
                std::clamp<std::int64_t>(Impl::cutToWidth(*c, value), c->minimum, c->maximum);
            break;
        case ControlKind::Tab:
            // A tab's value is its active page; setActiveTabPage checks the index and announces
            // only a real change.
            return setActiveTabPage(panel, control, static_cast<int>(value));
        default:
            return PANEL_ERR_WRONG_KIND;
    }
    impl_->controlChanged(panel, control);
    return PANEL_OK;
}

int PanelModel::setText(int panel, int control, const std::string& text) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        switch (c.kind) {
            case ControlKind::TextBox:
                // A text box collects text: a box holding "ab" given "c" holds "abc". resetTextBox
                // replaces the text instead.
                c.text += text;
                break;
            case ControlKind::String:
                // The limit is the bytes the program's buffer holds; a character that does not
                // fit whole is left out rather than cut in two.
                c.text = c.maxLength > 0 ? Utf8Prefix(text, static_cast<std::size_t>(c.maxLength))
                                         : text;
                break;
            case ControlKind::TextMessage:
                c.text = text;
                break;
            default:
                return PANEL_ERR_WRONG_KIND;
        }
        return PANEL_OK;
    });
}

// Returns 0 for a missing control after reporting it; for a tab, the active page index.
std::int64_t PanelModel::value(int panel, int control) const {
    const ControlState* c = impl_->lookUp(panel, control, "value");
    if (c == nullptr) {
        return 0;
    }
    if (c->kind == ControlKind::Tab) {
        return c->activePage;
    }
    return c->value;
}

std::string PanelModel::text(int panel, int control) const {
    const ControlState* c = impl_->lookUp(panel, control, "text");
    return c == nullptr ? std::string() : c->text;
}

int PanelModel::resetTextBox(int panel, int control, const std::string& text) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        if (c.kind != ControlKind::TextBox) {
            return PANEL_ERR_WRONG_KIND;
        }
        c.text = text;
        return PANEL_OK;
    });
}

// Setting the state a control already has returns PANEL_OK but tells no observer; setVisible does
// the same.
int PanelModel::setDimmed(int panel, int control, bool dimmed) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        if (c.dimmed == dimmed) {
            return Impl::kUnchanged;
        }
        c.dimmed = dimmed;
        return PANEL_OK;
    });
}

bool PanelModel::dimmed(int panel, int control) const {
    const ControlState* c = impl_->lookUp(panel, control, "dimmed");
    return c != nullptr && c->dimmed;
}

int PanelModel::setVisible(int panel, int control, bool visible) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        if (c.visible == visible) {
            return Impl::kUnchanged;
        }
        c.visible = visible;
        return PANEL_OK;
    });
}

bool PanelModel::visible(int panel, int control) const {
    const ControlState* c = impl_->lookUp(panel, control, "visible");
    return c != nullptr && c->visible;
}

// Label and tooltip changes are announced even when the text is the same.
int PanelModel::setLabel(int panel, int control, const std::string& label) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        c.label = label;
        return PANEL_OK;
    });
}

std::string PanelModel::label(int panel, int control) const {
    const ControlState* c = impl_->lookUp(panel, control, "label");
    return c == nullptr ? std::string() : c->label;
}

int PanelModel::setTooltip(int panel, int control, const std::string& tooltip) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        c.tooltip = tooltip;
        return PANEL_OK;
    });
}

namespace {

// Rows are bounded by the cell grid and columns by the column labels, two sizes that readControl
// made agree.
bool cellInTable(const ControlState& c, int row, int column) {
    return row >= 0 && column >= 0 && row < static_cast<int>(c.cells.size()) &&
           column < static_cast<int>(c.columnLabels.size());
}

}  // namespace

int PanelModel::setTableCell(int panel, int control, int row, int column, const TableCell& cell) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        if (c.kind != ControlKind::Table) {
            return PANEL_ERR_WRONG_KIND;
        }
        if (!cellInTable(c, row, column)) {
            return PANEL_ERR_BAD_INDEX;
        }
        c.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = cell;
        return PANEL_OK;
    });
}

int PanelModel::setTableColumnNote(int panel, int control, int column, const std::string& note,
                                   const std::string& tooltip) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        if (c.kind != ControlKind::Table) {
            return PANEL_ERR_WRONG_KIND;
        }
        // columnNotes has one entry per column label, so this is the column bound.
        if (column < 0 || column >= static_cast<int>(c.columnNotes.size())) {
            return PANEL_ERR_BAD_INDEX;
        }
        c.columnNotes[static_cast<std::size_t>(column)] = note;
        c.columnTooltips[static_cast<std::size_t>(column)] = tooltip;
        return PANEL_OK;
    });
}

int PanelModel::setTableRowLabel(int panel, int control, int row, const std::string& label) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        if (c.kind != ControlKind::Table) {
            return PANEL_ERR_WRONG_KIND;
        }
        if (row < 0 || row >= static_cast<int>(c.rowLabels.size())) {
            return PANEL_ERR_BAD_INDEX;
        }
        // Rewriting a row label with the same text gives no notification.
        if (c.rowLabels[static_cast<std::size_t>(row)] == label) {
            return Impl::kUnchanged;
        }
        c.rowLabels[static_cast<std::size_t>(row)] = label;
        return PANEL_OK;
    });
}

int PanelModel::setTextAppearance(int panel, int control, const std::string& font,
                                  std::uint32_t backgroundColor, std::uint32_t textColor,
                                  int pointSize) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        c.font = font;
        // Only the low 24 bits are kept: 0xFF123456 is stored as 0x123456.
        c.backgroundColor = backgroundColor & 0xFFFFFF;
        c.textColor = textColor & 0xFFFFFF;
        c.pointSize = pointSize;
        return PANEL_OK;
    });
}

// Looks up without reporting. A missing panel or control, or a control that is no tab, gives an
// error code in place of an index; tabPagePanel and setTabPageVisible answer the same way.
int PanelModel::activeTabPage(int panel, int tab) const {
    const ControlState* c = impl_->findControl(panel, tab);
    if (c == nullptr) {
        return impl_->missing(panel);
    }
    if (c->kind != ControlKind::Tab) {
        return PANEL_ERR_WRONG_KIND;
    }
    return c->activePage;
}

int PanelModel::setActiveTabPage(int panel, int tab, int index) {
    ControlState* c = impl_->findControl(panel, tab);
    if (c == nullptr) {
        return impl_->missing(panel);
    }
    if (c->kind != ControlKind::Tab) {
        return PANEL_ERR_WRONG_KIND;
    }
    if (index < 0 || index >= static_cast<int>(c->pages.size())) {
        return PANEL_ERR_BAD_INDEX;
    }
    if (c->activePage != index) {
        c->activePage = index;
        impl_->controlChanged(panel, tab);
    }
    return PANEL_OK;
}

int PanelModel::tabPagePanel(int panel, int tab, int index) const {
    const ControlState* c = impl_->findControl(panel, tab);
    if (c == nullptr) {
        return impl_->missing(panel);
    }
    if (c->kind != ControlKind::Tab) {
        return PANEL_ERR_WRONG_KIND;
    }
    if (index < 0 || index >= static_cast<int>(c->pages.size())) {
        return PANEL_ERR_BAD_INDEX;
    }
    // Once addLoaded has run, this is a panel handle.
    return c->pages[static_cast<std::size_t>(index)].panel;
}

int PanelModel::setTabPageVisible(int panel, int tab, int index, bool visible) {
    ControlState* c = impl_->findControl(panel, tab);
    if (c == nullptr) {
        return impl_->missing(panel);
    }
    if (c->kind != ControlKind::Tab) {
        return PANEL_ERR_WRONG_KIND;
    }
    if (index < 0 || index >= static_cast<int>(c->pages.size())) {
        return PANEL_ERR_BAD_INDEX;
    }
    // Announced even when the page's visibility is unchanged; the active page stays as it is.
    c->pages[static_cast<std::size_t>(index)].visible = visible;
    impl_->controlChanged(panel, tab);
    return PANEL_OK;
}

// Gives false for any bad panel, control, kind or index, so a false here does not tell a hidden
// page from a wrong call.
bool PanelModel::tabPageVisible(int panel, int tab, int index) const {
    const ControlState* c = impl_->findControl(panel, tab);
    if (c == nullptr || c->kind != ControlKind::Tab || index < 0 ||
        index >= static_cast<int>(c->pages.size())) {
        return false;
    }
    return c->pages[static_cast<std::size_t>(index)].visible;
}

int PanelModel::newTextMessage(int panel, int top, int left) {
    PanelState* p = impl_->findPanel(panel);
    if (p == nullptr) {
        return PANEL_ERR_NO_PANEL;
    }
    // Ids are map keys in ascending order, so the new id is one above the highest: with controls 3
    // and 7 it is 8; on an empty panel it is 2.
    const int id = p->controls.empty() ? 2 : p->controls.rbegin()->first + 1;
    // Left without a constant name, so applyLanguageFile passes it by.
    ControlState c;
    c.id = id;
    c.kind = ControlKind::TextMessage;
    c.valueType = ValueType::Text;
    c.rect.top = top;
    c.rect.left = left;
    p->controls.emplace(id, std::move(c));
    // Observers hear controlCreated for it, not controlChanged.
    impl_->notify([&](PanelObserver* o) { o->controlCreated(panel, id); });
    return id;
}

int PanelModel::makeCombo(int panel, int control) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        if (c.kind != ControlKind::String) {
            return PANEL_ERR_WRONG_KIND;
        }
        // Only a String control becomes a combo; it starts with no items and with comboVisible
        // following the control's own visibility.
        c.combo = true;
        c.comboVisible = c.visible;
        c.comboItems.clear();
        return PANEL_OK;
    });
}

int PanelModel::discardCombo(int panel, int control) {
    // Any kind is accepted, and the change is announced even for a control that was no combo.
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        c.combo = false;
        c.comboItems.clear();
        return PANEL_OK;
    });
}

int PanelModel::setComboFrameColor(int panel, int control, std::uint32_t color) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        if (!c.combo) {
            return PANEL_ERR_WRONG_KIND;
        }
        c.comboFrameColor = color & 0xFFFFFF;
        return PANEL_OK;
    });
}

int PanelModel::setComboVisible(int panel, int control, bool visible) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        if (!c.combo) {
            return PANEL_ERR_WRONG_KIND;
        }
        c.comboVisible = visible;
        return PANEL_OK;
    });
}

int PanelModel::comboItemCount(int panel, int control) const {
    const ControlState* c = impl_->findControl(panel, control);
    if (c == nullptr) {
        return impl_->missing(panel);
    }
    if (!c->combo) {
        return PANEL_ERR_WRONG_KIND;
    }
    return static_cast<int>(c->comboItems.size());
}

// Returns -1 for a missing control, a non-combo or text not listed; otherwise the first matching
// index.
int PanelModel::comboIndexOf(int panel, int control, const std::string& text) const {
    const ControlState* c = impl_->findControl(panel, control);
    if (c == nullptr || !c->combo) {
        return -1;
    }
    auto it = std::find(c->comboItems.begin(), c->comboItems.end(), text);
    return it == c->comboItems.end() ? -1 : static_cast<int>(it - c->comboItems.begin());
}

std::string PanelModel::comboItem(int panel, int control, int index) const {
    const ControlState* c = impl_->findControl(panel, control);
    if (c == nullptr || !c->combo || index < 0 || index >= static_cast<int>(c->comboItems.size())) {
        return {};
    }
    return c->comboItems[static_cast<std::size_t>(index)];
}

int PanelModel::insertComboItem(int panel, int control, int index, const std::string& text) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        if (!c.combo) {
            return PANEL_ERR_WRONG_KIND;
        }
        const int size = static_cast<int>(c.comboItems.size());
        // An index outside 0..size appends: with 3 items, index -1 or 9 inserts at 3.
        if (index < 0 || index > size) {
            index = size;  // past the end appends
        }
        c.comboItems.insert(c.comboItems.begin() + index, text);
        return PANEL_OK;
    });
}

int PanelModel::deleteComboItems(int panel, int control, int index, int count) {
    return impl_->changeControl(panel, control, [&](ControlState& c) -> int {
        if (!c.combo) {
            return PANEL_ERR_WRONG_KIND;
        }
        const int size = static_cast<int>(c.comboItems.size());
        if (index < 0 || index >= size) {
            return PANEL_ERR_BAD_INDEX;
        }
        // A negative count deletes to the end, and a count past the end is cut: with 5 items,
        // index 3 and count 10 delete items 3 and 4. A count of 0 deletes nothing but is still
        // announced.
        const int end = count < 0 ? size : std::min(size, index + count);
        c.comboItems.erase(c.comboItems.begin() + index, c.comboItems.begin() + end);
        return PANEL_OK;
    });
}

int PanelModel::setPanelTitle(int panel, const std::string& title) {
    PanelState* p = impl_->findPanel(panel);
    if (p == nullptr) {
        return PANEL_ERR_NO_PANEL;
    }
    p->title = title;
    impl_->panelChanged(panel);
    return PANEL_OK;
}

// Takes height before width; a new size ends the zoomed state.
int PanelModel::setPanelSize(int panel, int height, int width) {
    PanelState* p = impl_->findPanel(panel);
    if (p == nullptr) {
        return PANEL_ERR_NO_PANEL;
    }
    p->rect.height = height;
    p->rect.width = width;
    p->zoomed = false;
    impl_->panelChanged(panel);
    return PANEL_OK;
}

int PanelModel::setPanelPos(int panel, int top, int left) {
    PanelState* p = impl_->findPanel(panel);
    if (p == nullptr) {
        return PANEL_ERR_NO_PANEL;
    }
    // PANEL_AUTO_CENTER centres on the screen size, not the screen areas, using the panel's
    // current size: on a 1280 wide screen, a 400 wide panel gets left 440. The size must therefore
    // be set first.
    p->rect.top = top == PANEL_AUTO_CENTER ? (impl_->screenHeight - p->rect.height) / 2 : top;
    p->rect.left = left == PANEL_AUTO_CENTER ? (impl_->screenWidth - p->rect.width) / 2 : left;
    impl_->panelChanged(panel);
    return PANEL_OK;
}

int PanelModel::setPanelZoomed(int panel, bool zoomed) {
    PanelState* p = impl_->findPanel(panel);
    if (p == nullptr) {
        return PANEL_ERR_NO_PANEL;
    }
    p->zoomed = zoomed;
    impl_->panelChanged(panel);
    return PANEL_OK;
}

// Only sets displayed; nothing in this model clears it.
int PanelModel::displayPanel(int panel) {
    PanelState* p = impl_->findPanel(panel);
    if (p == nullptr) {
        return PANEL_ERR_NO_PANEL;
    }
    p->displayed = true;
    impl_->panelChanged(panel);
    return PANEL_OK;
}

void PanelModel::setScreenSize(int width, int height) {
    impl_->screenWidth = width;
    impl_->screenHeight = height;
}

void PanelModel::setScreenAreas(std::vector<WindowGeometry> areas) {
    impl_->screenAreas = std::move(areas);
}

// With no areas set, a single area at the origin, the size of the screen, stands in: 1280 x 1024
// until setScreenSize.
std::vector<WindowGeometry> PanelModel::screenAreas() const {
    if (impl_->screenAreas.empty()) {
        return {WindowGeometry{0, 0, impl_->screenWidth, impl_->screenHeight}};
    }
    return impl_->screenAreas;
}

// Only stored here and read back.
void PanelModel::setWindowPositionsSettable(bool settable) {
    impl_->windowPositionsSettable = settable;
}

bool PanelModel::windowPositionsSettable() const {
    return impl_->windowPositionsSettable;
}

// The pointer stays valid until the panel is erased, since std::map keeps its elements in place
// while others come and go.
const PanelState* PanelModel::panel(int panel) const {
    return impl_->findPanel(panel);
}

const ControlState* PanelModel::control(int panel, int control) const {
    return impl_->findControl(panel, control);
}

// Searches in id order and returns the first match; controls made at run time have an empty name.
int PanelModel::controlId(int panel, const std::string& constantName) const {
    const PanelState* p = impl_->findPanel(panel);
    if (p == nullptr) {
        return PANEL_ERR_NO_PANEL;
    }
    for (const auto& [id, c] : p->controls) {
        if (c.constantName == constantName) {
            return id;
        }
    }
    return PANEL_ERR_NO_CONTROL;
}

// In ascending handle order, which is the order the panels were loaded in.
std::vector<int> PanelModel::panelHandles() const {
    std::vector<int> handles;
    for (const auto& [h, p] : impl_->panels) {
        handles.push_back(h);
    }
    return handles;
}

// A later binding under the same name replaces the earlier one. Because callControl copies the
// function, a callback already running keeps the old one.
void PanelModel::bindControlCallback(const std::string& name, ControlCallback callback) {
    impl_->controlCallbacks[name] = std::move(callback);
}

void PanelModel::bindPanelCallback(const std::string& name, PanelCallback callback) {
    impl_->panelCallbacks[name] = std::move(callback);
}

// If input is refused or the value rejected, returns 0 without any callback. Otherwise the
// callback gets EVENT_VAL_CHANGED, whose answer is dropped, then EVENT_COMMIT, whose answer is
// returned.
int PanelModel::operatorSetValue(int panel, int control, std::int64_t value) {
    if (!impl_->acceptsInput(panel, control)) {
        return 0;
    }
    if (setValue(panel, control, value) != PANEL_OK) {
        return 0;
    }
    impl_->callControl(panel, control, EVENT_VAL_CHANGED, 0, 0);
    return impl_->callControl(panel, control, EVENT_COMMIT, 0, 0);
}

int PanelModel::operatorSetText(int panel, int control, const std::string& text) {
    if (!impl_->acceptsInput(panel, control)) {
        return 0;
    }
    // acceptsInput has just found this control, so c is not null; only String controls take
    // operator text, cut to MAX LENGTH.
    const ControlState* c = impl_->findControl(panel, control);
    if (c->kind != ControlKind::String || setText(panel, control, text) != PANEL_OK) {
        return 0;
    }
    impl_->callControl(panel, control, EVENT_VAL_CHANGED, 0, 0);
    return impl_->callControl(panel, control, EVENT_COMMIT, 0, 0);
}

int PanelModel::operatorSelectTab(int panel, int tab, int index) {
    // The operator cannot choose a hidden page; the callback is still called when the page was
    // already active.
    if (!impl_->acceptsInput(panel, tab) || !tabPageVisible(panel, tab, index)) {
        return 0;
    }
    if (setActiveTabPage(panel, tab, index) != PANEL_OK) {
        return 0;
    }
    return impl_->callControl(panel, tab, EVENT_ACTIVE_TAB_CHANGE, index, 0);
}

int PanelModel::operatorSelectCell(int panel, int table, int row, int column) {
    if (!impl_->acceptsInput(panel, table)) {
        return 0;
    }
    return impl_->changeControl(panel, table, [&](ControlState& c) -> int {
        if (c.kind != ControlKind::Table) {
            return PANEL_ERR_WRONG_KIND;
        }
        if (!cellInTable(c, row, column)) {
            return PANEL_ERR_BAD_INDEX;
        }
        // Only the column is kept, in value; the row is checked but not stored, and no callback is
        // made.
        c.value = column;
        // The view that reported the move shows it already.
        return Impl::kUnchanged;
    });
}

int PanelModel::dispatchControlEvent(int panel, int control, int event, int eventData1,
                                     int eventData2) {
    // Once the control takes input, the event and its data go to the callback as they are.
    if (!impl_->acceptsInput(panel, control)) {
        return 0;
    }
    return impl_->callControl(panel, control, event, eventData1, eventData2);
}

// Neither dimmed nor displayed state is checked here; only the panel and a bound callback are
// needed.
int PanelModel::dispatchPanelEvent(int panel, int event, int eventData1, int eventData2) {
    const PanelState* p = impl_->findPanel(panel);
    if (p == nullptr) {
        return 0;
    }
    auto it = impl_->panelCallbacks.find(p->callbackName);
    if (it == impl_->panelCallbacks.end()) {
        return 0;
    }
    PanelCallback callback = it->second;
    return callback(panel, event, eventData1, eventData2);
}

// An observer added twice hears each change twice; removeObserver takes away every copy.
void PanelModel::addObserver(PanelObserver* observer) {
    impl_->observers.push_back(observer);
}

void PanelModel::removeObserver(PanelObserver* observer) {
    auto& v = impl_->observers;
    v.erase(std::remove(v.begin(), v.end(), observer), v.end());
}

}  // namespace qv
