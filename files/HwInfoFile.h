#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/BilingualText.h"
#include "core/Context.h"

namespace qv {

// The hardware info file that the operator sends to the supplier: the firmware identity, the
// sensor's 512-byte hardware block and its RAM parameters.

inline constexpr std::size_t kHwInfoBlockSize = 512;
inline constexpr const char* kHwInfoFileName = "HardwareInitialFile.ini";
inline constexpr const char* kHwInfoFileType = "Hardware Initial File";

inline constexpr BilingualText kFileSavedText{"Datei wurde gespeichert!", "File has been saved!"};

// The hardware block as 256 little-endian words, four upper-case hex digits each, no
// separators: 1024 characters. Bytes past `count` (up to 512) read as zero; bytes past 512
// are not used.
std::string HwInfoDataText(const std::uint8_t* data, std::size_t count);

enum class HwInfoResult { Saved, LinkFailed, NoFileSelected, WriteFailed };

// Reads the sensor's RAM parameters onto the page and its hardware block, lets the operator
// choose the file and writes it. Every outcome is reported in the status box: a failed
// exchange by the exchange itself, a cancelled dialog, the saved file, or a write that failed.
HwInfoResult GenerateHWInfoFile(Context& ctx, Link& link);

// What GenerateHWInfoFile would write, read from the sensor the same way, without a dialog and
// without a file: for the support bundle. Nothing when an exchange failed (and was reported).
[[nodiscard]] std::optional<std::string> ReadHwInfoFileText(Context& ctx, Link& link);

}  // namespace qv
