/*
 * Copies parameters between a ParameterSet and the parameter page by walking kParameters, reading
 * and showing each field through one pair of helpers. Three fields live in number controls, while
 * the outputs are spread over five toggles, one bit each. Showing a set also refreshes the compare
 * table, and the control mode decides whether the time knobs are dimmed.
 */
#include "ui/PanelMapping.h"

#include "ui/CompareTable.h"

#include <array>
#include <cstddef>
#include <optional>

#include "link/OpenLink.h"
#include "parameters/ParameterTable.h"
#include "parameters/Transfer.h"
#include "ui/Controls.h"

namespace qv {

namespace {

// The output toggles, OUT1 first: OUTn shows bit n-1 of `outs`.
constexpr std::array<ParameterPageControl, 5> kOutputToggles{
    PARAP_TGBTN_OUT1, PARAP_TGBTN_OUT2, PARAP_TGBTN_OUT3, PARAP_TGBTN_OUT4, PARAP_TGBTN_OUT5};

// The control that shows a value as a number; none for the outputs, which have their toggles.
std::optional<ParameterPageControl> numberControl(ParameterField field) {
    // Outputs get nullopt, which tells the callers to use the toggles instead.
    switch (field) {
        case ParameterField::ControlMode:
            return PARAP_EDIT_CTRL_MODE;
        case ParameterField::OnTime:
            return PARAP_NUMKNOB_ON_TIME;
        case ParameterField::OffTime:
            return PARAP_NUMKNOB_OFF_TIME;
        case ParameterField::Outputs:
            break;
    }
    return std::nullopt;
}

// Keeps the low 16 bits: 65537 becomes 1, and -1 becomes 65535.
std::uint16_t u16(std::int64_t v) {
    return static_cast<std::uint16_t>(v);
}

std::uint16_t shownValue(const PanelContext& ctx, ParameterField field) {
    if (const std::optional<ParameterPageControl> control = numberControl(field)) {
        return u16(getValue(ctx, *control));
    }
    std::uint16_t outs = 0;
    // Each toggle that is non-zero adds its bit; with OUT1 and OUT3 on, outs = 1 | 4 = 5.
    for (std::size_t n = 0; n < kOutputToggles.size(); ++n) {
        if (static_cast<std::int32_t>(getValue(ctx, kOutputToggles[n])) != 0) {
            outs |= static_cast<std::uint16_t>(1U << n);
        }
    }
    return outs;
}

void showValue(PanelContext& ctx, ParameterField field, std::uint16_t value) {
    if (const std::optional<ParameterPageControl> control = numberControl(field)) {
        setValue(ctx, *control, value);
        return;
    }
    for (std::size_t n = 0; n < kOutputToggles.size(); ++n) {
        // The toggle receives the masked bit, not 0 or 1: with outs 5, OUT3 is given 4.
        setValue(ctx, kOutputToggles[n], value & (1U << n));
    }
}

void applyDimming(PanelContext& ctx, std::uint16_t controlMode) {
    // Only mode 0 dims the knobs; every other value leaves them usable.
    const bool staticMode = controlMode == 0;
    setDimmed(ctx, PARAP_NUMKNOB_ON_TIME, staticMode);
    setDimmed(ctx, PARAP_NUMKNOB_OFF_TIME, staticMode);
}

}  // namespace

ParameterSet ShownParameterSet(const PanelContext& ctx) {
    ParameterSet set;
    for (const Parameter& parameter : kParameters) {
        set.*parameter.member = shownValue(ctx, parameter.field);
    }
    return set;
}

void GetPanelValues(PanelContext& ctx) {
    ctx.parameterSet = ShownParameterSet(ctx);
}

void SetPanelValues(PanelContext& ctx, const ParameterSet& set) {
    for (const Parameter& parameter : kParameters) {
        showValue(ctx, parameter.field, set.*parameter.member);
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
    // The ring may show a different mode than the set asked for, so the set is corrected to the
    // shown mode before the dimming is decided.
    set.controlMode = u16(getValue(ctx, PARAP_EDIT_CTRL_MODE));
    applyDimming(ctx, set.controlMode);
}

void ShowParameterSet(PanelContext& ctx) {
    ShowParameterSet(ctx, ctx.parameterSet);
}

void SendPara(PanelContext& ctx) {
    // Reading the page just before writing means the sensor gets exactly what is shown, not an
    // older copy of the set.
    GetPanelValues(ctx);
    // Failures and resets have been reported and show in LinkOk.
    (void)WriteParameterSet(ctx, UseLink(ctx, ctx.linkSettings), ctx.parameterSet,
                            ctx.memoryTarget);
}

}  // namespace qv
