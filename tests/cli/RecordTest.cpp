#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Record.h"

namespace qv::cli {
namespace {

using namespace std::chrono;

// A fresh directory in the system's temporary directory.
std::string makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-record-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

TEST(CliRecord, TimesAreIsoInUtcWithMilliseconds) {
    const system_clock::time_point at{sys_days{year{2026} / 3 / 2} + hours{8} + minutes{5} +
                                      seconds{7} + milliseconds{45}};
    EXPECT_EQ(IsoUtc(at), "2026-03-02T08:05:07.045Z");
    EXPECT_EQ(IsoUtc(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");

    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    };
    const Case cases[] = {
        {"1970-01-01T00:00:01.002Z", 1002},          {"2026-03-02T08:05:07.045Z", 1772438707045},
        {"2026-02-30T08:05:07.045Z", std::nullopt},  {"2026-03-02T24:05:07.045Z", std::nullopt},
        {"2026-03-02T08:05:07Z", std::nullopt},      {"2026-03-02T08:05:07.045", std::nullopt},
        {"2026-03-02T08:05:07.045Z ", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseIsoUtc(c.text), c.ms) << c.text;
    }
}

// Eight processes append long lines at once, as the runs of `xargs -P 8` do; every line must
// come out whole. Lines longer than a pipe's or a page's size make a split write likely to show.
TEST(CliRecord, LinesOfParallelWritersNeverInterleave) {
    const std::string dir = makeTempDir();
    ASSERT_NE(dir, "");
    const std::string path = dir + "/line.jsonl";
    constexpr int kWriters = 8;
    constexpr int kLines = 100;
    constexpr std::size_t kLength = 9000;

    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RecordFile record;
            if (!record.open(path).empty()) {
                ::_exit(1);
            }
            const std::string line(kLength, static_cast<char>('a' + w));
            for (int n = 0; n < kLines; ++n) {
                if (!record.append(line).empty()) {
                    ::_exit(1);
                }
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::ifstream in(path);
    std::map<char, int> perWriter;
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        ASSERT_EQ(line.size(), kLength) << "line " << count;
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << count;
        ++perWriter[line[0]];
    }
    EXPECT_EQ(count, kWriters * kLines);
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_EQ(perWriter[static_cast<char>('a' + w)], kLines);
    }
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
}

TEST(CliRecord, AMissingRecordIsCreatedAndAnExistingOneKept) {
    const std::string dir = makeTempDir();
    ASSERT_NE(dir, "");
    const std::string path = dir + "/line.jsonl";
    { std::ofstream(path) << "{\"earlier\":1}\n"; }
    {
        RecordFile record;
        ASSERT_EQ(record.open(path), "");
        ASSERT_EQ(record.append("{\"later\":2}"), "");
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "{\"earlier\":1}\n{\"later\":2}\n");

    RecordFile inDirectory;
    EXPECT_EQ(inDirectory.open(dir), "Is a directory");
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
}

}  // namespace
}  // namespace qv::cli
