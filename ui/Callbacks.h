#pragma once

#include <span>

#include "ui/PanelContext.h"

namespace qv {

using ControlCallbackFn = int (*)(PanelContext& ctx, int panel, int control, int event);
using PanelCallbackFn = int (*)(PanelContext& ctx, int panel, int event);
// A table's callback also learns the cell an event is about.
using CellCallbackFn = int (*)(PanelContext& ctx, int panel, int control, int event, int row,
                               int column);

struct ControlCallbackBinding {
    const char* name;  // as the panel file names it
    ControlCallbackFn callback;
    CellCallbackFn cellCallback = nullptr;  // instead of `callback` when set
};
struct PanelCallbackBinding {
    const char* name;
    PanelCallbackFn callback;
};

// Every callback the panel file can name, bound by that name.
std::span<const ControlCallbackBinding> ControlCallbacks();
std::span<const PanelCallbackBinding> PanelCallbacks();

// Binds all of them on ctx.ui.
void BindCallbacks(PanelContext& ctx);

}  // namespace qv
