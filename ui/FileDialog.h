#pragma once

#include <string>

#include "core/Context.h"

namespace qv {

// The file dialog: starts where DialogStartDir says for `rememberedPath` (with the program
// directory and first dialog folder of ctx.app), offers `defaultFileName` among "*.ini" files
// under `title`, with the plain OK button; creating directories and cancelling allowed.
// Returns the dialog's result (0 cancelled, 1 existing file, 2 new name, negative failed); when
// a file was chosen (result > 0) its full path replaces `rememberedPath`, otherwise the
// remembered path stays as it was.
int SelectIniFile(Context& ctx, std::string& rememberedPath, const std::string& defaultFileName,
                  const std::string& title);

}  // namespace qv
