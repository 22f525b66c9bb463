#pragma once

#include "ui/PanelContext.h"

namespace qv {

// "PanelSettings.cfg" at ctx.app.settingsFilePath, applied to the window's controls and gathered
// from them. A missing, unreadable or foreign file gives the defaults in silence.

// Start-up, before the main panel is shown and after the address combo box exists: the
// remembered paths, the language (control, program texts and language file), the window
// geometry, the sensor ID and the address history.
void LoadPanelSettings(PanelContext& ctx);

// Start-up, after the main panel is shown: ctx.linkSettings and the five connection controls.
void GetConnectionSettingsFromFile(PanelContext& ctx);

// Close and accept: rewrites the whole file from the controls, the main panel's geometry and
// the remembered paths; the link controls also become ctx.linkSettings, except while an
// exchange runs. Returns the write's result (0, or why not for WriteFailureText); a failed
// write keeps the older file.
int StorePanelSettings(PanelContext& ctx);

// StorePanelSettings, and a failed write reported in a pop-up that names the file and why.
void StorePanelSettingsReporting(PanelContext& ctx);

}  // namespace qv
