// quorvane-cli: the panel's exchange, handshake, transfer and files on the Qt platform, without
// a window. Needs no display.

#include <QCoreApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliOperator.h"
#include "cli/Commands.h"
#include "cli/Options.h"
#include "core/Context.h"
#include "platform/qt/io/QtEventLoop.h"
#include "platform/qt/io/QtSerialPorts.h"
#include "platform/qt/io/QtSystem.h"
#include "platform/qt/io/QtTcpClient.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-cli"));

    qv::QtEventLoop events;
    qv::QtSystem system;
    qv::QtSerialPorts serial{events, system.projectDir()};
    qv::QtTcpClient tcp{events};
    qv::cli::CliOperator op;
    qv::Context ctx{qv::Platform{events, events, serial, tcp, system}, op};

    // The arguments as given; Qt takes none of its own from a QCoreApplication's command line.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int language = qv::cli::LanguageFromLocale(
        std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    return qv::cli::Run(ctx, op, args, language, std::cout, std::cerr);
}
