/*
 * Moves the context's parameter set to and from the parameter page's controls. GetPanelValues
 * reads the page into the set and SetPanelValues writes the set to the page. The on and off time
 * knobs are dimmed while control mode is 0. ShowParameterSet writes the set and then reads control
 * mode back from its control, so the dimming follows what that control holds.
 */
#include "parameters/PanelMapping.h"

#include <array>
#include <utility>

#include "core/Controls.h"

namespace qv {

namespace {

// Output toggles and their bits in `outs`, OUT1 first.
constexpr std::array<std::pair<ParameterPageControl, std::uint16_t>, 5> kOutputs = {{
    {PARAP_TGBTN_OUT1, 0x01},
    {PARAP_TGBTN_OUT2, 0x02},
    {PARAP_TGBTN_OUT3, 0x04},
    {PARAP_TGBTN_OUT4, 0x08},
    {PARAP_TGBTN_OUT5, 0x10},
}};

// Keeps the low 16 bits; 70000 gives 4464.
std::uint16_t u16(std::int64_t v) {
    return static_cast<std::uint16_t>(v);
}

}  // namespace

void GetPanelValues(Context& ctx) {
    ParameterSet& set = ctx.parameterSet;
    // Cleared first so that bits of toggles now off do not survive.
    set.outs = 0;
    set.controlMode = u16(getValue(ctx, PARAP_EDIT_CTRL_MODE));
    set.onTime = u16(getValue(ctx, PARAP_NUMKNOB_ON_TIME));
    set.offTime = u16(getValue(ctx, PARAP_NUMKNOB_OFF_TIME));
    for (const auto& [control, bit] : kOutputs) {
        // Any nonzero toggle value counts as on.
        if (static_cast<std::int32_t>(getValue(ctx, control)) != 0) {
            set.outs |= bit;
        }
    }
}

void SetPanelValues(Context& ctx) {
    const ParameterSet& set = ctx.parameterSet;
    setValue(ctx, PARAP_EDIT_CTRL_MODE, set.controlMode);
    setValue(ctx, PARAP_NUMKNOB_ON_TIME, set.onTime);
    setValue(ctx, PARAP_NUMKNOB_OFF_TIME, set.offTime);
    for (const auto& [control, bit] : kOutputs) {
        // Passes the masked bit itself, so OUT3 gets 4 rather than 1; the toggle only needs a
        // nonzero value.
        setValue(ctx, control, set.outs & bit);
    }
}

void ApplyCtrlModeDimming(Context& ctx) {
    const bool staticMode = ctx.parameterSet.controlMode == 0;
    setDimmed(ctx, PARAP_NUMKNOB_ON_TIME, staticMode);
    setDimmed(ctx, PARAP_NUMKNOB_OFF_TIME, staticMode);
}

void InitPanelCtrlAttr(Context& ctx) {
    ctx.parameterSet.controlMode = u16(getValue(ctx, PARAP_EDIT_CTRL_MODE));
    ApplyCtrlModeDimming(ctx);
}

void ShowParameterSet(Context& ctx) {
    SetPanelValues(ctx);
    InitPanelCtrlAttr(ctx);
}

}  // namespace qv
