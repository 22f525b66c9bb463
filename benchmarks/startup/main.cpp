// Measures how long the panel takes from process start until its first connection attempt
// against the simulated sensor over loopback TCP has passed the identity handshake (window
// shown, parameters read from the sensor's RAM on the page), and how much resident memory it
// holds then and after many further exchanges.
//
// Each run is a fresh process, spawned by this program in a program directory of its own: a
// temporary directory with the panel file, the language files, a PanelSettings.cfg that points
// at a simulator of its own, and a hard link to this program, which runs there as the panel
// does (QApplication, the Qt platform wired as in app/main.cpp, LoadMainPanel, InitAll). The
// clock starts just before the spawn and stops when InitAll returns with LinkOk 1 and the
// window is exposed; CLOCK_MONOTONIC is one clock for parent and child. Each run is checked
// against the real quorvane-panel, spawned the same way, timed until the simulator logs the
// handshake's last request.
//
// Usage: quorvane-bench-startup [RUNS [EXCHANGES]]   (defaults 7 and 10000)
// Build it without sanitizers (CMAKE_BUILD_TYPE=Release); run it under xvfb-run for the
// figures of a real X display (otherwise QT_QPA_PLATFORM decides, e.g. offscreen). The figures
// and any failure go to stdout; stderr carries the simulator's request log.

#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/QtProgram.h"
#include "launcher/SimulatedSensor.h"
#include "link/OpenLink.h"
#include "parameters/Transfer.h"
#include "ui/StartUp.h"

namespace {

using Clock = std::chrono::steady_clock;
using qvsim::SimulatedSensor;

constexpr const char* kChildFlag = "--child";
constexpr const char* kProgramName = "quorvane-bench-startup";
constexpr const char* kPanelName = "quorvane-panel";
constexpr const char* kResourceFiles[] = {"QuorvaneV10.uir", "language_ger.lwl",
                                          "language_eng.lwl"};
constexpr int kRssCheckpoint = 1000;
constexpr int kChildLimitMs = 300000;
constexpr int kPanelLimitMs = 30000;
constexpr int kHandshakeRequests = 3;

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// VmRSS of /proc/<pid>/status in kB, or -1.
long rssKb(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Milliseconds since the kernel started this process (its fork), from /proc/self/stat's
// starttime against CLOCK_BOOTTIME; clock-tick resolution, so only a cross-check.
double msSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    // After the command name come the fields from the third on; starttime is the 22nd.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const double startSeconds =
        std::strtod(field.c_str(), nullptr) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    timespec boot{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    return (boot.tv_sec + boot.tv_nsec / 1e9 - startSeconds) * 1000.0;
}

bool panelWindowExposed() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == QLatin1String(qv::kPanelTitle) &&
            widget->windowHandle() != nullptr && widget->windowHandle()->isExposed()) {
            return true;
        }
    }
    return false;
}

// The measured process: the panel's start-up wired as quorvane-panel wires it, then `exchanges`
// reads of the parameters from the sensor's RAM onto the page. Prints one line of key=value pairs.
int runChild(int argc, char** argv, long exchanges) {
    const long long mainNs = nowNs();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvane-panel"));

    qv::QtProgram program;
    qv::PanelContext& ctx = program.ctx;
    if (qv::LoadMainPanel(ctx) < 0) {
        std::printf("error=the panel file did not load\n");
        return 1;
    }
    qv::InitAll(ctx);
    const long long initAllNs = nowNs();
    const double statMs = msSinceProcessStart();
    if (ctx.link.LinkOk != 1) {
        std::printf("error=the first connection attempt failed\n");
        return 1;
    }
    // The handshake's waits run the event loop, so the window is normally exposed by now.
    const QDeadlineTimer exposeLimit(10000);
    while (!panelWindowExposed() && !exposeLimit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (!panelWindowExposed()) {
        std::printf("error=the window was not exposed\n");
        return 1;
    }
    const long long shownNs = nowNs();
    const long rssShown = rssKb("self");

    // With QV_BENCH_TRAFFIC_WINDOW=1 the traffic window is open during the exchanges: its
    // table follows every one of them, and its memory stays bounded by the record's size.
    if (qEnvironmentVariableIntValue("QV_BENCH_TRAFFIC_WINDOW") == 1) {
        program.traffic.open();
    }
    long rssCheckpoint = -1;
    for (long i = 1; i <= exchanges; ++i) {
        const bool read =
            qv::GetPara(ctx, qv::UseLink(ctx, ctx.linkSettings), ctx.memoryTarget).has_value();
        if (!read || ctx.link.LinkOk != 1) {
            std::printf("error=exchange %ld failed\n", i);
            return 1;
        }
        if (i == kRssCheckpoint) {
            rssCheckpoint = rssKb("self");
        }
    }
    const long rssEnd = rssKb("self");
    qv::ShutDown(ctx);
    std::printf(
        "main_ns=%lld initall_ns=%lld shown_ns=%lld stat_ms=%.0f rss_shown_kb=%ld "
        "rss_checkpoint_kb=%ld rss_end_kb=%ld platform=%s\n",
        mainNs, initAllNs, shownNs, statMs, rssShown, rssCheckpoint, rssEnd,
        QGuiApplication::platformName().toLocal8Bit().constData());
    return 0;
}

// A program directory of its own: the resources, a link to `program`, and settings that make
// the panel connect to the simulator on `port` over TCP at once, in English.
bool prepareProgramDir(const QTemporaryDir& dir, const QString& program, int port,
                       std::string& error) {
    const QString binDir = QCoreApplication::applicationDirPath();
    QStringList files(program);
    for (const char* name : kResourceFiles) {
        files << QString::fromLatin1(name);
    }
    for (const QString& name : files) {
        const QByteArray from = (binDir + "/" + name).toLocal8Bit();
        const QByteArray to = dir.filePath(name).toLocal8Bit();
        // A hard link, not a symbolic one: the program finds its directory through
        // /proc/self/exe, which resolves symbolic links.
        if (::link(from.constData(), to.constData()) != 0 &&
            !QFile::copy(QString::fromLocal8Bit(from), QString::fromLocal8Bit(to))) {
            error = "cannot place " + from.toStdString() + " in the program directory";
            return false;
        }
    }
    QFile settings(dir.filePath(QString::fromLatin1(qv::kSettingsFileName)));
    if (!settings.open(QIODevice::WriteOnly)) {
        error = "cannot write the settings file";
        return false;
    }
    const std::string text =
        "[GENERAL INFO]\r\n"
        "FILE TYPE: = \"Panel Settings\"\r\n"
        "SCOPE VERSION: = \"QUORVANE V1.0\"\r\n"
        "PANEL ID: = \"Start-up benchmark\"\r\n"
        "LANGUAGE = 1\r\n\r\n"
        "[IP ADDRESSES]\r\n"
        "LIST ITEMS = 1\r\n"
        "IP ADDR 1 = \"127.0.0.1\"\r\n\r\n"
        "[COMMUNICATION SETTINGS]\r\n"
        "COMPROTOCOL = 1\r\n"
        "COMPORT = 1\r\n"
        "BAUDRATE = 4\r\n"
        "IP ADRESS = \"127.0.0.1\"\r\n"
        "PORT NUMBER = \"" +
        std::to_string(port) + "\"\r\n";
    if (settings.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size())) {
        error = "cannot write the settings file";
        return false;
    }
    return true;
}

struct Run {
    double mainMs = 0;     // spawn to main()
    double initAllMs = 0;  // spawn to InitAll returned with LinkOk 1
    double shownMs = 0;    // spawn to that and the window exposed
    double statMs = 0;     // the same by /proc/self/stat, clock-tick resolution
    long rssShownKb = 0;
    long rssCheckpointKb = 0;
    long rssEndKb = 0;
    long rssGrowthKb = 0;  // from the checkpoint to the end
    double panelMs = 0;    // the real panel: spawn to the handshake's last request logged
    long panelRssKb = 0;   // its VmRSS at that moment
    std::string platform;
};

std::map<std::string, std::string> keyValues(const QByteArray& output) {
    std::map<std::string, std::string> values;
    std::istringstream words(output.toStdString());
    std::string word;
    while (words >> word) {
        const std::size_t eq = word.find('=');
        if (eq != std::string::npos) {
            values[word.substr(0, eq)] = word.substr(eq + 1);
        }
    }
    return values;
}

std::optional<Run> measureChild(long exchanges, std::string& error) {
    SimulatedSensor sensor({"--tcp", "0"});
    QTemporaryDir dir;
    if (!sensor.started()) {
        error = sensor.failure();
        return std::nullopt;
    }
    if (!dir.isValid() ||
        !prepareProgramDir(dir, QString::fromLatin1(kProgramName), sensor.tcpPort(), error)) {
        error = error.empty() ? "no temporary directory" : error;
        return std::nullopt;
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setProgram(dir.filePath(QString::fromLatin1(kProgramName)));
    child.setArguments({QString::fromLatin1(kChildFlag), QString::number(exchanges)});
    const long long spawnNs = nowNs();
    child.start();
    if (!child.waitForFinished(kChildLimitMs)) {
        child.kill();
        child.waitForFinished();
        error = "the measured process did not finish";
        return std::nullopt;
    }
    const QByteArray output = child.readAllStandardOutput();
    auto values = keyValues(output);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
        values.count("shown_ns") == 0) {
        error = "the measured process failed: " + output.trimmed().toStdString();
        return std::nullopt;
    }
    const auto ms = [&](const char* key) { return (std::stoll(values[key]) - spawnNs) / 1e6; };
    Run run;
    run.mainMs = ms("main_ns");
    run.initAllMs = ms("initall_ns");
    run.shownMs = ms("shown_ns");
    run.statMs = std::stod(values["stat_ms"]);
    run.rssShownKb = std::stol(values["rss_shown_kb"]);
    run.rssCheckpointKb = std::stol(values["rss_checkpoint_kb"]);
    run.rssEndKb = std::stol(values["rss_end_kb"]);
    run.rssGrowthKb = run.rssEndKb - run.rssCheckpointKb;
    run.platform = values["platform"];
    return run;
}

// The real panel, spawned the same way; it cannot report, so the simulator's request log
// tells when the handshake's last request arrived.
bool measurePanel(Run& run, std::string& error) {
    SimulatedSensor sensor({"--tcp", "0"});
    QTemporaryDir dir;
    if (!sensor.started()) {
        error = sensor.failure();
        return false;
    }
    if (!dir.isValid() ||
        !prepareProgramDir(dir, QString::fromLatin1(kPanelName), sensor.tcpPort(), error)) {
        error = error.empty() ? "no temporary directory" : error;
        return false;
    }
    QProcess panel;
    panel.setProcessChannelMode(QProcess::ForwardedChannels);
    panel.setProgram(dir.filePath(QString::fromLatin1(kPanelName)));
    const long long spawnNs = nowNs();
    panel.start();
    const QDeadlineTimer limit(kPanelLimitMs);
    bool seen = false;
    while (!limit.hasExpired() && panel.state() != QProcess::NotRunning) {
        if (sensor.requests().size() >= kHandshakeRequests) {
            seen = true;
            break;
        }
        QThread::usleep(500);
    }
    run.panelMs = (nowNs() - spawnNs) / 1e6;
    run.panelRssKb = rssKb(std::to_string(panel.processId()));
    panel.kill();
    panel.waitForFinished();
    if (!seen) {
        error = "the real panel did not complete the handshake";
        return false;
    }
    return true;
}

template <typename T>
double median(std::vector<Run>& runs, T Run::*field) {
    std::vector<double> values;
    for (const Run& run : runs) {
        values.push_back(static_cast<double>(run.*field));
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int fail(const std::string& why) {
    std::printf("%s: %s\n", kProgramName, why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], kChildFlag) == 0) {
        return runChild(argc, argv, std::atol(argv[2]));
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const long exchanges = argc > 2 ? std::max(kRssCheckpoint, std::atoi(argv[2])) : 10000;

    std::printf("Start-up against the simulated sensor over loopback TCP, %d fresh processes\n",
                runs);
    std::printf("(ms from spawn; RSS in kB; the real panel: until the sensor logs ReadRam)\n");
    std::printf("%4s %8s %9s %8s %8s %9s %9s %9s %9s %9s\n", "run", "main", "handshake", "shown",
                "by stat", "RSS", "RSS@1000", "RSS@end", "panel", "panel RSS");
    std::vector<Run> all;
    std::string platform;
    for (int i = 1; i <= runs; ++i) {
        std::string error;
        std::optional<Run> run = measureChild(exchanges, error);
        if (!run) {
            return fail(error);
        }
        if (!measurePanel(*run, error)) {
            return fail(error);
        }
        std::printf("%4d %8.1f %9.1f %8.1f %8.0f %9ld %9ld %9ld %9.1f %9ld\n", i, run->mainMs,
                    run->initAllMs, run->shownMs, run->statMs, run->rssShownKb,
                    run->rssCheckpointKb, run->rssEndKb, run->panelMs, run->panelRssKb);
        std::fflush(stdout);
        platform = run->platform;
        all.push_back(*run);
    }
    std::printf("%4s %8.1f %9.1f %8.1f %8.0f %9.0f %9.0f %9.0f %9.1f %9.0f\n", "med",
                median(all, &Run::mainMs), median(all, &Run::initAllMs), median(all, &Run::shownMs),
                median(all, &Run::statMs), median(all, &Run::rssShownKb),
                median(all, &Run::rssCheckpointKb), median(all, &Run::rssEndKb),
                median(all, &Run::panelMs), median(all, &Run::panelRssKb));
    std::printf(
        "Qt platform: %s; %ld GetPara exchanges after the handshake; RSS growth from "
        "exchange %d to %ld: median %+.0f kB\n",
        platform.c_str(), exchanges, kRssCheckpoint, exchanges, median(all, &Run::rssGrowthKb));
    return 0;
}
