#pragma once

// Saves that cannot be written, for the reports of the parameter file and the hardware info
// file. Tests may run as root, whom permission bits do not stop: there a read-only directory
// is stood in for by a directory that is a regular file, which stops every user.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/BilingualText.h"
#include "support/TempDir.h"

namespace qv::test {

enum class Blocker {
    ReadOnlyDirectory,   // as root: the directory is a regular file
    TargetIsADirectory,  // the chosen name is an existing directory
};

struct SaveFailureCase {
    const char* name;
    Blocker kind;
    Language language;
};

inline void PrintTo(const SaveFailureCase& c, std::ostream* os) {
    *os << c.name;
}

inline const SaveFailureCase kSaveFailureCases[] = {
    {"ReadOnlyDirectoryEnglish", Blocker::ReadOnlyDirectory, LANGUAGE_ENGLISH},
    {"ReadOnlyDirectoryGerman", Blocker::ReadOnlyDirectory, LANGUAGE_GERMAN},
    {"TargetIsADirectoryEnglish", Blocker::TargetIsADirectory, LANGUAGE_ENGLISH},
    {"TargetIsADirectoryGerman", Blocker::TargetIsADirectory, LANGUAGE_GERMAN},
};

struct UnwritableTarget {
    std::string path;     // the file the save is to write
    std::string blocker;  // what stands in the way
    BilingualText reason;
};

inline bool runningAsRoot() {
    return ::geteuid() == 0;
}

inline UnwritableTarget makeUnwritable(const testing::TempDir& dir, Blocker kind,
                                       const std::string& fileName) {
    namespace fs = std::filesystem;
    if (kind == Blocker::TargetIsADirectory) {
        const std::string target = dir.file(fileName);
        fs::create_directory(target);
        return {target, target, {"Zugriff verweigert", "access denied"}};
    }
    const std::string directory = dir.file("locked");
    if (runningAsRoot()) {
        testing::writeBytes(directory, "not a directory");
        return {directory + "/" + fileName, directory, {"Schreibfehler", "write error"}};
    }
    fs::create_directory(directory);
    fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
    return {directory + "/" + fileName, directory, {"Zugriff verweigert", "access denied"}};
}

inline std::string expectedFailureText(const SaveFailureCase& c, const UnwritableTarget& target) {
    const std::string start = c.language == LANGUAGE_GERMAN
                                  ? "Datei konnte nicht gespeichert werden: "
                                  : "File could not be saved: ";
    return start + target.path + " (" + target.reason.in(c.language) + ")";
}

// Files in the directory, at any depth, other than the blocker: a failed save leaves none.
inline std::size_t entriesBesides(const testing::TempDir& dir, const UnwritableTarget& target) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (entry.path().string() != target.blocker) {
            ++count;
        }
    }
    return count;
}

}  // namespace qv::test
