/*
 * Tests the record layer: millisecond UTC timestamps, RecordFile appends that keep lines whole
 * under concurrent writers, RecordReader, and SummarizeRecord. A RecordReader gets its bytes
 * either from a Source callback or from a path given to open. Each call to next yields one Record,
 * a Refused line with its reason, End or Failed, so a bad line never stops the lines after it.
 * readAll turns that sequence into strings, and pieces feeds text a fixed number of bytes at a
 * time, so lines span reads. A RecordFile is opened and then appended to; a reader is opened or
 * built on a source and then read until End.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Record.h"
#include "core/BilingualText.h"

namespace qv::cli {
namespace {

using namespace std::chrono;

// A fresh directory in the system's temporary directory.
std::string makeTempDir() {
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the created path; on failure the
    // helper returns "", which every caller asserts against.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-record-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

TEST(CliRecord, TimesAreIsoInUtcWithMilliseconds) {
    // 2026-03-02 08:05:07.045 UTC, which IsoUtc must print with three millisecond digits and a Z.
    const system_clock::time_point at{sys_days{year{2026} / 3 / 2} + hours{8} + minutes{5} +
                                      seconds{7} + milliseconds{45}};
    EXPECT_EQ(IsoUtc(at), "2026-03-02T08:05:07.045Z");
    EXPECT_EQ(IsoUtc(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");

    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    };
    // ParseIsoUtc gives milliseconds since the epoch, or nullopt. The first two cases are the
    // exact inverse of IsoUtc, for example 1.002 s after the epoch gives 1002. Refused are an
    // impossible date, hour 24, missing milliseconds, a missing Z, a trailing blank and an empty
    // text.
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
        // Each child opens its own RecordFile on the same path, so whole lines must come from how
        // append writes, not from a shared object.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RecordFile record;
            // open and append return "" on success and an error text otherwise. _exit ends the
            // forked child without running the exit handlers or stdio flushes it copied from the
            // test process.
            if (!record.open(path).empty()) {
                ::_exit(1);
            }
            // Writer w repeats one letter, 'a' for writer 0 through 'h' for writer 7, so any line
            // that mixes letters or has the wrong length shows an interleaved write.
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
        // A child exits with 0 only if its open and all 100 appends returned "".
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
        // The whole line must be its first letter repeated.
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << count;
        ++perWriter[line[0]];
    }
    // 8 writers times 100 lines gives 800 lines, and each letter must appear on exactly 100 of
    // them.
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
        // append adds the newline itself, as the expected file contents show.
        ASSERT_EQ(record.append("{\"later\":2}"), "");
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "{\"earlier\":1}\n{\"later\":2}\n");

    RecordFile inDirectory;
    // Opening a directory returns the error's text instead of "".
    EXPECT_EQ(inDirectory.open(dir), "Is a directory");
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
}

// What the reader makes of a record, one entry a line: a record's serial number, result and
// link, or the refusal's text.
std::vector<std::string> readAll(RecordReader& reader) {
    // The guard caps the output at 100 entries, so a reader that never reports End ends the loop
    // with "no end" instead of hanging. A Record becomes "line N: serial result on link", with "-"
    // for a null serial number; Failed ends the reading.
    std::vector<std::string> out;
    for (int guard = 0; guard < 100; ++guard) {
        const RecordRead read = reader.next();
        switch (read.kind) {
            case RecordReadKind::Record: {
                const RecordLine& r = read.record;
                out.push_back("line " + std::to_string(r.line) + ": " +
                              (r.serialNumber ? std::to_string(*r.serialNumber) : "-") + " " +
                              RecordResultName(r.result) + " on " + std::string(r.link));
                break;
            }
            case RecordReadKind::Refused:
                out.push_back(RefusalText(read.refusal, LANGUAGE_ENGLISH));
                break;
            case RecordReadKind::End:
                return out;
            case RecordReadKind::Failed:
                out.push_back("failed");
                return out;
        }
    }
    out.push_back("no end");
    return out;
}

// A reader of `text` that hands it out `piece` bytes at a time, as a pipe might.
RecordReader::Source pieces(const std::string& text, std::size_t piece) {
    // The lambda is mutable, so at advances across calls; text is captured by copy, so the source
    // can outlive its argument. Each call copies min(piece, room, bytes left) and returns 0 once
    // the text is used up.
    return [text, piece, at = std::size_t{0}](char* into, std::size_t room) mutable {
        const std::size_t n = std::min({piece, room, text.size() - at});
        std::memcpy(into, text.data() + at, n);
        at += n;
        return static_cast<std::ptrdiff_t>(n);
    };
}

const std::string kGood1 =
    R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.1:5000","stableName":null,)"
    R"("serialNumber":1001,"result":"ok","exitCode":0,"durationMs":40})";
const std::string kGood3 =
    R"({"time":"2026-03-02T08:01:00.000Z","link":"/dev/ttyUSB0","stableName":"usb-FTDI-1",)"
    R"("serialNumber":1003,"result":"mismatch","exitCode":6,"durationMs":41})";

struct BadLineCase {
    const char* name;
    std::string line;
    const char* message;
};

const BadLineCase kBadLines[] = {
    {"LinkNull",
     R"({"time":"2026-03-02T08:00:00.000Z","link":null,"serialNumber":1002,"result":"ok",)"
     R"("durationMs":40})",
     "line 2, link: not a string"},
    {"LinkANumber",
     R"({"time":"2026-03-02T08:00:00.000Z","link":5000,"serialNumber":1002,"result":"ok",)"
     R"("durationMs":40})",
     "line 2, link: not a string"},
    {"SerialBeyond16Bits",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","serialNumber":4294972007,)"
     R"("result":"ok","durationMs":40})",
     "line 2, serialNumber: 4294972007 is not in 0 to 65535"},
    {"SerialNegative",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","serialNumber":-1,)"
     R"("result":"ok","durationMs":40})",
     "line 2, serialNumber: -1 is not in 0 to 65535"},
    {"SerialAFraction",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","serialNumber":10.5,)"
     R"("result":"ok","durationMs":40})",
     "line 2, serialNumber: neither an integer nor null"},
    {"HugeDuration",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","serialNumber":1002,)"
     R"("result":"ok","durationMs":9223372036854775807})",
     "line 2, durationMs: 9223372036854775807 is not in 0 to 86400000"},
    {"DurationBeyond64Bits",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","serialNumber":1002,)"
     R"("result":"ok","durationMs":18446744073709551617})",
     "line 2, durationMs: 18446744073709551617 is not in 0 to 86400000"},
    {"DurationBeyondADouble",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","serialNumber":1002,)"
     R"("result":"ok","durationMs":1e999})",
     "line 2, durationMs: not JSON from byte 106"},
    {"NulInResult",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","serialNumber":1002,)"
     R"("result":"ok\u0000\u001b[2J","durationMs":40})",
     "line 2, result: \"ok\\u0000\\u001B[2J\" is not a result (ok, reset-by-sensor, mismatch, "
     "refused-firmware, failed)"},
    {"RawNulInResult",
     std::string(R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","result":"ok)") +
         std::string(1, '\0') + R"("})",
     "line 2, result: not JSON from byte 71"},
    {"TimeNotIso",
     R"({"time":"2026-03-02 08:00:00","link":"10.0.0.2:5000","serialNumber":1002,)"
     R"("result":"ok","durationMs":40})",
     "line 2, time: \"2026-03-02 08:00:00\" is not an ISO 8601 time in UTC"},
    {"ResultMissing",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","serialNumber":1002,)"
     R"("durationMs":40})",
     "line 2, result: missing"},
    {"ParameterBeyond16Bits",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","serialNumber":1002,)"
     R"("sent":{"controlMode":2,"onTime":70000},"result":"ok","durationMs":40})",
     "line 2, sent.onTime: 70000 is not in 0 to 65535"},
    {"ReportNotStrings",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","serialNumber":1002,)"
     R"("result":"failed","report":["Try to connect!",7],"durationMs":40})",
     "line 2, report: not a list of strings"},
    {"ResetAText",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","serialNumber":1002,)"
     R"("result":"ok","reset":"0","durationMs":40})",
     "line 2, reset: neither an integer nor null"},
    {"ResetNamesNotStrings",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","serialNumber":1002,)"
     R"("result":"ok","reset":[1],"durationMs":40})",
     "line 2, reset: not a list of strings"},
    {"SerialTwice",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.2:5000","serialNumber":1002,)"
     R"("serialNumber":1003,"result":"ok","durationMs":40})",
     "line 2, serialNumber: given twice"},
    {"CutOffInTheMiddle", R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0)",
     "line 2, link: ends before the record does"},
    {"NotJson", "serialNumber=1002 result=ok", "line 2, not JSON from byte 1"},
    {"JsonButNoObject", "[1002, \"ok\"]", "line 2, not a JSON object"},
    {"TrailingText", kGood1 + " x", "line 2, not JSON from byte 141"},
    {"NestedDeep", "{\"x\":" + std::string(40, '[') + std::string(40, ']') + "}",
     "line 2, nested deeper than a record"},
    {"Empty", "", "line 2, empty line"},
    {"LongerThanAMebibyte",
     R"({"time":"2026-03-02T08:00:00.000Z","link":")" + std::string(kMaxRecordLine, 'x') +
         R"(","serialNumber":1002,"result":"ok","durationMs":40})",
     "line 2, longer than 1 MiB, skipped"},
};

// Prints only the case's name instead of gtest's byte dump, which for LongerThanAMebibyte would
// exceed a mebibyte.
void PrintTo(const BadLineCase& c, std::ostream* out) {
    *out << c.name;
}

class CliRecordBadLine : public ::testing::TestWithParam<BadLineCase> {};

// A bad line between two good ones: it is refused with its number and field, and both good
// lines still count. Read whole and in pieces of 7 bytes, so that lines span the reads.
TEST_P(CliRecordBadLine, IsRefusedByNumberAndFieldAndTheOthersCount) {
    const BadLineCase& c = GetParam();
    // Every line, the last included, ends in a newline here.
    const std::string text = kGood1 + "\n" + c.line + "\n" + kGood3 + "\n";
    const std::vector<std::string> expected = {"line 1: 1001 ok on 10.0.0.1:5000", c.message,
                                               "line 3: 1003 mismatch on /dev/ttyUSB0"};
    // Once as a single read and once in 7-byte pieces, so both the bad line and the good ones
    // cross read boundaries.
    for (const std::size_t piece : {text.size(), std::size_t{7}}) {
        RecordReader reader(pieces(text, piece));
        EXPECT_EQ(readAll(reader), expected) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, CliRecordBadLine, ::testing::ValuesIn(kBadLines),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// The counts of a summary: records, sensors, the sensors by result, refused lines.
std::string counts(const RecordSummary& s) {
    std::string out =
        std::to_string(s.records) + " records, " + std::to_string(s.sensors) + " sensors:";
    for (int i = 0; i < kRecordResultCount; ++i) {
        out += " " + std::string(RecordResultName(static_cast<RecordResult>(i))) + " " +
               std::to_string(s.results[i]);
    }
    return out + ", " + std::to_string(s.refused) + " refused";
}

// A record line as the tool writes it, of serial number 1005, begun at `time` with `result`.
std::string lineOf(const char* time, const char* result) {
    // Only the start time and the result vary; the serial number 1005 and the link stay fixed, so
    // all lines made here name the same sensor.
    return std::string(R"({"schemaVersion":1,"time":")") + time +
           R"(","endTime":"2026-03-02T09:00:00.000Z","link":"10.0.0.5:5000","stableName":null,)"
           R"("station":"line-3","operator":"anna","programVersion":"1.0","file":"line.ini",)"
           R"("fileSha256":"93526b855ae7088760002cf1bae00a412ba32c33f868a1456be2f5c540b7c896",)"
           R"("firmware":"QUORVANE V1.0.0","name":"QV-SIM","serialNumber":1005,"before":null,)"
           R"("sent":null,"readBack":null,"result":")" +
           result + R"(","reset":0,"resetItems":[],"report":[],"exitCode":0,"durationMs":40})";
}

struct SummaryCase {
    const char* name;
    std::string text;
    const char* counts;
};

// A sensor's result comes from its record with the latest start time, not from the last line; of
// equal start times the later line wins. A record with a null serial number counts as a sensor of
// its own, so two such lines give two sensors. Lines written without the newer fields, and with
// reset as a list of names, are still counted.
const SummaryCase kSummaries[] = {
    {"TheLatestRunDecidesNotTheLastLine",
     lineOf("2026-03-02T08:05:00.000Z", "ok") + "\n" +
         lineOf("2026-03-02T08:00:00.000Z", "failed") + "\n",
     "2 records, 1 sensors: ok 1 reset-by-sensor 0 mismatch 0 refused-firmware 0 failed 0, "
     "0 refused"},
    {"OfRunsBegunTogetherTheLaterLine",
     lineOf("2026-03-02T08:00:00.000Z", "ok") + "\n" +
         lineOf("2026-03-02T08:00:00.000Z", "mismatch") + "\n",
     "2 records, 1 sensors: ok 0 reset-by-sensor 0 mismatch 1 refused-firmware 0 failed 0, "
     "0 refused"},
    {"ARecordWithoutSerialNumberIsASensorOfItsOwn",
     R"({"time":"2026-03-02T08:00:00.000Z","link":"10.0.0.7:5000","serialNumber":null,)"
     R"("result":"failed","reset":null,"durationMs":3000})"
     "\n"
     R"({"time":"2026-03-02T08:01:00.000Z","link":"10.0.0.7:5000","serialNumber":null,)"
     R"("result":"failed","reset":null,"durationMs":3000})"
     "\n",
     "2 records, 2 sensors: ok 0 reset-by-sensor 0 mismatch 0 refused-firmware 0 failed 2, "
     "0 refused"},
    // As the tool wrote them before the station, the file and the reset count.
    {"OldRecordLines",
     R"({"time":"2026-03-02T08:05:07.045Z","link":"10.0.3.11:5000","stableName":null,)"
     R"("firmware":"QUORVANE V1.0.0","name":"QV-SIM","serialNumber":1042,)"
     R"("before":{"controlMode":1,"onTime":700,"offTime":100,"outs":21},)"
     R"("sent":{"controlMode":2,"onTime":1200,"offTime":300,"outs":19},)"
     R"("readBack":{"controlMode":2,"onTime":500,"offTime":300,"outs":19},)"
     R"("result":"reset-by-sensor","reset":["onTime"],"report":["Message!"],"exitCode":4,)"
     R"("durationMs":41})"
     "\n"
     R"({"time":"2026-03-02T08:06:00.000Z","link":"/dev/ttyUSB0","stableName":"usb-FTDI-1",)"
     R"("firmware":"QUORVANE V1.0.0","name":"QV-SIM","serialNumber":1043,"before":null,)"
     R"("sent":null,"readBack":null,"result":"ok","reset":[],"report":[],"exitCode":0,)"
     R"("durationMs":40})"
     "\n",
     "2 records, 2 sensors: ok 1 reset-by-sensor 1 mismatch 0 refused-firmware 0 failed 0, "
     "0 refused"},
};

void PrintTo(const SummaryCase& c, std::ostream* out) {
    *out << c.name;
}

class CliRecordSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(CliRecordSummary, CountsEachSensorByItsLatestRecord) {
    // Read in 64-byte pieces, so the long lines of lineOf span several reads.
    RecordReader reader(pieces(GetParam().text, 64));
    EXPECT_EQ(counts(SummarizeRecord(reader)), GetParam().counts);
}

INSTANTIATE_TEST_SUITE_P(Records, CliRecordSummary, ::testing::ValuesIn(kSummaries),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

TEST(CliRecordReader, TakesTheLastLineWithoutItsEndAndALineOfTheLongestLength) {
    // Padded with blanks to the longest a line may be.
    std::string longest = kGood1;
    // Blanks after the opening brace keep the line valid JSON while it grows to exactly
    // kMaxRecordLine bytes; one byte more would be refused like LongerThanAMebibyte.
    longest.insert(1, kMaxRecordLine - kGood1.size(), ' ');
    ASSERT_EQ(longest.size(), kMaxRecordLine);
    RecordReader reader(pieces(longest + "\n" + kGood3, 4096));
    EXPECT_EQ(readAll(reader), (std::vector<std::string>{"line 1: 1001 ok on 10.0.0.1:5000",
                                                         "line 2: 1003 mismatch on /dev/ttyUSB0"}));

    // A line cut off by the end of the file.
    RecordReader cut(pieces(kGood1 + "\n{\"time\":\"2026", 100));
    // A cut-off line is refused by the field it ends in, here time.
    EXPECT_EQ(readAll(cut),
              (std::vector<std::string>{"line 1: 1001 ok on 10.0.0.1:5000",
                                        "line 2, time: ends before the record does"}));

    // Escaped texts are decoded, and kept apart from each other.
    RecordReader escaped(
        pieces(R"({"link":"\/dev\/tty\u0055SB0","time":"2026-03-02T08:00:00.000Z","stableName":)"
               R"("by\u002did","serialNumber":null,"result":"failed","durationMs":0})",
               64));
    // The decoded link must be "/dev/ttyUSB0" and must not pick up anything of the stableName
    // decoded after it.
    EXPECT_EQ(readAll(escaped), (std::vector<std::string>{"line 1: - failed on /dev/ttyUSB0"}));
}

// open must report a FIFO without a writer as PipeWithoutWriter at once, instead of blocking until
// a writer appears. The remaining cases cover a character device, a directory, a missing file and
// an ordinary file.
TEST(CliRecordReader, RefusesWhatIsNoFileOrPipeWithoutWaiting) {
    const std::string dir = makeTempDir();
    ASSERT_NE(dir, "");
    const std::string fifo = dir + "/record.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = dir + "/line.jsonl";
    { std::ofstream(file) << kGood1 << "\n"; }

    struct Case {
        std::string path;
        RecordOpen open;
    };
    const Case cases[] = {
        {fifo, RecordOpen::PipeWithoutWriter},
        {"/dev/null", RecordOpen::NotAFileOrPipe},
        {dir, RecordOpen::Directory},
        {dir + "/none.jsonl", RecordOpen::Missing},
        {file, RecordOpen::Opened},
    };
    for (const Case& c : cases) {
        RecordReader reader;
        EXPECT_EQ(reader.open(c.path), c.open) << c.path;
    }
    ::unlink(fifo.c_str());
    ::unlink(file.c_str());
    ::rmdir(dir.c_str());
}

TEST(CliRecordReader, ReadsAPipeBeingWritten) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string line = kGood1 + "\n";
    // A single 140-byte write fits in the pipe's buffer, so it returns before anyone reads.
    ASSERT_EQ(::write(ends[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    RecordReader reader;
    // The read end is reached through /proc/self/fd, so the reader opens a pipe that still has a
    // writer; closing that writer afterwards lets the reader meet end of file after the one line.
    EXPECT_EQ(reader.open("/proc/self/fd/" + std::to_string(ends[0])), RecordOpen::Opened);
    // The writer ends after the reader has opened.
    ::close(ends[1]);
    EXPECT_EQ(readAll(reader), (std::vector<std::string>{"line 1: 1001 ok on 10.0.0.1:5000"}));
    ::close(ends[0]);
}

}  // namespace
}  // namespace qv::cli
