#include "cli/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv::cli {

bool IsRecordFileType(unsigned mode, RecordAccess access) {
    return S_ISREG(mode) || (access == RecordAccess::Read && S_ISFIFO(mode));
}

RecordFile::~RecordFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string RecordFile::open(const std::string& path) {
    // A FIFO or a device in its place is refused before it is opened, and the open does not
    // block, should one appear in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !IsRecordFileType(st.st_mode, RecordAccess::Append) &&
        !S_ISDIR(st.st_mode)) {
        return "not a regular file";
    }
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) {
        return std::strerror(errno);
    }
    if (::fstat(fd_, &st) != 0 || !IsRecordFileType(st.st_mode, RecordAccess::Append)) {
        ::close(fd_);
        fd_ = -1;
        return "not a regular file";
    }
    return "";
}

std::string RecordFile::append(const std::string& line) {
    const std::string bytes = line + "\n";
    ssize_t written = -1;
    do {
        written = ::write(fd_, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        return std::strerror(errno);
    }
    // A second write could land after another run's line; a short one is reported instead.
    if (static_cast<std::size_t>(written) != bytes.size()) {
        return "only part of the line was written";
    }
    if (::fsync(fd_) != 0) {
        return std::strerror(errno);
    }
    return "";
}

}  // namespace qv::cli
