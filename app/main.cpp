#include <QApplication>
#include <cstdlib>

#include "core/Context.h"
#include "platform/PanelModel.h"
#include "platform/qt/io/QtEventLoop.h"
#include "platform/qt/io/QtSerialPorts.h"
#include "platform/qt/io/QtSystem.h"
#include "platform/qt/io/QtTcpClient.h"
#include "platform/qt/view/QtPanelView.h"
#include "platform/qt/view/QtPopups.h"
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
    defaultMessageHandler = qInstallMessageHandler(startUpMessageHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(defaultMessageHandler);
    QApplication::setApplicationName(QStringLiteral("quorvane-panel"));

    qv::QtEventLoop events;
    qv::QtSystem system;
    qv::QtSerialPorts serial(events, system.projectDir());
    qv::QtTcpClient tcp(events);
    qv::PanelModel ui;
    qv::QtPopups popups;
    qv::Context ctx(qv::Platform{ui, popups, events, events, serial, tcp, system});
    // The view watches the model from the start, so the window appears as the panel is shown.
    // Declared after the context, it goes first: no widget event can reach a callback (which
    // holds the context) once the context is gone.
    qv::QtPanelView view(ui);
    if (qv::LoadMainPanel(ctx) < 0) {
        return -1;
    }
    qv::InitAll(ctx);
    // A close chosen during the first connection attempt is pending: the loop returns at once.
    ctx.events.runUserInterface();
    qv::ShutDown(ctx);
    return 0;
}
