/*
 * Turns a panel file's INI text into PanelState records and lays a language file's texts over
 * panels already loaded. readPanelFile and readPanelText hand an IniDocument to readPanelDocument.
 * That function finds the top-level panel by RESOURCE, reads every CONTROL section through
 * readControl, and adds the pages named by the top panel's tab controls. It then files each
 * control under its panel by id. Tab pages are recorded by position in the result vector, and the
 * caller must turn those into handles before applyLanguageFile, whose second pass matches pages by
 * handle.
 */
#include "PanelFile.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "ini/IniDocument.h"

namespace qv {

namespace {

const std::string kPanelPrefix = "PANEL ";
const std::string kControlPrefix = "CONTROL ";

// The size test is strict, so a section named just "PANEL " or "CONTROL " is not taken: every name
// that passes has at least one character after the prefix.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.size() > prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// v starts at fallback, so the fallback comes back whenever the document's getInt leaves v alone;
// a missing VISIBLE thus reads as 1 and a missing MAX as 65535.
int getInt(const IniDocument& doc, const std::string& section, const std::string& tag,
           int fallback) {
    std::int32_t v = fallback;
    doc.getInt(section, tag, v);
    return v;
}

std::string getString(const IniDocument& doc, const std::string& section, const std::string& tag) {
    std::string v;
    doc.getString(section, tag, v);
    return v;
}

// The lookup of the KIND text is case-sensitive and exact; an unknown or empty kind fails the
// control, and with it the whole panel read.
bool parseKind(const std::string& text, ControlKind& kind) {
    static const std::map<std::string, ControlKind> kinds = {
        {"command", ControlKind::CommandButton},
        {"toggle", ControlKind::ToggleButton},
        {"ring", ControlKind::Ring},
        {"numeric", ControlKind::Numeric},
        {"string", ControlKind::String},
        {"textbox", ControlKind::TextBox},
        {"textmsg", ControlKind::TextMessage},
        {"tab", ControlKind::Tab},
        {"table", ControlKind::Table},
    };
    auto it = kinds.find(text);
    if (it == kinds.end()) {
        return false;
    }
    kind = it->second;
    return true;
}

// An empty TYPE picks Text for string, textbox and textmsg and I32 for every other kind, so a ring
// without TYPE holds i32 values; any other non-empty TYPE is rejected.
bool parseType(const std::string& text, ControlKind kind, ValueType& type) {
    if (text.empty()) {
        const bool textual = kind == ControlKind::String || kind == ControlKind::TextBox ||
                             kind == ControlKind::TextMessage;
        type = textual ? ValueType::Text : ValueType::I32;
        return true;
    }
    if (text == "u16") {
        type = ValueType::U16;
    } else if (text == "i32") {
        type = ValueType::I32;
    } else if (text == "text") {
        type = ValueType::Text;
    } else {
        return false;
    }
    return true;
}

Rect readRect(const IniDocument& doc, const std::string& section) {
    return Rect{getInt(doc, section, "TOP", 0), getInt(doc, section, "LEFT", 0),
                getInt(doc, section, "WIDTH", 0), getInt(doc, section, "HEIGHT", 0)};
}

// Reads one CONTROL section into `c`. For a tab control, the page names go to `pageNames`, since
// pages are resolved only once all panels are known. Returns false when ID is missing or not
// positive, KIND or TYPE is unknown, or MIN exceeds MAX. It also fails for a ring without items or
// with a VALUE not among them, a table without rows or columns or with a weight below 1, and a tab
// without pages.
bool readControl(const IniDocument& doc, const std::string& section, ControlState& c,
                 std::vector<std::string>& pageNames) {
    // The constant name is whatever follows "CONTROL " in the section name; applyLanguageFile
    // looks texts up by it.
    c.constantName = section.substr(kControlPrefix.size());
    std::int32_t id = 0;
    if (doc.getInt(section, "ID", id) != INI_FOUND || id <= 0) {
        return false;
    }
    c.id = id;
    if (!parseKind(getString(doc, section, "KIND"), c.kind) ||
        !parseType(getString(doc, section, "TYPE"), c.kind, c.valueType)) {
        return false;
    }
    c.callbackName = getString(doc, section, "CALLBACK");
    c.label = getString(doc, section, "LABEL");
    c.tooltip = getString(doc, section, "TOOLTIP");
    c.shortcutKey = getString(doc, section, "SHORTCUT");
    c.shortcutAnywhere = getInt(doc, section, "SHORTCUT ANYWHERE", 0) != 0;
    c.rect = readRect(doc, section);
    c.dimmed = getInt(doc, section, "DIMMED", 0) != 0;
    c.visible = getInt(doc, section, "VISIBLE", 1) != 0;
    c.text = getString(doc, section, "TEXT");
    c.maxLength = getInt(doc, section, "MAX LENGTH", 0);
    c.minimum = getInt(doc, section, "MIN", 0);
    c.maximum = getInt(doc, section, "MAX", 65535);
    c.increment = getInt(doc, section, "INC", 1);
    c.unit = getString(doc, section, "UNIT");
    c.knob = getInt(doc, section, "KNOB", 0) != 0;
    if (c.minimum > c.maximum) {
        return false;
    }
    // Items count from 1 and stop at the first n without "ITEM n VALUE", so a gap ends the list:
    // ITEM 1 and ITEM 3 give one item.
    for (int n = 1;; ++n) {
        const std::string prefix = "ITEM " + std::to_string(n);
        std::int32_t value = 0;
        if (doc.getInt(section, prefix + " VALUE", value) != INI_FOUND) {
            break;
        }
        c.items.push_back(RingItem{getString(doc, section, prefix + " LABEL"), value});
    }
    if (c.kind == ControlKind::Ring && c.items.empty()) {
        return false;
    }
    // Without VALUE a ring starts on its first item's value and any other kind on MIN; for a ring
    // with items 5 and 9, no VALUE gives 5, and VALUE 7 fails the check below.
    c.value = getInt(doc, section, "VALUE",
                     c.kind == ControlKind::Ring ? c.items.front().value : c.minimum);
    if (c.kind == ControlKind::Ring &&
        std::none_of(c.items.begin(), c.items.end(),
                     [&](const RingItem& item) { return item.value == c.value; })) {
        return false;
    }
    // c.text serves as scratch for each label read here and is cleared afterwards, so a table
    // keeps no TEXT. Each list stops at the first n for which getString gives no positive count.
    if (c.kind == ControlKind::Table) {
        for (int n = 1; doc.getString(section, "ROW " + std::to_string(n) + " LABEL", c.text) > 0;
             ++n) {
            c.rowLabels.push_back(c.text);
        }
        for (int n = 1;
             doc.getString(section, "COLUMN " + std::to_string(n) + " LABEL", c.text) > 0; ++n) {
            c.columnLabels.push_back(c.text);
            c.columnWeights.push_back(
                getInt(doc, section, "COLUMN " + std::to_string(n) + " WEIGHT", 1));
        }
        c.text.clear();
        if (c.rowLabels.empty() || c.columnLabels.empty() ||
            std::any_of(c.columnWeights.begin(), c.columnWeights.end(),
                        [](int weight) { return weight < 1; })) {
            return false;
        }
        // Notes, tooltips and cells are sized from the labels so later index checks agree with
        // them: 3 rows and 2 columns give 3 rows of 2 cells.
        c.columnNotes.assign(c.columnLabels.size(), std::string());
        c.columnTooltips.assign(c.columnLabels.size(), std::string());
        c.cells.assign(c.rowLabels.size(), std::vector<TableCell>(c.columnLabels.size()));
    }
    if (c.kind == ControlKind::Tab) {
        std::istringstream pages(getString(doc, section, "PAGES"));
        for (std::string name; pages >> name;) {
            pageNames.push_back(name);
        }
        if (pageNames.empty()) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// Declared ahead because readPanelFile and readPanelText call it before its definition.
bool readPanelDocument(const IniDocument& doc, int resource, std::vector<PanelState>& panels);

}  // namespace

bool readPanelFile(const std::string& path, int resource, std::vector<PanelState>& panels) {
    IniDocument doc;
    if (doc.readFromFile(path) != 0) {
        return false;
    }
    return readPanelDocument(doc, resource, panels);
}

bool readPanelText(const std::string& text, int resource, std::vector<PanelState>& panels) {
    IniDocument doc;
    doc.parse(text);
    return readPanelDocument(doc, resource, panels);
}

namespace {

// The first section in sectionNames order with a matching RESOURCE becomes the top panel; a
// missing RESOURCE reads as 0, so resource 0 matches the first panel without one.
bool readPanelDocument(const IniDocument& doc, int resource, std::vector<PanelState>& panels) {
    const std::vector<std::string> sections = doc.sectionNames();

    std::string topName;
    for (const std::string& s : sections) {
        if (startsWith(s, kPanelPrefix) && getInt(doc, s, "RESOURCE", 0) == resource) {
            topName = s.substr(kPanelPrefix.size());
            break;
        }
    }
    if (topName.empty()) {
        return false;
    }

    auto readPanel = [&](const std::string& name) {
        const std::string section = kPanelPrefix + name;
        PanelState p;
        p.constantName = name;
        p.title = getString(doc, section, "TITLE");
        p.callbackName = getString(doc, section, "CALLBACK");
        p.rect = readRect(doc, section);
        return p;
    };

    // `panels` is cleared only once a top panel is found; on the failures below it is left
    // part-filled.
    panels.clear();
    panels.push_back(readPanel(topName));
    // Maps a panel's constant name to its index in `panels`, the top panel at 0; it also serves as
    // the set of names already placed.
    std::map<std::string, std::size_t> position{{topName, 0}};
    std::vector<std::pair<std::string, std::vector<std::string>>> tabs;  // tab control, pages

    // Controls first go to their panel by name; tab pages are added as the tabs name them.
    std::map<std::string, std::vector<ControlState>> controlsByPanel;
    // Every CONTROL section is read, including those of other top-level panels, so a malformed
    // control anywhere fails this read too.
    for (const std::string& s : sections) {
        if (!startsWith(s, kControlPrefix)) {
            continue;
        }
        ControlState c;
        std::vector<std::string> pageNames;
        if (!readControl(doc, s, c, pageNames)) {
            return false;
        }
        const std::string owner = getString(doc, s, "PANEL");
        // Only tab controls on the top panel give pages; a tab control elsewhere ends up with
        // none.
        if (c.kind == ControlKind::Tab && owner == topName) {
            tabs.emplace_back(c.constantName, pageNames);
        }
        controlsByPanel[owner].push_back(std::move(c));
    }
    for (const auto& [tab, pageNames] : tabs) {
        for (const std::string& page : pageNames) {
            const std::string section = kPanelPrefix + page;
            // A page needs its own PANEL section and the top panel as PARENT, and must not be
            // placed yet. Naming the top panel, or one page twice, fails the read. Pages take
            // positions 1, 2, ... in tab order.
            if (!doc.hasSection(section) || getString(doc, section, "PARENT") != topName ||
                position.count(page) != 0) {
                return false;
            }
            position[page] = panels.size();
            panels.push_back(readPanel(page));
        }
    }
    // Controls whose PANEL names neither the top panel nor one of its pages are dropped here.
    for (auto& [owner, controls] : controlsByPanel) {
        auto where = position.find(owner);
        if (where == position.end()) {
            continue;  // belongs to another top-level panel of the file
        }
        PanelState& p = panels[where->second];
        for (ControlState& c : controls) {
            if (c.kind == ControlKind::Tab) {
                for (const auto& [tab, pageNames] : tabs) {
                    if (tab != c.constantName) {
                        continue;
                    }
                    for (const std::string& page : pageNames) {
                        const std::size_t index = position[page];
                        // The panel field holds the page's position, not a handle, and the label
                        // holds the title as read; addLoaded converts the first and
                        // applyLanguageFile refreshes the second.
                        c.pages.push_back(
                            TabPage{static_cast<int>(index), panels[index].title, true});
                    }
                }
            }
            // Ids may repeat across panels but not within one; keyed by id, the controls are held
            // in id order.
            if (!p.controls.emplace(c.id, std::move(c)).second) {
                return false;  // two controls with one id on the same panel
            }
        }
    }
    return true;
}

}  // namespace

// A text is replaced only where getString gives a positive count, so other texts stay as the panel
// file gave them. Items, rows and columns use "ITEM n", "ROW n" and "COLUMN n", with n from 1.
bool applyLanguageFile(const std::string& path, const std::vector<PanelState*>& panels) {
    IniDocument doc;
    if (doc.readFromFile(path) != 0) {
        return false;
    }
    std::string text;
    for (PanelState* p : panels) {
        // Sections here carry the bare constant name, without the "PANEL " or "CONTROL " prefix of
        // the panel file.
        if (doc.getString(p->constantName, "TITLE", text) > 0) {
            p->title = text;
        }
        for (auto& [id, c] : p->controls) {
            if (c.constantName.empty()) {
                continue;  // made at run time; no language file knows it
            }
            if (doc.getString(c.constantName, "LABEL", text) > 0) {
                c.label = text;
            }
            if (doc.getString(c.constantName, "TOOLTIP", text) > 0) {
                c.tooltip = text;
            }
            for (std::size_t n = 0; n < c.items.size(); ++n) {
                if (doc.getString(c.constantName, "ITEM " + std::to_string(n + 1), text) > 0) {
                    c.items[n].label = text;
                }
            }
            for (std::size_t n = 0; n < c.rowLabels.size(); ++n) {
                if (doc.getString(c.constantName, "ROW " + std::to_string(n + 1), text) > 0) {
                    c.rowLabels[n] = text;
                }
            }
            for (std::size_t n = 0; n < c.columnLabels.size(); ++n) {
                if (doc.getString(c.constantName, "COLUMN " + std::to_string(n + 1), text) > 0) {
                    c.columnLabels[n] = text;
                }
            }
        }
    }
    // A tab's labels are its pages' titles.
    for (PanelState* p : panels) {
        // This pass runs after all titles are replaced, so a page label takes the translated
        // title. page.panel must already be a handle; a page whose panel is not in `panels` keeps
        // its label.
        for (auto& [id, c] : p->controls) {
            for (TabPage& page : c.pages) {
                for (const PanelState* q : panels) {
                    if (q->handle == page.panel) {
                        page.label = q->title;
                    }
                }
            }
        }
    }
    return true;
}

}  // namespace qv
