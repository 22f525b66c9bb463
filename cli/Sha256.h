#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::cli {

// SHA-256 of `bytes` as 64 lower-case hex digits.
[[nodiscard]] std::string Sha256Hex(std::string_view bytes);

// SHA-256 of the file's bytes as Sha256Hex writes it; nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> FileSha256Hex(const std::string& path);

}  // namespace qv::cli
