#pragma once

#include "core/Context.h"

namespace qv {

// "PanelSettings.cfg" at ctx.app.settingsFilePath: the operator's choices from one run to the
// next. A missing, unreadable or foreign file gives the defaults in silence.

inline constexpr const char* kPanelSettingsFileType = "Panel Settings";

// Start-up, before the main panel is shown and after the address combo box exists: the
// remembered paths, the language (control, program texts and language file), the window
// geometry, the sensor ID and the address history.
void LoadPanelSettings(Context& ctx);

// Start-up, after the main panel is shown: ctx.linkSettings and the five connection controls.
void GetConnectionSettingsFromFile(Context& ctx);

// Close and accept: rewrites the whole file from the controls, the main panel's geometry and
// the remembered paths; the link controls also become ctx.linkSettings. A failed write keeps
// the older file and is not reported.
void StorePanelSettings(Context& ctx);

}  // namespace qv
