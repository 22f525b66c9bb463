#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/QtProgram.h"
#include "core/Version.h"
#include "ui/StartUp.h"

namespace {

QtMessageHandler defaultMessageHandler = nullptr;

// Without a window system the program cannot run. Qt ends such a start with a fatal message
// and an abort; the program ends with -1 instead, as when its panel file is missing.
void startUpMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::_Exit(-1);
    }
    defaultMessageHandler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so that it needs no window system.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quorvane-panel %s (%s)\n", QV_VERSION, qv::kPanelVersion);
            return 0;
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
