#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/RecordLine.h"

namespace qv::cli {

enum class [[nodiscard]] RecordOpen{
    Opened,
    Missing,
    Directory,
    NotAFileOrPipe,     // a device or a socket
    PipeWithoutWriter,  // a FIFO or pipe nobody has open for writing
    Failed,             // the system's error: error()
};

enum class RecordReadKind { Record, Refused, End, Failed };

struct [[nodiscard]] RecordRead {
    RecordReadKind kind = RecordReadKind::End;
    RecordLine record;      // for Record
    RecordRefusal refusal;  // for Refused
};

// Reads a record line by line, in a buffer of fixed size, whatever the lines hold.
class RecordReader {
  public:
    // Reads at most `room` bytes into `into`: the count, 0 at the end, negative on failure.
    using Source = std::function<std::ptrdiff_t(char* into, std::size_t room)>;

    RecordReader() = default;
    // Reads from `source` rather than a file, lines up to `maxLine` bytes.
    explicit RecordReader(Source source, std::size_t maxLine = kMaxRecordLine);
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader();

    // Opens `path` without blocking: a regular file, or a pipe with a writer.
    RecordOpen open(const std::string& path);
    // errno of RecordOpen::Failed and RecordReadKind::Failed.
    [[nodiscard]] int error() const { return error_; }

    // The next line: a record, a refusal, the end, or a failure to read.
    RecordRead next();

  private:
    // Room beyond the longest line, so that reads stay large while a long line is kept.
    static constexpr std::size_t kChunk = std::size_t{64} * 1024;

    // The descriptor just opened, checked again and set to block in its reads.
    RecordOpen settle();
    // The first bytes of a pipe, telling one without a writer from one not written to yet.
    RecordOpen firstFromPipe();
    [[nodiscard]] std::ptrdiff_t fill(char* into, std::size_t room);
    // Moves the unread bytes to the front and reads behind them; false when the read failed.
    [[nodiscard]] bool refill();
    // What is left after the end: a line without a line end, or the end.
    RecordRead lastLine();
    RecordRead lineRead(std::string_view text);
    RecordRead tooLong();

    int fd_ = -1;
    Source source_;
    std::size_t maxLine_ = kMaxRecordLine;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // of the unread bytes in buffer_
    std::size_t end_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
    bool skipping_ = false;  // passing over the rest of a line too long to keep
    int error_ = 0;
    std::uint64_t line_ = 0;
    RecordLineParser parser_;
};

}  // namespace qv::cli
