#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/Context.h"
#include "core/Version.h"
#include "ini/IniDocument.h"
#include "parameters/ParameterTable.h"

namespace qv {

// The parameter file: the ParameterSet as an INI document of its own, saved and loaded through
// the file dialog when FILE is the memory target.

inline constexpr const char* kParameterFileType = "Parameter File";
inline constexpr const char* kParameterFileName = "Parameter.ini";

// The parameters the operator sees -> chosen file. A write that fails is reported in a pop-up;
// the remembered path holds the chosen file either way.
void SendParaToFile(Context& ctx);

// Chosen file -> set, shown to the operator, after asking when the file's type or version is
// not this panel's. Whatever happens after the dialog, the set ends up shown.
void ReadParaFromFile(Context& ctx);

// Puts the four "PARAMETER" items of `set`, in wire order, as unsigned numbers.
void AppendParaToIniHandle(IniDocument& doc, const ParameterSet& set);

// Takes the four "PARAMETER" items of `doc` into ctx.parameterSet (their low 16 bits); one that
// is missing or not an integer gets its default, and one pop-up names all such items. Returns
// how many items got their default.
int AcquireParaFromIniHandle(Context& ctx, const IniDocument& doc);

// The halves of SendParaToFile and ReadParaFromFile that need neither the dialog nor the page.

// Writes `set` as a parameter file to `path`, replacing it whole; the INI layer's result
// (0 written, else why not, for WriteFailureText).
int WriteParameterFile(const std::string& path, const ParameterSet& set);

// Takes the parameters of a parameter file already read into `doc`, asking first when its type
// or version is not this panel's. Returns -1 when a question was answered No (nothing taken),
// else how many items got their default.
int TakeParameterFile(Context& ctx, const IniDocument& doc);

// The chosen file's set with the same dialog, questions and defaults as ReadParaFromFile, but
// neither taken into ctx.parameterSet nor shown. nullopt when no file was chosen or a question
// was answered No; the operator has been told as ReadParaFromFile tells.
[[nodiscard]] std::optional<ParameterSet> ChooseParameterFileSet(Context& ctx);

}  // namespace qv
