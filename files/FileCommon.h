#pragma once

#include <string>

#include "core/BilingualText.h"
#include "core/Context.h"
#include "ini/IniDocument.h"

namespace qv {

// What the parameter file and the hardware info file share: where a file dialog for a
// remembered path starts, and the reports around choosing and writing a file.

// The section and tags every file of the program begins with.
inline constexpr const char* kGeneralSection = "GENERAL INFO";
inline constexpr const char* kFileTypeTag = "FILE TYPE:";
inline constexpr const char* kVersionTag = "SCOPE VERSION:";

// What an INI document says it is, by its FILE TYPE.
enum class FileKind { Parameter, HardwareInfo, PanelSettings, Other };
[[nodiscard]] FileKind KindOfFile(const IniDocument& doc);

inline constexpr BilingualText kNoFileSelectedText{
    "Keine Datei ausgewaehlt! \nAktion wird nicht ausgefuehrt!",
    "No file was selected! \nProcess will not be done!"};

// `directory/name`; the program's paths never end in a separator.
std::string JoinPath(const std::string& directory, const std::string& name);

// The directory part of `path` ("" when it has none), where a file dialog for it starts.
std::string DirectoryOf(const std::string& path);

// Where the dialog for `rememberedPath` starts: `firstDialogDir` while the path lies in the
// program directory `projectDir` or is that directory (the default file, nothing chosen
// elsewhere), the path's own directory otherwise or when `firstDialogDir` is empty.
[[nodiscard]] std::string DialogStartDir(const std::string& rememberedPath,
                                         const std::string& projectDir,
                                         const std::string& firstDialogDir);

// The report of a write that failed: names the file and why, from the INI layer's result
// (access denied, disk full, out of memory, any other write error). No line break at the end.
std::string WriteFailureText(int language, const std::string& path, int iniResult);

}  // namespace qv
