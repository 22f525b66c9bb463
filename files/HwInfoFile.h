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

// What the file is made of, as the sensor gave it: its RAM parameters and its hardware block
// as HwInfoDataText.
struct [[nodiscard]] HardwareInfo {
    ParameterSet parameters;
    std::string data;
};

// Reads the sensor's RAM parameters (whatever memory the operator works on: the file carries
// what the sensor runs with), shows them, then reads the hardware block. nullopt when an
// exchange failed, which has been reported.
[[nodiscard]] std::optional<HardwareInfo> ReadHardwareInfo(Context& ctx, Link& link);

// The file's text for the sensor's firmware identity `firmwareId`, its block `data` and the
// parameters `set`.
[[nodiscard]] std::string HwInfoFileText(const std::string& firmwareId, const std::string& data,
                                         const ParameterSet& set);

// Writes that file to `path`, replacing it whole, and reports in the status box the saved file
// or the write that failed: Saved or WriteFailed.
[[nodiscard]] HwInfoResult WriteHwInfoFile(Context& ctx, const std::string& path,
                                           const std::string& firmwareId, const std::string& data,
                                           const ParameterSet& set);

// What the file would hold, read from the sensor the same way, with the parameters the operator
// sees: for the support bundle. Nothing when an exchange failed (and was reported).
[[nodiscard]] std::optional<std::string> ReadHwInfoFileText(Context& ctx, Link& link);

}  // namespace qv
