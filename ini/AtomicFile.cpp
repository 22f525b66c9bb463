#include "ini/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string_view>

#include "ini/IniDocument.h"

namespace qv {
namespace {

// Links followed before giving up, as the system does for a path.
constexpr int kMaxLinkHops = 40;
// The file name's share of a temporary name, leaving room for the mark, process id and number
// within the 255 bytes a name may have.
constexpr std::size_t kMaxStemLength = 200;
constexpr std::string_view kTemporaryMark = ".~";
constexpr std::string_view kTemporaryEnd = ".tmp";

int resultForErrno(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return INI_ERR_ACCESS_DENIED;
        case ENOSPC:
        case EFBIG:  // the process may not grow a file further: as full a disk as it will see
#if defined(EDQUOT) && EDQUOT != ENOSPC
        case EDQUOT:
#endif
            return INI_ERR_DISK_FULL;
        case ENOMEM:
            return INI_ERR_OUT_OF_MEMORY;
        default:
            return INI_ERR_OTHER_OUTPUT;
    }
}

// Where a file lives: its directory as given to the system, the same as a prefix for names in
// it, and its own name.
struct Location {
    std::string directory;
    std::string prefix;
    std::string name;
};

bool locate(const std::string& path, Location& where) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        where = Location{".", "", path};
    } else {
        where = Location{slash == 0 ? "/" : path.substr(0, slash), path.substr(0, slash + 1),
                         path.substr(slash + 1)};
    }
    return !where.name.empty() && where.name != "." && where.name != "..";
}

// A symbolic link at the target is kept: the file it names, through any further links, is the
// one replaced. A link to a file that does not exist yet creates that file.
int followLinks(std::string& path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            // Nothing there yet (or no directory: creating the temporary file will say so).
            return errno == ENOENT || errno == ENOTDIR ? 0 : resultForErrno(errno);
        }
        if (!S_ISLNK(info.st_mode)) {
            return 0;
        }
        std::string link(static_cast<std::size_t>(std::max<off_t>(info.st_size, 255)) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0) {
            return resultForErrno(errno);
        }
        if (static_cast<std::size_t>(length) >= link.size()) {
            continue;  // the link grew since it was looked at; look again
        }
        link.resize(static_cast<std::size_t>(length));
        if (link.empty()) {
            return INI_ERR_OTHER_OUTPUT;
        }
        if (link.front() == '/') {
            path = link;
        } else {
            const std::size_t slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
        }
    }
    return resultForErrno(ELOOP);
}

// Temporary files are named "<stem><process id>-<number>.tmp", with the stem taken from the
// target's name, so that leftovers of a killed writer can be told apart and traced to it.
std::string temporaryStem(const std::string& name) {
    return name.substr(0, kMaxStemLength) + std::string(kTemporaryMark);
}

bool temporaryWriter(std::string_view entry, std::string_view stem, pid_t& writer) {
    if (entry.size() <= stem.size() + kTemporaryEnd.size() ||
        entry.substr(0, stem.size()) != stem ||
        entry.substr(entry.size() - kTemporaryEnd.size()) != kTemporaryEnd) {
        return false;
    }
    entry = entry.substr(stem.size(), entry.size() - stem.size() - kTemporaryEnd.size());
    const std::size_t dash = entry.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == entry.size()) {
        return false;
    }
    const auto allDigits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!allDigits(entry.substr(0, dash)) || !allDigits(entry.substr(dash + 1))) {
        return false;
    }
    long id = 0;
    for (const char c : entry.substr(0, dash)) {
        id = id * 10 + (c - '0');
    }
    writer = static_cast<pid_t>(id);
    return writer > 0;
}

// Removes the temporary files of earlier writes of the same target whose writer no longer
// runs: it was killed before it could remove them. A file of a writer that still runs (this
// process included: another thread may be writing) is a write in progress and stays. A process
// id that the system has handed on again keeps its leftover until a later write.
void removeStaleTemporaries(const std::string& directoryPath, const std::string& stem) {
    DIR* directory = ::opendir(directoryPath.c_str());
    if (directory == nullptr) {
        return;
    }
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(directory)) {
        pid_t writer = 0;
        if (!temporaryWriter(entry->d_name, stem, writer) || writer == self) {
            continue;
        }
        if (::kill(writer, 0) == 0 || errno != ESRCH) {
            continue;
        }
        struct stat info {};
        if (::fstatat(::dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
        }
    }
    ::closedir(directory);
}

int writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30);
        const ssize_t written = ::write(fd, bytes.data() + done, chunk);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return resultForErrno(errno);
        }
        if (written == 0) {
            return INI_ERR_OTHER_OUTPUT;
        }
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

// The new file takes the old one's owner and group where this process may set them (an
// administrator saving someone else's file) and its permission bits. Neither failure costs the
// new content: a file system without owners or permission bits refuses them for every file.
void carryOverAttributes(int fd, const struct stat& old) {
    struct stat created {};
    if (::fstat(fd, &created) == 0 &&
        (created.st_uid != old.st_uid || created.st_gid != old.st_gid)) {
        // Changing the owner clears set-id bits, so the mode follows it.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
    }
    (void)!::fchmod(fd, old.st_mode & 07777);
}

// Makes the rename itself durable. A directory this process may not open for reading, or a file
// system that cannot sync one, leaves nothing more to do.
int syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    int result = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        result = INI_ERR_OTHER_OUTPUT;
    }
    ::close(fd);
    return result;
}

}  // namespace

int writeFileAtomically(const std::string& path, const std::string& bytes) {
    try {
        if (path.empty()) {
            return INI_ERR_OTHER_OUTPUT;
        }
        std::string target = path;
        if (const int result = followLinks(target); result != 0) {
            return result;
        }
        Location where;
        if (!locate(target, where)) {
            return INI_ERR_OTHER_OUTPUT;
        }

        struct stat old {};
        const bool exists = ::stat(target.c_str(), &old) == 0;
        if (exists) {
            if (!S_ISREG(old.st_mode)) {
                return INI_ERR_ACCESS_DENIED;
            }
            // Opening for writing, without truncating, asks the system itself whether this file
            // may be written; the permission bits alone do not tell (an administrator may write
            // a read-only file, a file system may be mounted read-only).
            const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            if (probe < 0) {
                return INI_ERR_ACCESS_DENIED;
            }
            ::close(probe);
        }

        // Exclusive creation: a name another writer holds costs only another try.
        static std::atomic<unsigned long> counter{0};
        const std::string stem = temporaryStem(where.name);
        const std::string ownStem = where.prefix + stem + std::to_string(::getpid()) + "-";
        std::string temporary;
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = ownStem + std::to_string(counter++) + std::string(kTemporaryEnd);
            // Private until written: the old file's bits are applied once the content is there.
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                        exists ? 0600 : 0666);
            if (fd < 0 && errno != EEXIST && errno != EINTR) {
                return resultForErrno(errno);
            }
        }
        if (fd < 0) {
            return INI_ERR_OTHER_OUTPUT;
        }

        int result = writeAll(fd, bytes);
        if (result == 0 && exists) {
            carryOverAttributes(fd, old);
        }
        // Without the sync a power cut after the rename can leave the new name on an empty file.
        if (result == 0 && ::fsync(fd) != 0) {
            result = resultForErrno(errno);
        }
        // Some file systems report a failed write only when the file is closed. An interrupted
        // close has closed the file all the same, and the sync has already succeeded.
        if (::close(fd) != 0 && result == 0 && errno != EINTR) {
            result = resultForErrno(errno);
        }
        if (result == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) {
            result = resultForErrno(errno);
        }
        if (result != 0) {
            ::unlink(temporary.c_str());
            return result;
        }

        result = syncDirectory(where.directory);
        removeStaleTemporaries(where.directory, stem);
        return result;
    } catch (const std::bad_alloc&) {
        return INI_ERR_OUT_OF_MEMORY;
    } catch (const std::exception&) {
        return INI_ERR_OTHER_OUTPUT;
    }
}

}  // namespace qv
