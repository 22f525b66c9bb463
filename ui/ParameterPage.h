#pragma once

#include "core/BilingualText.h"
#include "ui/PanelContext.h"

namespace qv {

// Callbacks of the parameter page.

inline constexpr BilingualText kCtrlModeHelp{
    "Waehlen Sie wie die aktivierten Ausgaenge angesteuert werden. \n\nSTATISCH: \nAusgaenge "
    "werden dauerhaft eingeschaltet. \n\nABWECHSELND: \nAusgaenge werden abwechselnd ein und "
    "augeschaltet. \nABWECHSELND HI: Ein Ausgang ist HI. Alle anderen LO. \nABWECHSELND LO: Ein "
    "Ausgang ist LO. Alle anderen HI.",
    "Select the control mode of the active outputs. \n\nSTATIC: \nOutputs are switched on "
    "permanently. \n\nALTERNATING: \nOutputs are alternately turned on and off. \nALTERNATING HI: "
    "One output is HI. All others are LO. \nALTERNATING LO: One output is LO. All others are HI."};
inline constexpr BilingualText kOnTimeHelp{
    "Waehlen Sie wie lange ein \naktiver Ausgang eingeschaltet wird.",
    "Select how long an active output is switched on."};
inline constexpr BilingualText kOffTimeHelp{
    "Waehlen Sie wie lange ein \naktiver Ausgang ausgeschaltet wird.",
    "Select how long an active output is switched off."};
inline constexpr BilingualText kOutputsHelp{"Waehlen Sie die aktiven Ausgaenge.",
                                            "Select the active outputs."};

// A new mode dims or undims the time knobs.
int CBF_EditCtrlMode(PanelContext& ctx, int panel, int control, int event);
// The knobs and toggles are read when the parameters are sent; a change shows in the compare
// table, and they answer a right click.
int CBF_NumKnobOnTime(PanelContext& ctx, int panel, int control, int event);
int CBF_NumKnobOffTime(PanelContext& ctx, int panel, int control, int event);
int CBF_TgBtnCtrlMode(PanelContext& ctx, int panel, int control, int event);

}  // namespace qv
