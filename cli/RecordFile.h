#pragma once

#include <string>

namespace qv::cli {

// What a record's file may be. Appending needs a regular file; reading also takes a pipe that a
// program writes the record into (`summary <(zcat line3.jsonl.gz)`). A device, a socket or a
// FIFO is never appended to, and a FIFO nobody writes is not waited on.
enum class RecordAccess { Append, Read };
[[nodiscard]] bool IsRecordFileType(unsigned mode, RecordAccess access);

// The provisioning record: a file of JSON lines that many runs of the tool append to at once.
// Each line goes out in one write(2) on a descriptor opened with O_APPEND, so the lines of
// parallel runs never interleave, and is flushed to the disk before the run ends.
class RecordFile {
  public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    // Opens `path` for appending, creating it when missing. Returns the reason it cannot be
    // written, or an empty text.
    std::string open(const std::string& path);
    // Appends `line` and a line break. Returns the reason it failed, or an empty text.
    std::string append(const std::string& line);

  private:
    int fd_ = -1;
};

}  // namespace qv::cli
