#pragma once

#include <optional>

#include "core/Context.h"

namespace qv {

// The parameter file as the window offers it when FILE is the memory target: the file dialog,
// and the questions before a file of another type or version is taken.

// The parameters the operator sees -> chosen file. A write that fails is reported in a pop-up;
// the remembered path holds the chosen file either way.
void SendParaToFile(Context& ctx);

// Chosen file -> set, shown to the operator, after asking when the file's type or version is
// not this panel's. Whatever happens after the dialog, the set ends up shown.
void ReadParaFromFile(Context& ctx);

// The chosen file's set with the same dialog, questions and defaults as ReadParaFromFile, but
// neither taken into ctx.parameterSet nor shown. nullopt when no file was chosen or a question
// was answered No; the operator has been told as ReadParaFromFile tells.
[[nodiscard]] std::optional<ParameterSet> ChooseParameterFileSet(Context& ctx);

}  // namespace qv
