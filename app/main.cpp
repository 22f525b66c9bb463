#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
int printUsage(int argc, char** argv) {
    QCoreApplication core(argc, argv);
    const qv::ProgramDirs dirs = qv::RunningProgramDirs();
    const QString settings = QDir::toNativeSeparators(dirs.project + QLatin1Char('/') +
                                                      QLatin1String(qv::kSettingsFileName));
    std::printf(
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
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so that it needs no window system.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quorvane-panel %s (%s)\n", QV_VERSION, qv::kPanelVersion);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            return printUsage(argc, argv);
        }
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
    qv::InitAll(ctx);
    // A close chosen during the first connection attempt is pending: the loop returns at once.
    ctx.events.runUserInterface();
    qv::ShutDown(ctx);
    return 0;
}
