#pragma once

#include <concepts>
#include <cstdint>
#include <string>

#include "ui/ControlIds.h"
#include "ui/PanelContext.h"

namespace qv {

// Control ids repeat across panels (5 is a main-panel button, the baud-rate ring and an output
// toggle), so the window's code never hands a bare (panel, id) pair to the panel model. Each id's
// enum type names its panel, and these accessors find the handle from the type: a control can only
// be addressed on the panel it belongs to, and a wrong pair does not compile.

inline int panelOf(const PanelContext& ctx, MainPanelControl) {
    return ctx.panel.mainPanel;
}
inline int panelOf(const PanelContext& ctx, ConnectionPageControl) {
    return ctx.panel.connectionPage;
}
inline int panelOf(const PanelContext& ctx, ParameterPageControl) {
    return ctx.panel.parameterPage;
}

template <typename C>
concept PanelControl = std::same_as<C, MainPanelControl> ||
    std::same_as<C, ConnectionPageControl> || std::same_as<C, ParameterPageControl>;

template <PanelControl C>
std::int64_t getValue(const PanelContext& ctx, C control) {
    return ctx.ui.value(panelOf(ctx, control), control);
}
template <PanelControl C>
int setValue(PanelContext& ctx, C control, std::int64_t value) {
    return ctx.ui.setValue(panelOf(ctx, control), control, value);
}
template <PanelControl C>
std::string getText(const PanelContext& ctx, C control) {
    return ctx.ui.text(panelOf(ctx, control), control);
}
template <PanelControl C>
int setText(PanelContext& ctx, C control, const std::string& text) {
    return ctx.ui.setText(panelOf(ctx, control), control, text);
}
template <PanelControl C>
int setDimmed(PanelContext& ctx, C control, bool dimmed) {
    return ctx.ui.setDimmed(panelOf(ctx, control), control, dimmed);
}
template <PanelControl C>
bool isDimmed(const PanelContext& ctx, C control) {
    return ctx.ui.dimmed(panelOf(ctx, control), control);
}
template <PanelControl C>
int setVisible(PanelContext& ctx, C control, bool visible) {
    return ctx.ui.setVisible(panelOf(ctx, control), control, visible);
}
template <PanelControl C>
bool isVisible(const PanelContext& ctx, C control) {
    return ctx.ui.visible(panelOf(ctx, control), control);
}
template <PanelControl C>
int setTooltip(PanelContext& ctx, C control, const std::string& tooltip) {
    return ctx.ui.setTooltip(panelOf(ctx, control), control, tooltip);
}

}  // namespace qv
