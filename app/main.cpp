#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include "app/QtProgram.h"
#include "core/Version.h"
#include "platform/qt/io/QtSystem.h"
#include "ui/StartUp.h"

namespace {

QtMessageHandler defaultMessageHandler = nullptr;

// Without a window system the program cannot run. Qt ends such a start with a fatal message
// and an abort; the program says in one line what it lacks and ends with -1 instead, as when
// its panel file is missing. Qt's own lines before it tell an expert which plugin failed.
void startUpMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fputs(
            "quorvane-panel: needs a graphical desktop, but none could be opened "
            "(DISPLAY or WAYLAND_DISPLAY is not set or not reachable)\n",
            stderr);
        std::fflush(stderr);
        std::_Exit(-1);
    }
    defaultMessageHandler(type, context, text);
}

// The usage, with the settings file of this copy of the program. A core application suffices to
// find it, so that no display is needed; nothing is created on the way.
void printUsage(int argc, char** argv, std::FILE* out) {
    QCoreApplication core(argc, argv);
    const qv::ProgramDirs dirs = qv::RunningProgramDirs();
    const QString settings = QDir::toNativeSeparators(dirs.project + QLatin1Char('/') +
                                                      QLatin1String(qv::kSettingsFileName));
    std::fprintf(
        out,
        "Usage: quorvane-panel [--help | --version]\n"
        "\n"
        "The QUORVANE V1.0 control panel: connects to a QUORVANE sensor over a serial port or\n"
        "TCP, reads and sends its parameters and saves its hardware information. It opens a\n"
        "window and needs a graphical desktop (DISPLAY or WAYLAND_DISPLAY).\n"
        "\n"
        "Options:\n"
        "  --help     show this text and exit\n"
        "  --version  show the version and exit\n"
        "\n"
        "Settings are kept in %s\n"
        "(an installed panel keeps them in $XDG_CONFIG_HOME/quorvane-panel, by default\n"
        "~/.config/quorvane-panel; any other copy beside its executable).\n",
        settings.toLocal8Bit().constData());
}

// Qt's own options that a desktop or a user may pass to any Qt program; QApplication takes
// them out of the arguments. Those in the first list take a value as the next argument.
bool isQtOptionWithValue(std::string_view arg) {
    static constexpr std::array<std::string_view, 14> kWithValue{
        "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
        "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
        "display",     "geometry",           "title",         "name"};
    return std::find(kWithValue.begin(), kWithValue.end(), arg) != kWithValue.end();
}

bool isQtFlag(std::string_view arg) {
    static constexpr std::array<std::string_view, 5> kFlags{"reverse", "widgetcount", "nograb",
                                                            "dograb", "sync"};
    return std::find(kFlags.begin(), kFlags.end(), arg) != kFlags.end();
}

enum class Request { Run, Help, Version, Wrong };

struct Arguments {
    Request request = Request::Run;
    std::string wrong;  // what was not understood
};

// The panel takes no file and no option of its own besides --help and --version; a mistyped
// option or a file name must not open the window as if nothing had been said.
[[nodiscard]] Arguments readArguments(int argc, char** argv) {
    Arguments result;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--version") {
            return {Request::Version, {}};
        }
        if (arg == "--help" || arg == "-h") {
            return {Request::Help, {}};
        }
        if (result.request == Request::Wrong) {
            continue;
        }
        std::string_view name = arg;
        if (name.size() > 1 && name[0] == '-') {
            name.remove_prefix(name.size() > 2 && name[1] == '-' ? 2 : 1);
            const std::string_view bare = name.substr(0, name.find('='));
            if (isQtFlag(name)) {
                continue;
            }
            if (isQtOptionWithValue(bare)) {
                if (bare == name && i + 1 < argc) {
                    ++i;  // its value
                }
                continue;
            }
            result = {Request::Wrong, "unknown option '" + std::string(arg) + "'"};
        } else {
            result = {Request::Wrong,
                      "takes no file or other argument, but was given '" + std::string(arg) + "'"};
        }
    }
    return result;
}

// The end of a session (SIGTERM, SIGHUP) or Ctrl+C in the terminal ends the panel as closing its
// window does, settings stored. The handler only writes a byte; the event loop does the rest.
int signalPipe[2] = {-1, -1};

void onEndSignal(int) {
    const char byte = 1;
    // Nothing to do when the pipe is full: a close is on its way already.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void closeOnEndSignals(qv::PanelContext& ctx, QObject* owner) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        return;  // the signals then end the program as they always do
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [&ctx] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        ctx.ui.dispatchPanelEvent(ctx.panel.mainPanel, qv::EVENT_CLOSE);
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // A second signal ends the program at once, as it always did: a pop-up may be waiting for
    // an answer before the close can run.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so that it needs no window system.
    const Arguments arguments = readArguments(argc, argv);
    switch (arguments.request) {
        case Request::Version:
            std::printf("quorvane-panel %s (%s)\n", QV_VERSION, qv::kPanelVersion);
            return 0;
        case Request::Help:
            printUsage(argc, argv, stdout);
            return 0;
        case Request::Wrong:
            std::fprintf(stderr, "quorvane-panel: %s\n\n", arguments.wrong.c_str());
            printUsage(argc, argv, stderr);
            return 2;
        case Request::Run:
            break;
    }
    defaultMessageHandler = qInstallMessageHandler(startUpMessageHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(defaultMessageHandler);
    QApplication::setApplicationName(QStringLiteral("quorvane-panel"));

    qv::QtProgram program;
    qv::PanelContext& ctx = program.ctx;
    if (qv::LoadMainPanel(ctx) < 0) {
        return -1;
    }
    closeOnEndSignals(ctx, &app);
    qv::InitAll(ctx);
    // A close chosen during the first connection attempt is pending: the loop returns at once.
    ctx.events.runUserInterface();
    qv::ShutDown(ctx);
    return 0;
}
