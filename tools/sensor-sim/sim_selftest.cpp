// Drives the simulator binary over real sockets and a real pseudo-terminal. Expected replies
// are literal bytes worked out by hand from the frame rules (CRC-8, start 0xAA), not produced by
// the simulator's own encoder.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// `posix_spawn` below is given the test's own environment through this declaration.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Only guards against a hung simulator; no assertion depends on how fast it answers.
constexpr int kGuardMs = 5000;

// Each whitespace-separated token is read as base 16 and kept as one byte, so "00 13 FF" gives
// three bytes. An empty or all-blank string gives an empty vector, and a non-hex token makes
// `stoul` throw.
Bytes hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    }
    return out;
}

// Appends the raw characters of `text`, not hex. This is how a reply's ASCII payload is joined
// after its hex header. `a` is taken by value, so the left operand is left as it was.
Bytes operator+(Bytes a, const std::string& text) {
    a.insert(a.end(), text.begin(), text.end());
    return a;
}

const std::string kReadFirmwareId = "55 07 00 00 00 00 AA 52";
const std::string kReadRam = "55 02 00 00 00 00 AA B9";
// The reply a fresh simulator gives to `kReadRam`. Later steps compare against it whenever the RAM
// is expected to be back at its defaults.
const std::string kDefaultRam = "55 02 00 00 08 00 7A CB 00 00 F4 01 01 00 00 00";

// Holds a directory made just for one test. The destructor deletes the directory with everything
// in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "qv-sim-XXXXXX").string();
        // `mkdtemp` overwrites the trailing X's in place, which is why it gets the string's
        // writable buffer.
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    [[nodiscard]] const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Reads until `count` bytes or end of stream; stops early only if the guard expires.
Bytes readBytes(int fd, std::size_t count) {
    Bytes out;
    // There is one deadline for the whole call, so a reply that trickles in over many reads still
    // waits at most `kGuardMs` in total.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    while (out.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{fd, POLLIN, 0};
        // `poll` returns 0 on time-out and a negative value on error. Either case ends the loop
        // with a short result, which the caller's comparison then reports.
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            break;
        }
        std::uint8_t buffer[4096];
        // Each read is capped at what is still missing, so bytes of a later reply stay in the
        // descriptor. For example, a count of 520 reads at most 520 bytes even with a 4096-byte
        // buffer.
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - out.size()));
        // 0 means the peer closed the stream; a negative value is a read error.
        if (n <= 0) {
            break;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

// Returns true only if the descriptor becomes readable within the guard and the read then returns
// 0. If a data byte is pending, that byte is consumed and the result is false.
bool endOfStream(int fd) {
    pollfd p{fd, POLLIN, 0};
    std::uint8_t byte;
    return poll(&p, 1, kGuardMs) == 1 && read(fd, &byte, 1) == 0;
}

void writeBytes(int fd, const Bytes& bytes) {
    // A short write records a fatal failure, but the `ASSERT` returns only from this helper; the
    // calling test carries on.
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Runs the simulator binary at `QV_SENSOR_SIM_PATH` with the given arguments. It captures the
// simulator's stdout and reads its first line. The destructor stops the process and closes the
// pipe.
class Simulator {
  public:
    explicit Simulator(std::vector<std::string> args) {
        // The binary's path becomes `argv[0]` and is also the path `posix_spawn` runs.
        args.insert(args.begin(), QV_SENSOR_SIM_PATH);
        std::vector<char*> argv;
        for (auto& arg : args) {
            // These pointers point into `args`, which stays alive until `posix_spawn` has
            // returned.
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) {
            // If the pipe fails, `pid_` and `stdout_` stay -1, so `line()` is empty and `stop()`
            // returns -1.
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, stdout goes into the pipe and stderr is discarded. The child also closes
        // the pipe's read end.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // If the spawn fails, `pid_` is -1 and the line-reading loop below is skipped.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write end. Once the child exits, reads on `stdout_` then see end of
        // stream instead of waiting out the guard.
        close(out[1]);
        stdout_ = out[0];
        // The first line tells where the simulator listens.
        while (pid_ > 0 && line_.find('\n') == std::string::npos) {
            // Reads one byte per call so that nothing past the first newline is taken. Each call
            // has its own guard.
            const Bytes chunk = readBytes(stdout_, 1);
            if (chunk.empty()) {
                break;
            }
            line_ += static_cast<char>(chunk[0]);
        }
        // The newline is stripped so that `line()` compares directly with the literal strings in
        // the tests.
        if (!line_.empty() && line_.back() == '\n') {
            line_.pop_back();
        }
    }
    ~Simulator() {
        stop();
        if (stdout_ >= 0) {
            close(stdout_);
        }
    }

    [[nodiscard]] const std::string& line() const { return line_; }
    [[nodiscard]] int tcpPort() const {
        const auto at = line_.find("tcp=");
        // `atoi` stops at the first non-digit, so "listening tcp=4321 pty=/x" gives 4321. Without
        // "tcp=" the result is -1.
        return at == std::string::npos ? -1 : std::atoi(line_.c_str() + at + 4);
    }

    // Ends the simulator as a signal would; returns its exit status, or -1 if it did not exit.
    int stop() {
        if (pid_ <= 0) {
            return -1;
        }
        // Sends SIGTERM, then blocks until the child is reaped. A child that has already exited is
        // still reaped here and yields its own exit code, which is how the command-line cases see
        // 2.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        // Resetting `pid_` makes a second call, such as the one in the destructor, return -1
        // without signalling.
        pid_ = -1;
        // If the child died from a signal instead of exiting, the result is -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    [[nodiscard]] int connectTcp() const {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Connects only to the loopback address, at the port parsed from the first line.
        address.sin_port = htons(static_cast<std::uint16_t>(tcpPort()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On a failed connect the socket is closed and -1 is returned; callers assert that the
        // result is >= 0.
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

  private:
    // -1 whenever no child is running.
    pid_t pid_ = -1;
    // Read end of the pipe to the child's stdout, or -1.
    int stdout_ = -1;
    // First stdout line without its newline; empty if the child printed nothing.
    std::string line_;
};

// One request and the exact reply expected for it. Any `junkBefore` hex bytes go out in the same
// write, ahead of the request.
struct Step {
    const char* what;
    std::string request;
    Bytes reply;
    std::string junkBefore = "";
};

// One sensor session in order, since RAM and EEPROM carry over from step to step.
TEST(SensorSim, SessionOverTcpAnswersEachOrderAndLogsRequests) {
    TempDir dir;
    const fs::path log = dir.path() / "requests.log";
    // Port 0 leaves the choice to the simulator; the line below requires a real port above 0.
    Simulator sim({"--tcp", "0", "--eeprom", "7,0,1,0", "--log", log.string()});
    ASSERT_GT(sim.tcpPort(), 0) << sim.line();
    const int fd = sim.connectTcp();
    ASSERT_GE(fd, 0);

    // Order matters. "store" keeps the plausible write, and only because of that do "EEPROM holds
    // the stored set" and "RAM loaded from EEPROM" expect its values. The implausible writes in
    // between must not reach the stored set.
    const std::vector<Step> steps = {
        {"identity", kReadFirmwareId, hex("55 07 00 00 0F 00 60 B9") + "QUORVANE V1.0.0"},
        {"serial and name", "55 0F 00 00 00 00 AA F3", hex("55 0F 67 12 06 00 63 0B") + "QV-SIM"},
        {"RAM defaults", kReadRam, hex(kDefaultRam)},
        {"EEPROM preset fails two checks", "55 04 00 00 00 00 AA 0B",
         hex("55 04 02 00 00 00 AA 88")},
        {"RAM after the reset", kReadRam, hex(kDefaultRam)},
        {"plausible write", "55 01 00 00 08 00 1F C8 02 00 E8 03 60 EA 1F 00",
         hex("55 01 00 00 00 00 AA E0")},
        {"RAM holds the write", kReadRam, hex("55 02 00 00 08 00 1F 91 02 00 E8 03 60 EA 1F 00")},
        {"store", "55 03 00 00 00 00 AA 8E", hex("55 03 00 00 00 00 AA 8E")},
        {"all four implausible", "55 01 00 00 08 00 20 37 03 00 00 00 61 EA 20 00",
         hex("55 01 04 00 00 00 AA FF")},
        {"RAM back at defaults", kReadRam, hex(kDefaultRam)},
        {"on time and outs implausible", "55 01 00 00 08 00 FE 7F 01 00 00 00 05 00 1F 01",
         hex("55 01 02 00 00 00 AA 63")},
        {"only bad fields reset", kReadRam, hex("55 02 00 00 08 00 37 70 01 00 F4 01 05 00 00 00")},
        {"EEPROM holds the stored set", "55 04 00 00 00 00 AA 0B", hex("55 04 00 00 00 00 AA 0B")},
        {"RAM loaded from EEPROM", kReadRam,
         hex("55 02 00 00 08 00 1F 91 02 00 E8 03 60 EA 1F 00")},
        {"bad header CRC", "55 07 00 00 00 00 AA 53", hex("55 00 02 00 00 00 AA 54")},
        {"bad payload CRC", "55 01 00 00 08 00 00 14 02 00 E8 03 60 EA 1F 00",
         hex("55 00 02 00 00 00 AA 54")},
        {"unknown order", "55 09 00 00 00 00 AA 41", hex("55 00 01 00 00 00 AA 1A")},
        {"hardware info without its key", "55 C2 00 00 00 00 AA 26",
         hex("55 00 01 00 00 00 AA 1A")},
        {"junk before a request is skipped", kReadFirmwareId,
         hex("55 07 00 00 0F 00 60 B9") + "QUORVANE V1.0.0", "00 13 FF"},
        {"baud rate index 7", "55 BE 07 00 00 00 AA 92", hex("55 BE 00 00 00 00 AA C3")},
    };
    std::string expectedLog;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The joining space is harmless, since `hex` skips whitespace; with the default empty junk
        // only the request is sent.
        writeBytes(fd, hex(step.junkBefore + " " + step.request));
        // Reading exactly the expected size leaves any extra bytes in the socket. They then show
        // up as a mismatch in the next step.
        EXPECT_EQ(readBytes(fd, step.reply.size()), step.reply);
        // Every request is expected in the log exactly as written in the table, even requests with
        // a bad CRC. Junk bytes are not expected to appear.
        expectedLog += "rx " + step.request + "\n";
    }
    close(fd);
    // The simulator is expected to exit with status 0 on SIGTERM.
    EXPECT_EQ(sim.stop(), 0);

    // The log is read only after the process has exited, so its contents are final.
    std::ifstream in(log);
    std::stringstream logText;
    logText << in.rdbuf();
    EXPECT_EQ(logText.str(), expectedLog);
}

TEST(SensorSim, HardwareInfoIsA512ByteLittleEndianBlock) {
    Simulator sim({"--tcp", "0"});
    const int fd = sim.connectTcp();
    ASSERT_GE(fd, 0) << sim.line();
    // Unlike the keyless `C2` request in the session test, this one carries a key and must be
    // answered.
    writeBytes(fd, hex("55 C2 93 5E 00 00 AA 12"));
    // An 8-byte header followed by the 512-byte block.
    const Bytes reply = readBytes(fd, 8 + 512);
    close(fd);
    ASSERT_EQ(reply.size(), 8u + 512u);
    // Only the header, the first eight block bytes and the last four are checked.
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 16),
              hex("55 C2 00 00 00 02 82 56 34 12 37 13 3A 14 3D 15"));
    EXPECT_EQ(Bytes(reply.end() - 4, reply.end()), hex("2E 13 31 14"));
}

// `args` are added after "--tcp 0". When `closesAfter` is set, the simulator must close the link
// after the exchanges and then serve a new client.
struct FaultCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, Bytes>> exchanges;  // empty reply: none may come
    bool closesAfter = false;
};

// Gives the fault test one instance per `FaultCase` below.
class SensorSimFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SensorSimFault, DistortsTheReplyOnTheWire) {
    const FaultCase& c = GetParam();
    std::vector<std::string> args = {"--tcp", "0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Simulator sim(args);
    const int fd = sim.connectTcp();
    ASSERT_GE(fd, 0) << sim.line();
    // All requests go out first: a reply to a request that should stay unanswered would then
    // show up in front of the next reply.
    for (const auto& [request, reply] : c.exchanges) {
        writeBytes(fd, hex(request));
    }
    // The expected bytes are all replies joined in order; an empty reply adds nothing.
    Bytes expected;
    for (const auto& exchange : c.exchanges) {
        expected.insert(expected.end(), exchange.second.begin(), exchange.second.end());
    }
    // One read of the total length. An unexpected reply would shift every byte after it and fail
    // the comparison.
    EXPECT_EQ(readBytes(fd, expected.size()), expected);
    if (c.closesAfter) {
        EXPECT_TRUE(endOfStream(fd));
    }
    close(fd);
    if (c.closesAfter) {
        // The next client is served again.
        const int again = sim.connectTcp();
        ASSERT_GE(again, 0);
        writeBytes(again, hex(kReadRam));
        // The new client gets the default RAM reply, so a dropped link leaves the simulator
        // serving.
        EXPECT_EQ(readBytes(again, 16), hex(kDefaultRam));
        close(again);
    }
}

// Expected reply to `kReadRam` under "--overlong". Its header differs from `kDefaultRam`'s, then
// come the same eight payload bytes, then zeros up to a 3000-byte payload, 3008 bytes in all.
Bytes overlongReadRam() {
    Bytes out = hex("55 02 00 00 B8 0B 89 C2 00 00 F4 01 01 00 00 00");
    out.resize(8 + 3000, 0);
    return out;
}

// Each case is named after its `name` field, so names must be unique and valid test names. The
// "only for chosen order" cases check that the other request still gets its normal reply. The
// garbage and extra cases expect five bytes before the reply and three after it. The split and
// delay cases expect the same bytes as an undisturbed reply.
INSTANTIATE_TEST_SUITE_P(
    Faults, SensorSimFault,
    ::testing::Values(
        FaultCase{"BadHeaderCrc",
                  {"--bad-header-crc"},
                  {{kReadRam, hex("55 02 00 00 08 00 7A 34 00 00 F4 01 01 00 00 00")}}},
        FaultCase{"BadDataCrc",
                  {"--bad-data-crc"},
                  {{kReadRam, hex("55 02 00 00 08 00 85 FE 00 00 F4 01 01 00 00 00")}}},
        FaultCase{"ErrorReplyOnlyForChosenOrder",
                  {"--error-reply", "1", "--fault-order", "2"},
                  {{kReadRam, hex("55 00 01 00 00 00 AA 1A")},
                   {kReadFirmwareId, hex("55 07 00 00 0F 00 60 B9") + "QUORVANE V1.0.0"}}},
        FaultCase{
            "ErrorReplyTwo", {"--error-reply=2"}, {{kReadRam, hex("55 00 02 00 00 00 AA 54")}}},
        FaultCase{"SilentOnlyForChosenOrder",
                  {"--silent", "--fault-order", "7"},
                  {{kReadFirmwareId, {}}, {kReadRam, hex(kDefaultRam)}}},
        FaultCase{"GarbageInFront",
                  {"--garbage", "5"},
                  {{kReadRam, hex("DE AD BE EF DE " + kDefaultRam)}}},
        FaultCase{"ExtraBehind", {"--extra", "3"}, {{kReadRam, hex(kDefaultRam + " DE AD BE")}}},
        FaultCase{"SplitKeepsTheBytes",
                  {"--split", "3", "--split-gap", "5"},
                  {{kReadRam, hex(kDefaultRam)}, {kReadRam, hex(kDefaultRam)}}},
        FaultCase{"DelayKeepsTheBytes", {"--delay", "50"}, {{kReadRam, hex(kDefaultRam)}}},
        FaultCase{"Overlong", {"--overlong"}, {{kReadRam, overlongReadRam()}}},
        // The third request is still unread when the link drops; the replies must survive that.
        FaultCase{"DropAfterTwo",
                  {"--drop-after", "2"},
                  {{kReadRam, hex(kDefaultRam)}, {kReadRam, hex(kDefaultRam)}, {kReadRam, {}}},
                  true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(SensorSim, PseudoTerminalRoundTripAndBaudSwitch) {
    TempDir dir;
    const fs::path link = dir.path() / "ttyQV";
    std::string logPath;
    {
        // Serves a pseudo-terminal through the link path and a TCP port together.
        Simulator sim({"--pty", link.string(), "--tcp", "0"});
        ASSERT_EQ(sim.line(),
                  "listening tcp=" + std::to_string(sim.tcpPort()) + " pty=" + link.string());
        ASSERT_TRUE(fs::is_symlink(link));
        // `O_NOCTTY` keeps the pseudo-terminal from becoming the test process's controlling
        // terminal.
        const int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios tio{};
        tcgetattr(fd, &tio);
        // Raw mode keeps the terminal from echoing or translating the binary frames.
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);

        writeBytes(fd, hex(kReadFirmwareId));
        EXPECT_EQ(readBytes(fd, 23), hex("55 07 00 00 0F 00 60 B9") + "QUORVANE V1.0.0");
        // The switch is acknowledged at the old rate, before it takes effect.
        writeBytes(fd, hex("55 BE 07 00 00 00 AA 92"));
        EXPECT_EQ(readBytes(fd, 8), hex("55 BE 00 00 00 00 AA C3"));
        // Once the next reply is back, the switch that followed the previous one has happened.
        writeBytes(fd, hex(kReadRam));
        EXPECT_EQ(readBytes(fd, 16), hex(kDefaultRam));
        // The output speed read back on this end shows the rate the simulator switched to.
        tcgetattr(fd, &tio);
        EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B921600));
        close(fd);
        EXPECT_EQ(sim.stop(), 0);
    }
    // After the simulator has stopped, the link must be gone. `symlink_status` also catches a
    // dangling link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST(SensorSim, PseudoTerminalHangUpDeliversLastReplyAndRelinks) {
    TempDir dir;
    const fs::path link = dir.path() / "ttyQV";
    // With "--drop-after 1", the device hangs up after its first reply.
    Simulator sim({"--pty", link.string(), "--drop-after", "1"});
    ASSERT_EQ(sim.line(), "listening pty=" + link.string());
    const int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    writeBytes(fd, hex(kReadRam));
    EXPECT_EQ(readBytes(fd, 16), hex(kDefaultRam));
    pollfd p{fd, POLLIN, 0};
    // The hang-up itself must make the descriptor readable within the guard.
    ASSERT_EQ(poll(&p, 1, kGuardMs), 1);
    std::uint8_t byte;
    // After the hang-up a read gives either end of stream or an error; both pass.
    EXPECT_LE(read(fd, &byte, 1), 0) << "still connected after the hang-up";
    close(fd);

    // A fresh device serves the next client under the same path.
    const int again = open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(again, 0);
    writeBytes(again, hex(kReadRam));
    EXPECT_EQ(readBytes(again, 16), hex(kDefaultRam));
    close(again);
    EXPECT_EQ(sim.stop(), 0);
}

TEST(SensorSim, PseudoTerminalAnswersOnlyAtItsOwnRate) {
    TempDir dir;
    const fs::path link = dir.path() / "ttyQV";
    // The simulator's pseudo-terminal is set to 19200.
    Simulator sim({"--pty", link.string(), "--baud", "19200"});
    ASSERT_EQ(sim.line(), "listening pty=" + link.string());
    const int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // Sets this end's input and output speeds before each send. The simulator answers only a
    // request sent at its own rate.
    const auto sendAt = [fd](speed_t speed) {
        termios tio{};
        tcgetattr(fd, &tio);
        cfmakeraw(&tio);
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        tcsetattr(fd, TCSANOW, &tio);
        writeBytes(fd, hex(kReadRam));
    };
    sendAt(B115200);
    pollfd p{fd, POLLIN, 0};
    // 300 ms with no data is taken as no answer to the mismatched rate.
    EXPECT_EQ(poll(&p, 1, 300), 0) << "answered a request sent at another rate";
    sendAt(B19200);
    EXPECT_EQ(readBytes(fd, 16), hex(kDefaultRam));
    close(fd);
    EXPECT_EQ(sim.stop(), 0);
}

// A recording written by hand: a sensor of firmware "QUORVANE V1.0.7" whose ReadRam answer
// came in two pieces 40 ms apart with a bad data CRC and two bytes beyond it, and which then
// stayed silent to a second ReadRam.
const char* const kRecording =
    "0.000000\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\tx:1\n"
    "0.000400\tRX\t55 07 00 00 0F 00 E3 D7\tReadFirmwareId reply parameter=0 length=15 crc=ok\t"
    "x:1\n"
    "0.000410\tRX\t51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 37\tdata length=15 crc=ok\tx:1\n"
    "0.000420\t--\t\tReadFirmwareId: answered after 0.4 ms\tx:1\n"
    "0.001000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\tx:1\n"
    "0.001500\tRX\t55 02 00 00 08 00 7B 95\tReadRam reply parameter=0 length=8 crc=ok\tx:1\n"
    "0.041500\tRX\t00 00 F4 01 01 00 00 00\tdata length=8 crc=bad\tx:1\n"
    "0.041510\tRX\tDE AD\t2 bytes beyond the answer\tx:1\n"
    "0.041520\t--\t\tReadRam: data invalid after 40.5 ms\tx:1\n"
    "0.050000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\tx:1\n"
    "3.050000\t--\t\tReadRam: time-out after 3000.0 ms\tx:1\n";

TEST(SensorSim, ReplayAnswersAsRecordedAndOtherwiseAsTheRecordedSensor) {
    TempDir dir;
    const fs::path trace = dir.path() / "trace.txt";
    // The temporary stream is flushed and closed at the end of this statement, before the
    // simulator reads the file.
    std::ofstream(trace) << kRecording;
    Simulator sim({"--tcp", "0", "--replay", trace.string()});
    const int fd = sim.connectTcp();
    ASSERT_GE(fd, 0) << sim.line();

    // The identity request left out is passed over; the ReadRam answer comes as recorded.
    writeBytes(fd, hex(kReadRam));
    // 18 bytes: the recorded 8-byte header, the 8 data bytes with their bad CRC, and the two
    // trailing bytes.
    EXPECT_EQ(readBytes(fd, 18), hex("55 02 00 00 08 00 7B 95 00 00 F4 01 01 00 00 00 DE AD"));
    // The second ReadRam went unanswered in the recording: the identity request after it is
    // answered, and first, as the recorded sensor would.
    writeBytes(fd, hex(kReadRam));
    writeBytes(fd, hex(kReadFirmwareId));
    // The firmware reply is the recorded one, not the simulator's default.
    EXPECT_EQ(readBytes(fd, 23), hex("55 07 00 00 0F 00 E3 D7") + "QUORVANE V1.0.7");
    close(fd);
    EXPECT_EQ(sim.stop(), 0);
}

TEST(SensorSim, RefusesBadCommandLines) {
    // Each of these command lines must be refused.
    const std::vector<std::vector<std::string>> cases = {
        {"--error-reply", "3"},
        {"--ram", "1,2,3"},
        {"--serial", "65536"},
        {"--tcp"},
        {"--bogus"},
        {"--delay", "ten"},
        {"--baud", "12345"},
        {"--strict"},
        {"--replay", "trace.txt", "--silent"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        Simulator sim(args);
        // A refused command line prints no listening line.
        EXPECT_EQ(sim.line(), "");
        // The status must be 2, the code the simulator exits with on its own, since a child killed
        // by the signal would give -1.
        EXPECT_EQ(sim.stop(), 2);
    }
}

}  // namespace
