#include "cli/Record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "cli/Json.h"

namespace qv::cli {

RecordFile::~RecordFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string RecordFile::open(const std::string& path) {
    // A FIFO or a device in its place is refused before it is opened, and the open does not
    // block, should one appear in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        return "not a regular file";
    }
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) {
        return std::strerror(errno);
    }
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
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

std::string IsoUtc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(time);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss clock{ms - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), long(clock.hours().count()),
                  long(clock.minutes().count()), static_cast<long long>(clock.seconds().count()));
    std::string out(text);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03lld",
                  static_cast<long long>(clock.subseconds().count()));
    return out.insert(out.size() - 1, fraction);
}

std::optional<std::int64_t> ParseIsoUtc(const std::string& text) {
    using namespace std::chrono;
    int y = 0;
    unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    int consumed = 0;
    if (text.size() != 24 ||
        std::sscanf(text.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u.%3uZ%n", &y, &mo, &d, &h, &mi, &s, &ms,
                    &consumed) != 7 ||
        consumed != 24) {
        return std::nullopt;
    }
    const year_month_day date{year{y}, month{mo}, day{d}};
    if (!date.ok() || h > 23 || mi > 59 || s > 60) {
        return std::nullopt;
    }
    const auto at = sys_days{date} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
    return duration_cast<milliseconds>(at.time_since_epoch()).count();
}

RecordSummary SummarizeRecord(std::istream& in) {
    RecordSummary summary;
    struct Seen {
        std::set<std::string> results;
        std::set<std::string> links;
        std::vector<RecordEntry> entries;
    };
    std::map<int, Seen> bySerial;
    std::optional<std::int64_t> first, last;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) {
            continue;
        }
        const Json record = Json::parse(line, nullptr, false);
        if (record.is_discarded() || !record.is_object() || !record.contains("result") ||
            !record["result"].is_string()) {
            summary.unreadableLines.push_back(number);
            continue;
        }
        ++summary.records;
        const std::string result = record["result"];
        if (result == "ok") {
            ++summary.passed;
        } else {
            ++summary.failures[result];
        }
        const Json& serial = record.value("serialNumber", Json());
        if (serial.is_number_integer()) {
            std::string link = record.value("link", std::string());
            if (const Json& stable = record.value("stableName", Json());
                stable.is_string() && !stable.get<std::string>().empty()) {
                link = stable;  // the adapter, whatever number the system gave it this time
            }
            Seen& seen = bySerial[serial.get<int>()];
            seen.results.insert(result);
            seen.links.insert(link);
            seen.entries.push_back({result, link});
        } else {
            ++summary.sensors;
        }
        const Json& time = record.value("time", Json());
        const Json& duration = record.value("durationMs", Json());
        if (const auto start = time.is_string() ? ParseIsoUtc(time) : std::nullopt) {
            const std::int64_t end =
                *start + (duration.is_number_integer() ? duration.get<std::int64_t>() : 0);
            first = first ? std::min(*first, *start) : *start;
            last = last ? std::max(*last, end) : end;
        }
    }
    summary.sensors += static_cast<int>(bySerial.size());
    for (const auto& [serial, seen] : bySerial) {
        if (seen.results.size() > 1 || seen.links.size() > 1) {
            summary.repeated[serial] = seen.entries;
        }
    }
    if (first && last && *last > *first) {
        summary.sensorsPerHour =
            summary.records * 3'600'000.0 / static_cast<double>(*last - *first);
    }
    return summary;
}

}  // namespace qv::cli
