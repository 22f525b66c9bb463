#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::cli {

// `time` as ISO 8601 in UTC with milliseconds: 2026-05-04T07:08:09.123Z.
std::string IsoUtc(std::chrono::system_clock::time_point time);
// Milliseconds since 1970 of a time written as IsoUtc writes it; nothing for any other text.
[[nodiscard]] std::optional<std::int64_t> ParseIsoUtc(std::string_view text);

}  // namespace qv::cli
