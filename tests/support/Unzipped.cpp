#include "support/Unzipped.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>

namespace qv::test {

ZipFiles Unzipped(const std::string& path) {
    ZipFiles files;
    struct archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, path.c_str(), 16384) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            std::string bytes;
            std::array<char, 4096> buffer{};
            la_ssize_t n = 0;
            while ((n = archive_read_data(a, buffer.data(), buffer.size())) > 0) {
                bytes.append(buffer.data(), static_cast<std::size_t>(n));
            }
            files.emplace_back(archive_entry_pathname(entry), bytes);
        }
    }
    archive_read_free(a);
    return files;
}

}  // namespace qv::test
