#pragma once

#include <concepts>
#include <cstdint>
#include <string>

#include "core/Context.h"
#include "core/QuorvaneV10.h"

namespace qv {

// Control ids repeat across panels (5 is a main-panel button, the baud-rate ring and an output
// toggle), so the system never hands a bare (panel, id) pair to the panel model. Each id's enum
// type names its panel, and these accessors find the handle from the type: a control can only be
// addressed on the panel it belongs to, and a wrong pair does not compile.

inline int panelOf(const Context& ctx, MainPanelControl) {
    return ctx.app.mainPanel;
}
inline int panelOf(const Context& ctx, ConnectionPageControl) {
    return ctx.app.connectionPage;
}
inline int panelOf(const Context& ctx, ParameterPageControl) {
    return ctx.app.parameterPage;
}

template <typename C>
concept PanelControl = std::same_as<C, MainPanelControl> ||
    std::same_as<C, ConnectionPageControl> || std::same_as<C, ParameterPageControl>;

template <PanelControl C>
std::int64_t getValue(const Context& ctx, C control) {
    return ctx.ui.value(panelOf(ctx, control), control);
}
template <PanelControl C>
int setValue(Context& ctx, C control, std::int64_t value) {
    return ctx.ui.setValue(panelOf(ctx, control), control, value);
}
template <PanelControl C>
std::string getText(const Context& ctx, C control) {
    return ctx.ui.text(panelOf(ctx, control), control);
}
template <PanelControl C>
int setText(Context& ctx, C control, const std::string& text) {
    return ctx.ui.setText(panelOf(ctx, control), control, text);
}
template <PanelControl C>
int setDimmed(Context& ctx, C control, bool dimmed) {
    return ctx.ui.setDimmed(panelOf(ctx, control), control, dimmed);
}
template <PanelControl C>
bool isDimmed(const Context& ctx, C control) {
    return ctx.ui.dimmed(panelOf(ctx, control), control);
}
template <PanelControl C>
int setVisible(Context& ctx, C control, bool visible) {
    return ctx.ui.setVisible(panelOf(ctx, control), control, visible);
}
template <PanelControl C>
bool isVisible(const Context& ctx, C control) {
    return ctx.ui.visible(panelOf(ctx, control), control);
}
template <PanelControl C>
int setTooltip(Context& ctx, C control, const std::string& tooltip) {
    return ctx.ui.setTooltip(panelOf(ctx, control), control, tooltip);
}

}  // namespace qv
