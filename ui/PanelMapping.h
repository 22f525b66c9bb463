#pragma once

#include "ui/PanelContext.h"

namespace qv {

// The parameter page shows the ParameterSet in eight controls: the control-mode ring, the
// on-time and off-time knobs and the five output toggles. Set and page are not kept in step by
// themselves; these copy one into the other.

// Page -> set. The toggles become the `outs` mask, so bits above the five outputs never leave
// the panel.
void GetPanelValues(PanelContext& ctx);
ParameterSet ShownParameterSet(const PanelContext& ctx);

// Set -> page. Each toggle gets (outs AND its bit); the dimming is left alone.
void SetPanelValues(PanelContext& ctx);
void SetPanelValues(PanelContext& ctx, const ParameterSet& set);

// Reads the control-mode ring into the set and applies the dimming rule; runs when the
// operator commits a new mode.
void InitPanelCtrlAttr(PanelContext& ctx);

// The two time knobs are dimmed in the static mode (0) and usable in every other mode.
void ApplyCtrlModeDimming(PanelContext& ctx);

// Shows a set that came from the sensor or a file: SetPanelValues, then the mode the ring
// really shows back into the set, then the dimming rule.
void ShowParameterSet(PanelContext& ctx);
void ShowParameterSet(PanelContext& ctx, ParameterSet& set);

// Page -> sensor RAM, then stored into the EEPROM when that is the memory target: the page is
// read into ctx.parameterSet right before it is written. Whether it worked shows in LinkOk;
// failures have been reported.
void SendPara(PanelContext& ctx);

}  // namespace qv
