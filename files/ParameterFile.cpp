#include "files/ParameterFile.h"

#include <array>
#include <cstdint>

#include "files/FileCommon.h"

namespace qv {

namespace {

constexpr const char* kParameterSection = "PARAMETER";
constexpr std::size_t kTextBufferSize = 1024;

constexpr BilingualText kNotAParameterFileQuestion{
    "Gewaehlte Datei ist keine Parameter-Datei! \nTrotzdem fortfahren?",
    "Selected file is not a parameter file! \nDo you want to proceed anyway?"};
constexpr BilingualText kVersionMismatchQuestion{
    "Gewaehlte Datei und Scope-Version stimmen nicht ueberein! \nTrotzdem fortfahren?",
    "Selected file and scope version do not match! \nDo you want to proceed anyway?"};
constexpr BilingualText kNothingReadText{"Keine Parameter eingelesen!", "No parameter were read!"};
constexpr BilingualText kMissingItemsText{
    "Folgende Parameter konnten nicht eingelesen werden \nund wurden auf Voreinstellung "
    "gesetzt:\n\n",
    "Following parameter could not be read \nand were set to default value:\n\n"};

void message(Context& ctx, const std::string& text) {
    ctx.op.message(ctx.text(kPopupTitle), text);
}

bool confirm(Context& ctx, const BilingualText& question) {
    return ctx.op.confirm(ctx.text(kPopupTitle), ctx.text(question));
}

std::string generalInfo(const IniDocument& doc, const char* tag) {
    std::string text;
    doc.getStringIntoBuffer(kGeneralSection, tag, text, kTextBufferSize);
    return text;
}

// One item that is missing or not an integer gets its default, and one pop-up names them all.
int acquire(Context& ctx, const IniDocument& doc, ParameterSet& into) {
    std::string missing = ctx.text(kMissingItemsText);
    int missingCount = 0;
    for (const Parameter& item : kParameters) {
        std::int32_t value = 0;
        if (doc.getInt(kParameterSection, item.fileItem, value) == INI_FOUND) {
            into.*item.member = static_cast<std::uint16_t>(value);
        } else {
            into.*item.member = item.defaultValue;
            missing += item.fileItem;
            missing += "\n";
            ++missingCount;
        }
    }
    if (missingCount != 0) {
        message(ctx, missing);
    }
    return missingCount;
}

bool accepted(Context& ctx, const IniDocument& doc) {
    return (generalInfo(doc, kFileTypeTag) == kParameterFileType ||
            confirm(ctx, kNotAParameterFileQuestion)) &&
           (generalInfo(doc, kVersionTag) == kPanelVersion ||
            confirm(ctx, kVersionMismatchQuestion));
}

}  // namespace

void AppendParaToIniHandle(IniDocument& doc, const ParameterSet& set) {
    for (const Parameter& item : kParameters) {
        doc.putInt(kParameterSection, item.fileItem, set.*item.member);
    }
}

int AcquireParaFromIniHandle(Context& ctx, const IniDocument& doc) {
    return acquire(ctx, doc, ctx.parameterSet);
}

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

int WriteParameterFile(const std::string& path, const ParameterSet& set) {
    IniDocument doc;
    doc.putString(kGeneralSection, kFileTypeTag, kParameterFileType);
    doc.putString(kGeneralSection, kVersionTag, kPanelVersion);
    AppendParaToIniHandle(doc, set);
    return doc.writeToFile(path);
}

void ReadParaFromFile(Context& ctx) {
    if (SelectIniFile(ctx, ctx.app.parameterFilePath, kParameterFileName, "Parameter") !=
        FILE_SELECT_EXISTING) {
        message(ctx, ctx.text(kNoFileSelectedText));
        return;
    }
    {
        IniDocument doc;
        // A file that cannot be read is a document without items: the questions and the
        // defaults say what it lacked.
        doc.readFromFile(ctx.app.parameterFilePath);
        if (TakeParameterFile(ctx, doc) < 0) {
            message(ctx, ctx.text(kNothingReadText));
        }
    }
    ctx.op.showParameters(ctx.parameterSet);
}

int TakeParameterFile(Context& ctx, const IniDocument& doc) {
    return accepted(ctx, doc) ? AcquireParaFromIniHandle(ctx, doc) : -1;
}

std::optional<ParameterSet> ChooseParameterFileSet(Context& ctx) {
    if (SelectIniFile(ctx, ctx.app.parameterFilePath, kParameterFileName, "Parameter") !=
        FILE_SELECT_EXISTING) {
        message(ctx, ctx.text(kNoFileSelectedText));
        return std::nullopt;
    }
    IniDocument doc;
    doc.readFromFile(ctx.app.parameterFilePath);
    if (!accepted(ctx, doc)) {
        message(ctx, ctx.text(kNothingReadText));
        return std::nullopt;
    }
    ParameterSet set;
    (void)acquire(ctx, doc, set);
    return set;
}

}  // namespace qv
