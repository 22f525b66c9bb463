#pragma once

#include <string>
#include <vector>

#include "core/BilingualText.h"
#include "core/State.h"
#include "core/Version.h"
#include "ini/IniDocument.h"
#include "parameters/ParameterTable.h"

namespace qv {

// The parameter file: the ParameterSet as an INI document of its own. Which file, and whether a
// file of another type or version is taken, the front ends decide.

inline constexpr const char* kParameterFileType = "Parameter File";
inline constexpr const char* kParameterFileName = "Parameter.ini";

// The questions a front end asks, in this order, before it takes a file whose type or version
// is not this panel's, and its report when one was answered No.
inline constexpr BilingualText kNotAParameterFileQuestion{
    "Gewaehlte Datei ist keine Parameter-Datei! \nTrotzdem fortfahren?",
    "Selected file is not a parameter file! \nDo you want to proceed anyway?"};
inline constexpr BilingualText kVersionMismatchQuestion{
    "Gewaehlte Datei und Scope-Version stimmen nicht ueberein! \nTrotzdem fortfahren?",
    "Selected file and scope version do not match! \nDo you want to proceed anyway?"};
inline constexpr BilingualText kNothingReadText{"Keine Parameter eingelesen!",
                                                "No parameter were read!"};

// What a parameter file holds: its set, each item that is missing or not an integer at its
// default (the others at their low 16 bits), whether its type and version are this panel's,
// and which items got their default, in file order.
struct [[nodiscard]] ParameterFileContents {
    ParameterSet set;
    bool typeMatches = false;
    bool versionMatches = false;
    std::vector<std::string> missing;
};

// Puts the four "PARAMETER" items of `set`, in wire order, as unsigned numbers.
void AppendParaToIniHandle(IniDocument& doc, const ParameterSet& set);

// What the parameter file read into `doc` holds: the four "PARAMETER" items, each that is
// missing or not an integer at its default, and whether its type and version match.
[[nodiscard]] ParameterFileContents AcquireParaFromIniHandle(const IniDocument& doc);

// What the parameter file at `path` holds; a file that cannot be read holds no items, so the
// type and version do not match and every item is missing.
[[nodiscard]] ParameterFileContents ReadParameterFile(const std::string& path);

// The pop-up that names the items that got their default; empty when none did.
[[nodiscard]] std::string MissingItemsText(int language, const ParameterFileContents& contents);

// Writes `set` as a parameter file to `path`, replacing it whole; the INI layer's result
// (0 written, else why not, for WriteFailureText).
[[nodiscard]] int WriteParameterFile(const std::string& path, const ParameterSet& set);

}  // namespace qv
