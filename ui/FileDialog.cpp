/*
 * Builds one file-selection request for ini files, so every ini dialog starts where DialogStartDir
 * decides and has the same options. The remembered path is copied and offered to the dialog, and
 * it is written back only on a positive result.
 */
#include "ui/FileDialog.h"

#include "files/FileCommon.h"

namespace qv {

int SelectIniFile(Context& ctx, std::string& rememberedPath, const std::string& defaultFileName,
                  const std::string& title) {
    FileSelectRequest request;
    request.directory = DialogStartDir(rememberedPath, ctx.app.projectDir, ctx.app.firstDialogDir);
    request.defaultFileName = defaultFileName;
    request.fileTypeList = "*.ini";
    request.title = title;
    request.button = FileDialogButton::Ok;
    request.restrictDirectory = false;
    request.restrictExtension = false;
    request.allowCancel = true;
    request.allowMakeDirectory = true;
    // A cancelled dialog keeps the remembered directory for the next time.
    std::string chosen = rememberedPath;
    const int result = ctx.op.selectFile(request, chosen);
    // Results 1 and 2, an existing file or a new name, both count as a choice.
    if (result > 0) {
        rememberedPath = chosen;
    }
    return result;
}

}  // namespace qv
