/*
 * Sorts an INI document by its FILE TYPE entry, joins paths, picks the directory a file dialog
 * opens in, and turns a failed INI write result into a report in the operator's language. None of
 * the functions keeps any state; each builds and returns a new value from its arguments.
 */
#include "files/FileCommon.h"

#include <filesystem>

#include "files/HwInfoFile.h"
#include "files/PanelSettings.h"
#include "files/ParameterFile.h"
#include "ini/IniDocument.h"

namespace qv {

// The tag is read from the general section, at most 1024 characters. Any value that matches none
// of the three file types gives Other.
FileKind KindOfFile(const IniDocument& doc) {
    std::string type;
    doc.getStringIntoBuffer(kGeneralSection, kFileTypeTag, type, 1024);
    if (type == kParameterFileType) {
        return FileKind::Parameter;
    }
    if (type == kHwInfoFileType) {
        return FileKind::HardwareInfo;
    }
    return type == kPanelSettingsFileType ? FileKind::PanelSettings : FileKind::Other;
}

namespace {

constexpr BilingualText kWriteFailureText{"Datei konnte nicht gespeichert werden: ",
                                          "File could not be saved: "};
constexpr BilingualText kAccessDeniedReason{"Zugriff verweigert", "access denied"};
constexpr BilingualText kDiskFullReason{"Datenträger voll", "disk full"};
constexpr BilingualText kOutOfMemoryReason{"Arbeitsspeicher voll", "out of memory"};
constexpr BilingualText kWriteErrorReason{"Schreibfehler", "write error"};

// Every result code not listed here falls back to the plain write-error reason.
const BilingualText& reasonFor(int iniResult) {
    switch (iniResult) {
        case INI_ERR_ACCESS_DENIED:
            return kAccessDeniedReason;
        case INI_ERR_DISK_FULL:
            return kDiskFullReason;
        case INI_ERR_OUT_OF_MEMORY:
            return kOutOfMemoryReason;
        default:
            return kWriteErrorReason;
    }
}

}  // namespace

std::string JoinPath(const std::string& directory, const std::string& name) {
    return directory + "/" + name;
}

// A bare name such as "para.ini" has no parent, so this gives "".
std::string DirectoryOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

std::string DialogStartDir(const std::string& rememberedPath, const std::string& projectDir,
                           const std::string& firstDialogDir) {
    const std::string directory = DirectoryOf(rememberedPath);
    // Settings without the file's path remember the program directory itself.
    const bool nothingChosen = directory == projectDir || rememberedPath == projectDir;
    // The projectDir check is needed because a bare file name has the directory "", which would
    // equal an empty projectDir and wrongly count as nothing chosen. With projectDir "/opt/qv",
    // "/opt/qv/para.ini" opens firstDialogDir, and "/home/u/para.ini" opens "/home/u".
    if (!firstDialogDir.empty() && !projectDir.empty() && nothingChosen) {
        return firstDialogDir;
    }
    return directory;
}

// In English, with INI_ERR_DISK_FULL and "/tmp/a.ini", this gives "File could not be saved:
// /tmp/a.ini (disk full)". Callers add their own line breaks.
std::string WriteFailureText(int language, const std::string& path, int iniResult) {
    return std::string(kWriteFailureText.in(language)) + path + " (" +
           reasonFor(iniResult).in(language) + ")";
}

}  // namespace qv
