#pragma once

// The system on the real Qt platform (event loop, serial ports, TCP) with the panel model
// loaded, talking to the simulated sensor.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "launcher/SimulatedSensor.h"
#include "link/OpenLink.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "platform/PanelModel.h"
#include "platform/qt/io/QtEventLoop.h"
#include "platform/qt/io/QtSerialPorts.h"
#include "platform/qt/io/QtTcpClient.h"
#include "support/LinkReports.h"
#include "support/NullSystem.h"
#include "support/ScriptedPopups.h"
#include "support/TestPanel.h"
#include "ui/PanelContext.h"
#include "ui/PanelOperator.h"

namespace qv::test {

using qvsim::SimulatedSensor;

inline constexpr int kSimPortNumber = 7;

inline const char* linkName(LinkProtocol link) {
    return link == LINK_TCPIP ? "Tcp" : "Pty";
}

class RealLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(loadMainPanel(ctx)) << resourcePath("QuorvaneV10.uir");
        ctx.app.language = LANGUAGE_ENGLISH;
    }

    // Starts the simulator with `arguments` on the given link; a pseudo-terminal is reachable
    // as serial port kSimPortNumber through the program's ports/.
    void startSensor(LinkProtocol link, QStringList arguments = {}) {
        if (link == LINK_TCPIP) {
            arguments << "--tcp"
                      << "0";
        } else {
            arguments << "--pty" << programDir.filePath("sensor-pty");
        }
        sensor = std::make_unique<SimulatedSensor>(arguments);
        ASSERT_TRUE(sensor->started()) << sensor->failure();
        if (link == LINK_RS232) {
            ASSERT_TRUE(QDir(programDir.path()).mkpath("ports"));
            ASSERT_TRUE(QFile::link(QString::fromStdString(sensor->ptyPath()),
                                    programDir.filePath("ports/COM7")));
        }
    }

    // Starts the simulator with `arguments` on the given link and opens that link to it, as a
    // connection attempt does. The link then counts as working, on the parameter page.
    void connectTo(LinkProtocol link, QStringList arguments = {}) {
        startSensor(link, std::move(arguments));
        if (HasFatalFailure()) {
            return;
        }
        ctx.linkSettings.protocol = link;
        if (link == LINK_TCPIP) {
            ctx.linkSettings.serverName = "127.0.0.1";
            ctx.linkSettings.tcpPort = sensor->tcpPort();
            opened = InitTCP_IP(ctx, ctx.linkSettings);
        } else {
            ctx.linkSettings.comPort = kSimPortNumber;
            opened = InitRS232(ctx, ctx.linkSettings);
        }
        ASSERT_GE(opened.code, 0) << statusBox();
        makeLinkWork(ctx);
    }

    // What the test's last opening of a link came to.
    LinkOpenOutcome opened;

    // Lets the event loop run for `seconds`, as the panel does between callbacks.
    void runEvents(double seconds) {
        const double end = events.timer() + seconds;
        while (events.timer() < end) {
            events.waitForEvents(end - events.timer());
        }
    }

    std::string statusBox() const {
        return ui.text(ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS);
    }
    // The line after a report on the link in use: where it goes, then `what` and an empty line.
    std::string lineAfter(const std::string& what) {
        return UseLink(ctx, ctx.linkSettings).place(LANGUAGE_ENGLISH) + ": " + what + "\n\n";
    }
    // The status box holds `report`, an empty line and one line that starts with the link in
    // use, and nothing else.
    void expectReportAndItsLine(const std::string& report) {
        const std::string box = statusBox();
        const std::string head =
            report + "\n\n" + UseLink(ctx, ctx.linkSettings).place(LANGUAGE_ENGLISH) + ": ";
        EXPECT_EQ(box.substr(0, head.size()), head) << box;
        EXPECT_EQ(box.find('\n', head.size()), box.size() - 2) << box;
        EXPECT_EQ(box.substr(box.size() - 2), "\n\n") << box;
    }
    int activePage() const { return ui.activeTabPage(ctx.panel.mainPanel, MAINP_TABMAIN1); }

    QTemporaryDir programDir;
    QtEventLoop events;
    QtSerialPorts serial{events, programDir.path().toStdString()};
    QtTcpClient tcp{events};
    PanelModel ui;
    ScriptedPopups popups;
    NullSystem system;
    PanelOperator reporter;
    PanelContext ctx{Platform{events, events, serial, tcp, system}, ui, popups, reporter};
    std::unique_ptr<SimulatedSensor> sensor;
};

}  // namespace qv::test
