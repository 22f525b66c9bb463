#include "ui/ParameterFileDialog.h"

#include <string>

#include "files/FileCommon.h"
#include "files/ParameterFile.h"
#include "ui/FileDialog.h"

namespace qv {

namespace {

void message(Context& ctx, const std::string& text) {
    ctx.op.message(ctx.text(kPopupTitle), text);
}

bool confirm(Context& ctx, const BilingualText& question) {
    return ctx.op.confirm(ctx.text(kPopupTitle), ctx.text(question));
}

bool chooseFile(Context& ctx) {
    return SelectIniFile(ctx, ctx.app.parameterFilePath, kParameterFileName, "Parameter") ==
           FILE_SELECT_EXISTING;
}

// The type question first; the version question only once the type was accepted.
bool accepted(Context& ctx, const ParameterFileContents& contents) {
    return (contents.typeMatches || confirm(ctx, kNotAParameterFileQuestion)) &&
           (contents.versionMatches || confirm(ctx, kVersionMismatchQuestion));
}

// The chosen file's set once it is accepted, the items that got their default named in a
// pop-up; nullopt, reported, when a question was answered No.
std::optional<ParameterSet> takeChosenFile(Context& ctx) {
    const ParameterFileContents contents = ReadParameterFile(ctx.app.parameterFilePath);
    if (!accepted(ctx, contents)) {
        message(ctx, ctx.text(kNothingReadText));
        return std::nullopt;
    }
    if (const std::string missing = MissingItemsText(ctx.app.language, contents);
        !missing.empty()) {
        message(ctx, missing);
    }
    return contents.set;
}

}  // namespace

void SendParaToFile(Context& ctx) {
    if (SelectIniFile(ctx, ctx.app.parameterFilePath, kParameterFileName, "Parameter") <= 0) {
        message(ctx, ctx.text(kNoFileSelectedText));
        return;
    }
    ctx.op.readShownParameters(ctx.parameterSet);
    const std::string& path = ctx.app.parameterFilePath;
    const int written = WriteParameterFile(path, ctx.parameterSet);
    if (written != 0) {
        message(ctx, WriteFailureText(ctx.app.language, path, written));
    }
}

void ReadParaFromFile(Context& ctx) {
    if (!chooseFile(ctx)) {
        message(ctx, ctx.text(kNoFileSelectedText));
        return;
    }
    // Whatever happens after the dialog, the page shows its set again.
    ctx.op.showParameters(takeChosenFile(ctx).value_or(ctx.parameterSet));
}

std::optional<ParameterSet> ChooseParameterFileSet(Context& ctx) {
    if (!chooseFile(ctx)) {
        message(ctx, ctx.text(kNoFileSelectedText));
        return std::nullopt;
    }
    return takeChosenFile(ctx);
}

}  // namespace qv
