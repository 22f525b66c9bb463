#pragma once

#include <chrono>
#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::cli {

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

// `time` as ISO 8601 in UTC with milliseconds: 2026-05-04T07:08:09.123Z.
std::string IsoUtc(std::chrono::system_clock::time_point time);
// Milliseconds since 1970 of a time written as IsoUtc writes it; nothing for any other text.
std::optional<std::int64_t> ParseIsoUtc(const std::string& text);

struct RecordEntry {
    std::string result;
    std::string link;
};

struct RecordSummary {
    int records = 0;
    int sensors = 0;  // serial numbers, each once, and every record without one
    int passed = 0;
    std::map<std::string, int> failures;  // by result
    // Serial numbers recorded more than once with different results or on different links,
    // each with its records in the order recorded.
    std::map<int, std::vector<RecordEntry>> repeated;
    std::optional<double> sensorsPerHour;  // from the first start to the last end
    std::vector<int> unreadableLines;      // numbered from 1
};

RecordSummary SummarizeRecord(std::istream& in);

}  // namespace qv::cli
