#pragma once

#include <string>

namespace qv {

// Replaces the file at path with bytes so that readers, and the disk after a power cut, see
// either the whole old file or the whole new one, never a part and never an empty file.
//
// The bytes go to a new temporary file beside the file being replaced, which is written,
// synced and closed, then renamed over it; then the directory is synced so that the rename
// itself survives a power cut. A symbolic link at path stays as it is: the file it names is
// replaced. An existing file's permission bits (and, where the process may set them, its owner
// and group) carry over to the new file.
//
// On any failure the temporary file is removed and an older file stays as it was. A process
// killed during a write cannot remove its temporary file; such leftovers are named
// "<file name>.~<process id>-<number>.tmp" and the next successful write of the same file
// removes those whose process no longer runs.
//
// Returns 0 on success, otherwise INI_ERR_ACCESS_DENIED (the file exists and cannot be written,
// is not a plain file, or its directory does not take new files), INI_ERR_DISK_FULL,
// INI_ERR_OUT_OF_MEMORY or INI_ERR_OTHER_OUTPUT (values of IniResult). INI_ERR_OTHER_OUTPUT
// after the rename (the directory could not be synced) means the new content is in place but
// may not survive a power cut.
int writeFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace qv
