#pragma once

#include <cstdint>
#include <string>

#include "core/Version.h"
#include "ui/PanelContext.h"

namespace qv {

inline constexpr const char* kPanelFileName = "QuorvaneV10.uir";
inline constexpr const char* kPanelTitle = kPanelVersion;
inline constexpr const char* kTitleTooltip = kPanelLongVersion;
inline constexpr const char* kTitleFont = "NIDialogMetaFont";
inline constexpr const char* kSettingsFileName = "PanelSettings.cfg";
inline constexpr int kNominalPanelHeight = 690;
inline constexpr int kNominalPanelWidth = 386;

// Loads the main panel from the program directory, titles it and binds every callback.
// Returns 0, or a negative value when the panel file cannot be loaded (the program then ends
// with -1, showing nothing).
int LoadMainPanel(PanelContext& ctx);

// Everything between loading the panel and running the event loop: the application state, the
// title text, the settings, the window, the link controls and one connection attempt.
void InitAll(PanelContext& ctx);

// After the event loop: ends the TCP conversation, closes the serial port, discards the combo
// box and the panel.
void ShutDown(PanelContext& ctx);

// The main panel's own events: closing stores the settings and ends the event loop; a right
// double click on the background gives the window its nominal size, centred on the screen.
int CBF_MAINP(PanelContext& ctx, int panel, int event);
// A panel of the panel file that reacts to nothing.
int CBF_DATAP(PanelContext& ctx, int panel, int event);

// Creates a text message on the main panel; returns the result of setting its text.
int ShowInfoText(PanelContext& ctx, const std::string& text, int withTooltip, int left, int top,
                 int pointSize, std::uint32_t backgroundColour, std::uint32_t textColour);
void ShowLogo(PanelContext& ctx);

}  // namespace qv
