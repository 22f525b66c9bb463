// Measures, against the simulated sensor on this machine:
//  - the median time of one ReadRam exchange (8-byte request, 16-byte reply) through the
//    panel's DataExchange over loopback TCP, next to a plain blocking-socket client doing the
//    same request, the two in turns;
//  - the same over a pseudo-terminal, next to plain blocking read/write on the terminal;
//  - the CPU time the process spends while DataExchange waits 3.0 s for a silent sensor.
//
// Usage: quorvane-bench-exchange [ROUNDS]   (default 2000 exchanges per figure)
// Build it without sanitizers (CMAKE_BUILD_TYPE=Release) for figures that mean something.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Context.h"
#include "core/Operator.h"
#include "launcher/SimulatedSensor.h"
#include "link/OpenLink.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "platform/qt/io/QtEventLoop.h"
#include "platform/qt/io/QtSerialPorts.h"
#include "platform/qt/io/QtSystem.h"
#include "platform/qt/io/QtTcpClient.h"
#include "protocol/DataExchange.h"
#include "protocol/Frame.h"
#include "protocol/Traffic.h"

namespace {

using Clock = std::chrono::steady_clock;
using qvsim::SimulatedSensor;

constexpr std::uint8_t kReadRam[8] = {0x55, 0x02, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xB9};
// ReadRam's reply: the header and the four 16-bit parameters.
constexpr int kReplySize = qv::kHeaderSize + 8;
constexpr int kWarmUp = 50;
constexpr int kSerialPortNumber = 7;

struct Figures {
    double median = 0;
    double p90 = 0;
    int failures = 0;
};

// Times `rounds` calls each of `first` and `second`, alternating, after a warm-up: load that
// comes and goes on the machine then weighs on both alike, and their ratio holds still.
std::pair<Figures, Figures> measurePair(int rounds, const std::function<bool()>& first,
                                        const std::function<bool()>& second) {
    for (int i = 0; i < kWarmUp; ++i) {
        first();
        second();
    }
    Figures f[2];
    std::vector<double> us[2];
    const std::function<bool()>* once[2] = {&first, &second};
    for (int i = 0; i < rounds; ++i) {
        for (int k = 0; k < 2; ++k) {
            const auto start = Clock::now();
            if (!(*once[k])()) {
                ++f[k].failures;
            }
            us[k].push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    for (int k = 0; k < 2; ++k) {
        std::sort(us[k].begin(), us[k].end());
        f[k].median = us[k][us[k].size() / 2];
        f[k].p90 = us[k][us[k].size() * 9 / 10];
    }
    return {f[0], f[1]};
}

bool writeAll(int fd, const std::uint8_t* data, int count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(count));
        if (n <= 0) {
            return false;
        }
        data += n;
        count -= static_cast<int>(n);
    }
    return true;
}

bool readAll(int fd, std::uint8_t* data, int count) {
    while (count > 0) {
        const ssize_t n = ::read(fd, data, static_cast<std::size_t>(count));
        if (n <= 0) {
            return false;
        }
        data += n;
        count -= static_cast<int>(n);
    }
    return true;
}

bool plainRequest(int fd) {
    std::uint8_t reply[kReplySize];
    return writeAll(fd, kReadRam, sizeof kReadRam) && readAll(fd, reply, kReplySize) &&
           reply[qv::kHeaderStartOffset] == qv::kFrameStart &&
           reply[qv::kHeaderOrderOffset] == qv::ReadRam;
}

int plainTcpClient(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int plainTerminal(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int fail(const std::string& why) {
    std::fprintf(stderr, "quorvane-bench-exchange: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;

    QTemporaryDir programDir;
    if (!programDir.isValid()) {
        return fail("no temporary directory");
    }
    qv::QtEventLoop events;
    qv::QtSystem system;
    qv::QtSerialPorts serial(events, programDir.path().toStdString());
    qv::QtTcpClient tcp(events);
    // Nobody watches the benchmark: a failed exchange shows in the figures as a failure.
    qv::AbsentOperator op;
    qv::Context ctx(qv::Platform{events, events, serial, tcp, system}, op);
    ctx.app.language = qv::LANGUAGE_ENGLISH;
    qv::LinkSettings settings;

    const auto exchange = [&ctx] {
        return qv::DataExchange(ctx, qv::CurrentLink(ctx), qv::FillTxBuf(qv::ReadRam, 0))
            .has_value();
    };
    // The same with the traffic recorded, as the panel always does (its window closed).
    qv::TrafficLog traffic;
    const auto tracedExchange = [&ctx, &traffic, &exchange] {
        ctx.traffic = &traffic;
        const bool answered = exchange();
        ctx.traffic = nullptr;
        return answered;
    };

    // TCP: the panel and a plain client, each with a simulator of its own (one serves one
    // client at a time), in turns.
    SimulatedSensor tcpSensor({"--tcp", "0"});
    SimulatedSensor plainTcpSensor({"--tcp", "0"});
    if (!tcpSensor.started() || !plainTcpSensor.started()) {
        return fail(tcpSensor.started() ? plainTcpSensor.failure() : tcpSensor.failure());
    }
    settings.protocol = qv::LINK_TCPIP;
    settings.serverName = "127.0.0.1";
    settings.tcpPort = tcpSensor.tcpPort();
    if (!qv::InitTCP_IP(ctx, settings).opened()) {
        return fail("cannot connect to the simulator over TCP");
    }
    const int tcpFd = plainTcpClient(plainTcpSensor.tcpPort());
    if (tcpFd < 0) {
        return fail("plain client cannot connect");
    }
    const auto [panelTcp, plainTcp] =
        measurePair(rounds, exchange, [tcpFd] { return plainRequest(tcpFd); });
    const auto [untracedTcp, tracedTcp] = measurePair(rounds, exchange, tracedExchange);
    qv::CloseTcpLink(ctx);
    ::close(tcpFd);

    // Pseudo-terminal: the panel through port number 7 and plain blocking I/O, in turns, each
    // on a simulator of its own.
    const QString ptyLink = programDir.filePath("sensor-pty");
    SimulatedSensor ptySensor({"--pty", ptyLink});
    SimulatedSensor plainPtySensor({"--pty", programDir.filePath("plain-pty")});
    if (!ptySensor.started() || !plainPtySensor.started()) {
        return fail(ptySensor.started() ? plainPtySensor.failure() : ptySensor.failure());
    }
    QDir(programDir.path()).mkpath("ports");
    QFile::link(ptyLink, programDir.filePath("ports/COM7"));
    settings.protocol = qv::LINK_RS232;
    settings.comPort = kSerialPortNumber;
    if (!qv::InitRS232(ctx, settings).opened()) {
        return fail("cannot open the simulator's pseudo-terminal");
    }
    const int ptyFd = plainTerminal(plainPtySensor.ptyPath());
    if (ptyFd < 0) {
        return fail("plain client cannot open the pseudo-terminal");
    }
    const auto [panelPty, plainPty] =
        measurePair(rounds, exchange, [ptyFd] { return plainRequest(ptyFd); });
    const auto [untracedPty, tracedPty] = measurePair(rounds, exchange, tracedExchange);
    qv::CloseSerialLink(ctx);
    ::close(ptyFd);

    // Waiting on a sensor that never answers.
    SimulatedSensor silentSensor({"--tcp", "0", "--silent"});
    if (!silentSensor.started()) {
        return fail(silentSensor.failure());
    }
    settings.protocol = qv::LINK_TCPIP;
    settings.tcpPort = silentSensor.tcpPort();
    if (!qv::InitTCP_IP(ctx, settings).opened()) {
        return fail("cannot connect to the silent simulator");
    }
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = Clock::now();
    const bool answered = exchange();
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const double cpu = cpuSeconds() - cpuBefore;

    std::printf("ReadRam round trip against the simulated sensor, %d rounds each\n", rounds);
    std::printf("%-34s %10s %10s %9s\n", "", "median us", "p90 us", "failures");
    const auto row = [](const char* name, const Figures& f) {
        std::printf("%-34s %10.1f %10.1f %9d\n", name, f.median, f.p90, f.failures);
    };
    row("TCP, panel DataExchange", panelTcp);
    row("TCP, plain blocking socket", plainTcp);
    row("TCP, panel, traffic not recorded", untracedTcp);
    row("TCP, panel, traffic recorded", tracedTcp);
    row("pseudo-terminal, panel DataExchange", panelPty);
    row("pseudo-terminal, plain blocking I/O", plainPty);
    row("pseudo-terminal, not recorded", untracedPty);
    row("pseudo-terminal, traffic recorded", tracedPty);
    std::printf("TCP ratio panel/plain: %.2f (target <= 1.20)\n",
                panelTcp.median / plainTcp.median);
    std::printf("pseudo-terminal ratio panel/plain: %.2f (target <= 1.50)\n",
                panelPty.median / plainPty.median);
    std::printf("traffic recorded/not: TCP %.3f, pseudo-terminal %.3f (%zu entries kept)\n",
                tracedTcp.median / untracedTcp.median, tracedPty.median / untracedPty.median,
                traffic.entries().size());
    std::printf(
        "Silent sensor: waited %.3f s (%s), CPU %.4f s = %.3f %% of one core (target < 2 %%)\n",
        wall, answered ? "answered?!" : "time-out reported", cpu, 100.0 * cpu / wall);
    return 0;
}
