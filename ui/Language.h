#pragma once

#include "ui/PanelContext.h"

namespace qv {

inline constexpr const char* kGermanLanguageFile = "language_ger.lwl";
inline constexpr const char* kEnglishLanguageFile = "language_eng.lwl";

// Applies the language file of `language` (0 German, 1 English) to the main panel and everything
// in it. A missing or broken file is passed over in silence: the panel keeps the texts it has.
void ApplyLanguageFile(PanelContext& ctx, int language);

// Reads CONNP_EDIT_LANGUAGE into the language of the program's own texts and applies the matching
// language file to the panel.
void InitLanguage(PanelContext& ctx);

}  // namespace qv
