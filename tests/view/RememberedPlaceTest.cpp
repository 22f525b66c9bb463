// The windows' remembered places on the offscreen platform: a settings file whose places are
// off every screen or out of any range opens both windows on the screen, and closing the main
// window stores where they are.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <string>

#include "platform/qt/view/QtPanelView.h"
#include "platform/qt/view/QtTrafficWindow.h"
#include "support/TempDir.h"
#include "support/TestPanel.h"
#include "ui/Callbacks.h"
#include "ui/SettingsControls.h"
#include "ui/TrafficMonitor.h"

namespace qv {
namespace {

using testing::readBytes;
using testing::writeBytes;

// Both places off every screen: the main window at the largest int and taller than any screen,
// the traffic window where a 16-bit coordinate would wrap.
const char* const kHostileFile =
    "[GENERAL INFO]\r\n"
    "FILE TYPE: = \"Panel Settings\"\r\n"
    "\r\n"
    "[PANEL POSITION]\r\n"
    "MAINPANEL FULLSCREEN = 0\r\n"
    "MAINPANEL LEFT = 2147483647\r\n"
    "MAINPANEL TOP = -5000\r\n"
    "MAINPANEL WIDTH = 386\r\n"
    "MAINPANEL HEIGHT = 100000\r\n"
    "\r\n"
    "[TRAFFIC WINDOW]\r\n"
    "LEFT = -100000\r\n"
    "TOP = 200\r\n"
    "WIDTH = 1000\r\n"
    "HEIGHT = 420\r\n";

// The window as the program wires it, on the fakes of the test panel.
class RememberedPlaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(panel.loaded());
        // The expected places below are worked out for the offscreen platform's one screen.
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
        ctx.app.projectDir = dir.path().string();
        ctx.app.settingsFilePath = dir.file("PanelSettings.cfg");
        BindCallbacks(ctx);
    }

    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    testing::TempDir dir;
    test::TestPanel panel;
    PanelContext& ctx = panel.ctx;
    QtTrafficWindow trafficWindow;
    TrafficMonitor traffic{ctx, trafficWindow};
    QtPanelView view{panel.ui};
};

TEST_F(RememberedPlaceTest, PlacesOffEveryScreenOpenOnItAndCloseStoresThem) {
    writeBytes(ctx.app.settingsFilePath, kHostileFile);
    LoadPanelSettings(ctx);
    ctx.ui.displayPanel(ctx.panel.mainPanel);
    traffic.open();

    QWidget* main = view.window(ctx.panel.mainPanel);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(main->isVisible());
    // As high as the screen and centred on it.
    EXPECT_EQ(main->geometry(), QRect(207, 0, 386, 800));
    ASSERT_NE(trafficWindow.window(), nullptr);
    EXPECT_EQ(trafficWindow.window()->geometry(), QRect(0, 190, 800, 420));

    main->close();

    const std::string stored = readBytes(ctx.app.settingsFilePath);
    EXPECT_NE(stored.find("[PANEL POSITION]\r\nMAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = "
                          "207\r\nMAINPANEL TOP = 0\r\nMAINPANEL WIDTH = 386\r\nMAINPANEL "
                          "HEIGHT = 800\r\n\r\n"),
              std::string::npos)
        << stored;
    EXPECT_NE(stored.find("[TRAFFIC WINDOW]\r\nLEFT = 0\r\nTOP = 190\r\nWIDTH = 800\r\n"
                          "HEIGHT = 420\r\n"),
              std::string::npos)
        << stored;
}

TEST_F(RememberedPlaceTest, ASanePlaceOpensAsItWasAndWhereTheOperatorMovedItIsStored) {
    writeBytes(ctx.app.settingsFilePath,
               "[GENERAL INFO]\r\nFILE TYPE: = \"Panel Settings\"\r\n\r\n[PANEL POSITION]\r\n"
               "MAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 10\r\nMAINPANEL TOP = 40\r\n"
               "MAINPANEL WIDTH = 450\r\nMAINPANEL HEIGHT = 690\r\n");
    LoadPanelSettings(ctx);
    ctx.ui.displayPanel(ctx.panel.mainPanel);
    QWidget* main = view.window(ctx.panel.mainPanel);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->geometry(), QRect(10, 40, 450, 690));

    // The operator moves it; the window system reports where its inside went.
    main->setGeometry(120, 30, 450, 690);
    main->close();

    EXPECT_NE(readBytes(ctx.app.settingsFilePath)
                  .find("[PANEL POSITION]\r\nMAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = "
                        "120\r\nMAINPANEL TOP = 30\r\nMAINPANEL WIDTH = 450\r\nMAINPANEL HEIGHT = "
                        "690\r\n\r\n"),
              std::string::npos)
        << readBytes(ctx.app.settingsFilePath);
}

}  // namespace
}  // namespace qv
