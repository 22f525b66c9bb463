/*
 * Chooses the language file for the selected language and applies it to the main panel. It then
 * switches the pop-ups, the traffic window and the texts shown by the program itself to that
 * language.
 */
#include "ui/Language.h"

#include "ui/CompareTable.h"
#include "ui/ConnectionControls.h"
#include "ui/Controls.h"
#include "ui/TrafficMonitor.h"

namespace qv {

void ApplyLanguageFile(PanelContext& ctx, int language) {
    const char* file = nullptr;
    if (language == LANGUAGE_GERMAN) {
        file = kGermanLanguageFile;
    } else if (language == LANGUAGE_ENGLISH) {
        file = kEnglishLanguageFile;
    } else {
        // Any other value leaves the panel texts as they are.
        return;
    }
    // The files lie beside the panel file, wherever the program was started from.
    const std::string dir = ctx.system.dataDir();
    // With no data directory the bare file name is passed on as a relative path.
    const std::string path = dir.empty() ? std::string(file) : dir + "/" + file;
    ctx.ui.localizePanel(ctx.panel.mainPanel, path);
}

void InitLanguage(PanelContext& ctx) {
    ctx.app.language = static_cast<int>(getValue(ctx, CONNP_EDIT_LANGUAGE));
    ApplyLanguageFile(ctx, ctx.app.language);
    // Every value other than German gives English pop-ups, whereas ApplyLanguageFile ignores
    // unknown values.
    ctx.popups.useLanguage(ctx.app.language == LANGUAGE_GERMAN ? "de" : "en");
    if (ctx.trafficMonitor != nullptr) {
        ctx.trafficMonitor->applyLanguage(ctx.app.language);
    }
    ShowSettingsLocation(ctx);
    ShowCompare(ctx);
}

}  // namespace qv
