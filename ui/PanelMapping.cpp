#include "ui/PanelMapping.h"

#include "ui/CompareTable.h"

#include <array>
#include <utility>

#include "link/OpenLink.h"
#include "parameters/Transfer.h"
#include "ui/Controls.h"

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

std::uint16_t u16(std::int64_t v) {
    return static_cast<std::uint16_t>(v);
}

void applyDimming(PanelContext& ctx, std::uint16_t controlMode) {
    const bool staticMode = controlMode == 0;
    setDimmed(ctx, PARAP_NUMKNOB_ON_TIME, staticMode);
    setDimmed(ctx, PARAP_NUMKNOB_OFF_TIME, staticMode);
}

}  // namespace

ParameterSet ShownParameterSet(const PanelContext& ctx) {
    ParameterSet set;
    set.controlMode = u16(getValue(ctx, PARAP_EDIT_CTRL_MODE));
    set.onTime = u16(getValue(ctx, PARAP_NUMKNOB_ON_TIME));
    set.offTime = u16(getValue(ctx, PARAP_NUMKNOB_OFF_TIME));
    for (const auto& [control, bit] : kOutputs) {
        if (static_cast<std::int32_t>(getValue(ctx, control)) != 0) {
            set.outs |= bit;
        }
    }
    return set;
}

void GetPanelValues(PanelContext& ctx) {
    ctx.parameterSet = ShownParameterSet(ctx);
}

void SetPanelValues(PanelContext& ctx, const ParameterSet& set) {
    setValue(ctx, PARAP_EDIT_CTRL_MODE, set.controlMode);
    setValue(ctx, PARAP_NUMKNOB_ON_TIME, set.onTime);
    setValue(ctx, PARAP_NUMKNOB_OFF_TIME, set.offTime);
    for (const auto& [control, bit] : kOutputs) {
        setValue(ctx, control, set.outs & bit);
    }
    ShowCompare(ctx);
}

void SetPanelValues(PanelContext& ctx) {
    SetPanelValues(ctx, ctx.parameterSet);
}

void ApplyCtrlModeDimming(PanelContext& ctx) {
    applyDimming(ctx, ctx.parameterSet.controlMode);
}

void InitPanelCtrlAttr(PanelContext& ctx) {
    ctx.parameterSet.controlMode = u16(getValue(ctx, PARAP_EDIT_CTRL_MODE));
    ApplyCtrlModeDimming(ctx);
}

void ShowParameterSet(PanelContext& ctx, ParameterSet& set) {
    SetPanelValues(ctx, set);
    set.controlMode = u16(getValue(ctx, PARAP_EDIT_CTRL_MODE));
    applyDimming(ctx, set.controlMode);
}

void ShowParameterSet(PanelContext& ctx) {
    ShowParameterSet(ctx, ctx.parameterSet);
}

void SendPara(PanelContext& ctx) {
    GetPanelValues(ctx);
    // Failures and resets have been reported and show in LinkOk.
    (void)WriteParameterSet(ctx, UseLink(ctx, ctx.linkSettings), ctx.parameterSet,
                            ctx.memoryTarget);
}

}  // namespace qv
