#pragma once

// A zip read back with libarchive, as a support engineer's tools read it: every file by name,
// in the order stored. Empty when the zip cannot be opened.

#include <string>
#include <utility>
#include <vector>

namespace qv::test {

using ZipFiles = std::vector<std::pair<std::string, std::string>>;

[[nodiscard]] ZipFiles Unzipped(const std::string& path);

}  // namespace qv::test
