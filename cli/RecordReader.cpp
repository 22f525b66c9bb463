/*
 * Reads a record line by line from a file, a pipe or a `Source` callback and hands each line to
 * RecordLineParser. Each call to next() yields a record, a refusal, the end or a failure. open()
 * checks the path's type, opens it without blocking, and has settle() check the opened descriptor
 * again and size the buffer. For a pipe, settle() first learns whether anyone writes it, then
 * makes reads blocking. next() and refill() share one buffer: unread bytes lie between begin_ and
 * end_, so a returned line's text lasts only until the next call.
 */
#include "cli/RecordReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/RecordFile.h"

namespace qv::cli {

// When `source` is set it replaces reads from the descriptor, so next() can run without open().
RecordReader::RecordReader(Source source, std::size_t maxLine)
    : source_(std::move(source)), maxLine_(maxLine) {}

RecordReader::~RecordReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

namespace {

// Whether a file of this type may be read as a record.
RecordOpen typeOf(unsigned mode) {
    // A directory gets its own answer instead of the generic NotAFileOrPipe.
    if (S_ISDIR(mode)) {
        return RecordOpen::Directory;
    }
    return IsRecordFileType(mode, RecordAccess::Read) ? RecordOpen::Opened
                                                      : RecordOpen::NotAFileOrPipe;
}

}  // namespace

RecordOpen RecordReader::open(const std::string& path) {
    // The type is known before the open, so that a FIFO or a device is never opened for it; the
    // open does not block, should a FIFO appear in between.
    struct stat st {};
    // The stat error is kept in error_; only ENOENT counts as Missing.
    if (::stat(path.c_str(), &st) != 0) {
        error_ = errno;
        return error_ == ENOENT ? RecordOpen::Missing : RecordOpen::Failed;
    }
    if (const RecordOpen type = typeOf(st.st_mode); type != RecordOpen::Opened) {
        return type;
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        error_ = errno;
        return RecordOpen::Failed;
    }
    // Checks the descriptor actually opened, since the path may have changed between stat and
    // open.
    const RecordOpen opened = settle();
    if (opened != RecordOpen::Opened) {
        ::close(fd_);
        fd_ = -1;
    }
    return opened;
}

RecordOpen RecordReader::settle() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        error_ = errno;
        return RecordOpen::Failed;
    }
    if (const RecordOpen type = typeOf(st.st_mode); type != RecordOpen::Opened) {
        return type;
    }
    // A held partial line is at most maxLine_ bytes, so a refill still has room for its line end
    // and a whole chunk; the padding lies beyond every read, for the parser.
    buffer_.resize(maxLine_ + 1 + kChunk + kRecordLinePadding);
    if (S_ISFIFO(st.st_mode)) {
        if (const RecordOpen pipe = firstFromPipe(); pipe != RecordOpen::Opened) {
            return pipe;
        }
    }
    // From here reads wait for data instead of failing with EAGAIN.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error_ = errno;
        return RecordOpen::Failed;
    }
    return RecordOpen::Opened;
}

RecordOpen RecordReader::firstFromPipe() {
    // A pipe without a writer reads as its end at once; one with a writer but nothing in it yet
    // would block, which here says "try again". Only then is the reading to wait.
    ssize_t n = -1;
    do {
        n = ::read(fd_, buffer_.data(), buffer_.size() - kRecordLinePadding);
    } while (n < 0 && errno == EINTR);
    if (n == 0) {
        return RecordOpen::PipeWithoutWriter;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        error_ = errno;
        return RecordOpen::Failed;
    }
    // Whatever the first read got stays in the buffer as the start of the first line.
    end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    return RecordOpen::Opened;
}

// Returns the byte count, 0 at the end, or a negative count with errno kept in error_ on the
// descriptor path.
std::ptrdiff_t RecordReader::fill(char* into, std::size_t room) {
    if (source_) {
        return source_(into, room);
    }
    ssize_t n = -1;
    do {
        n = ::read(fd_, into, room);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        error_ = errno;
    }
    return n;
}

RecordRead RecordReader::next() {
    // A failure is final; every later call reports it again.
    if (failed_) {
        return {RecordReadKind::Failed, {}, {}};
    }
    if (buffer_.empty()) {
        buffer_.resize(maxLine_ + 1 + kChunk + kRecordLinePadding);
    }
    while (true) {
        char* base = buffer_.data();
        if (begin_ < end_) {
            const void* found = std::memchr(base + begin_, '\n', end_ - begin_);
            if (found != nullptr) {
                const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - base);
                const std::string_view text(base + begin_, at - begin_);
                begin_ = at + 1;
                return skipping_ ? tooLong() : lineRead(text);
            }
        }
        // No line end in what is read: a line too long to keep is passed over to its end.
        if (skipping_ || end_ - begin_ > maxLine_) {
            skipping_ = true;
            begin_ = end_ = 0;
        }
        // Checked only after scanning, so every complete line still held is returned before the
        // last one.
        if (atEnd_) {
            return lastLine();
        }
        if (!refill()) {
            failed_ = true;
            return {RecordReadKind::Failed, {}, {}};
        }
    }
}

RecordRead RecordReader::lastLine() {
    if (skipping_) {
        return tooLong();
    }
    if (begin_ < end_) {
        const std::string_view text(buffer_.data() + begin_, end_ - begin_);
        begin_ = end_;
        return lineRead(text);
    }
    return {RecordReadKind::End, {}, {}};
}

bool RecordReader::refill() {
    char* base = buffer_.data();
    if (begin_ > 0) {
        // Moves the partial line to the front so the read can append to it.
        std::memmove(base, base + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::ptrdiff_t n = fill(base + end_, buffer_.size() - kRecordLinePadding - end_);
    if (n < 0) {
        return false;
    }
    if (n == 0) {
        atEnd_ = true;
    } else {
        end_ += static_cast<std::size_t>(n);
    }
    return true;
}

RecordRead RecordReader::lineRead(std::string_view text) {
    // Also catches an overlong line whose line end arrived in the same read.
    if (text.size() > maxLine_) {
        return tooLong();
    }
    ++line_;
    RecordLineRead parsed = parser_.parse(text, line_);
    if (parsed.record) {
        return {RecordReadKind::Record, *parsed.record, {}};
    }
    return {RecordReadKind::Refused, {}, std::move(parsed.refusal)};
}

RecordRead RecordReader::tooLong() {
    // Clears skipping so the line after it is read normally; the overlong line still takes a
    // number.
    ++line_;
    skipping_ = false;
    RecordRead read{RecordReadKind::Refused, {}, {}};
    read.refusal.line = line_;
    read.refusal.fault = RecordFault::TooLong;
    return read;
}

}  // namespace qv::cli
