#pragma once

// A zip read back with libarchive, as a support engineer's tools read it: every file by name,
// in the order stored. Empty when the zip cannot be opened. Zipped writes one, for a test that
// hands a program a zip made some other way than by the program itself.

#include <string>
#include <utility>
#include <vector>

namespace qv::test {

using ZipFiles = std::vector<std::pair<std::string, std::string>>;

[[nodiscard]] ZipFiles Unzipped(const std::string& path);

// False when the zip could not be written whole.
[[nodiscard]] bool Zipped(const std::string& path, const ZipFiles& files);

}  // namespace qv::test
