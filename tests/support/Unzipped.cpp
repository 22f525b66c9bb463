/*
 * Reads every entry of a zip into memory as name and content pairs with libarchive, and writes
 * such a list back out as a zip. Unzipped returns the entries read before a header read stops, or
 * an empty list when the file cannot be opened. Zipped stops at the first entry that fails but
 * still closes the archive.
 */
#include "support/Unzipped.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>

namespace qv::test {

ZipFiles Unzipped(const std::string& path) {
    ZipFiles files;
    struct archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    // 16384 is the block size libarchive reads the file in. If the open fails, files stays empty
    // and the handle is still freed below.
    if (archive_read_open_filename(a, path.c_str(), 16384) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            std::string bytes;
            std::array<char, 4096> buffer{};
            la_ssize_t n = 0;
            // archive_read_data returns 0 at the end of an entry and a negative value on error.
            // Either ends the loop, so a damaged entry keeps the bytes read so far.
            while ((n = archive_read_data(a, buffer.data(), buffer.size())) > 0) {
                bytes.append(buffer.data(), static_cast<std::size_t>(n));
            }
            files.emplace_back(archive_entry_pathname(entry), bytes);
        }
    }
    archive_read_free(a);
    return files;
}

bool Zipped(const std::string& path, const ZipFiles& files) {
    struct archive* a = archive_write_new();
    bool ok = archive_write_set_format_zip(a) == ARCHIVE_OK &&
              archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    for (const auto& [name, bytes] : files) {
        if (!ok) {
            break;
        }
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        // The declared size must equal the content, because the written count is compared with
        // bytes.size() below.
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        ok = archive_write_header(a, entry) == ARCHIVE_OK &&
             archive_write_data(a, bytes.data(), bytes.size()) ==
                 static_cast<la_ssize_t>(bytes.size());
        archive_entry_free(entry);
    }
    // Close runs even after a failure, so the archive is finished and the handle released. Its
    // result joins ok, so a failed close also returns false.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

}  // namespace qv::test
