#pragma once

#include "core/Context.h"
#include "ini/IniDocument.h"

namespace qv {

// The parameter file: the ParameterSet as an INI document of its own, saved and loaded through
// the file dialog when FILE is the memory target.

inline constexpr const char* kParameterFileType = "Parameter File";
inline constexpr const char* kPanelVersion = "QUORVANE V1.0";
inline constexpr const char* kParameterFileName = "Parameter.ini";

// Page -> chosen file. A write that fails is reported in a pop-up; the remembered path holds
// the chosen file either way.
void SendParaToFile(Context& ctx);

// Chosen file -> set and page, after asking when the file's type or version is not this
// panel's. Whatever happens after the dialog, the page ends up showing the set.
void ReadParaFromFile(Context& ctx);

// Puts the four "PARAMETER" items of `set`, in wire order, as unsigned numbers.
void AppendParaToIniHandle(IniDocument& doc, const ParameterSet& set);

// Takes the four "PARAMETER" items of `doc` into ctx.parameterSet (their low 16 bits); one that
// is missing or not an integer gets its default, and one pop-up names all such items.
void AcquireParaFromIniHandle(Context& ctx, const IniDocument& doc);

}  // namespace qv
