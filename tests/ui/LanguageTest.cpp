// The operator's language: the panel's fixed texts from the language files, the program's own
// texts chosen when they are shown.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"
#include "ui/UiFixture.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class Language : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        panel.system.setDataDir(fs::path(resourcePath("QuorvaneV10.uir")).parent_path().string());
    }
    void choose(int language) {
        panel.ui.operatorSetValue(ctx.panel.connectionPage, CONNP_EDIT_LANGUAGE, language);
    }
    // A label, a ring item and a tab label, each from another panel.
    std::vector<std::string> panelTexts() const {
        const ControlState* mode = panel.ui.control(ctx.panel.parameterPage, PARAP_EDIT_CTRL_MODE);
        const ControlState* tab = panel.ui.control(ctx.panel.mainPanel, MAINP_TABMAIN1);
        return {panel.ui.label(ctx.panel.mainPanel, MAINP_BUTTON_FILE), mode->items.at(0).label,
                tab->pages.at(CONNECTION_PAGE_INDEX).label};
    }
};

TEST_F(Language, SwitchingChangesThePanelBothWaysAndLeavesWrittenTextAlone) {
    using V = std::vector<std::string>;
    appendToStatusBox(ctx, "Try to connect!\n");
    choose(LANGUAGE_GERMAN);
    EXPECT_EQ(ctx.app.language, LANGUAGE_GERMAN);
    EXPECT_EQ(panelTexts(), (V{"DATEI", "STATISCH", "Verbindung"}));
    EXPECT_EQ(panel.statusBox(), "Try to connect!\n");

    // The next text the program makes is German.
    chooseSerial();
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    EXPECT_EQ(panel.statusBox().substr(0, 35), "Try to connect!\nVerbindungsaufbau!\n");

    choose(LANGUAGE_ENGLISH);
    EXPECT_EQ(ctx.app.language, LANGUAGE_ENGLISH);
    EXPECT_EQ(panelTexts(), (V{"FILE", "STATIC", "Connection"}));
    EXPECT_NE(panel.statusBox().find("Seriennummer: 4711"), std::string::npos);
}

// The accept button's tooltip says where the settings are kept, in the chosen language, also
// when the language file is missing.
TEST_F(Language, TheAcceptButtonTellsWhereTheSettingsAreKept) {
    ctx.app.settingsFilePath = "operator/.config/quorvane-panel/PanelSettings.cfg";
    const auto tooltip = [&] {
        return panel.ui.control(ctx.panel.connectionPage, CONNP_BUTTON_ACCEPT)->tooltip;
    };
    choose(LANGUAGE_GERMAN);
    EXPECT_EQ(tooltip(),
              "Die Einstellungen werden gespeichert in:\n"
              "operator/.config/quorvane-panel/PanelSettings.cfg");
    choose(LANGUAGE_ENGLISH);
    EXPECT_EQ(tooltip(),
              "The settings are kept in:\noperator/.config/quorvane-panel/PanelSettings.cfg");
    qv::testing::TempDir empty;
    panel.system.setDataDir(empty.path().string());
    choose(LANGUAGE_GERMAN);
    EXPECT_EQ(tooltip(),
              "Die Einstellungen werden gespeichert in:\n"
              "operator/.config/quorvane-panel/PanelSettings.cfg");
}

TEST_F(Language, MissingLanguageFileKeepsThePanelTextsWhileMessagesFollow) {
    qv::testing::TempDir empty;
    const auto before = panelTexts();
    panel.system.setDataDir(empty.path().string());
    choose(LANGUAGE_GERMAN);
    EXPECT_EQ(panelTexts(), before);
    EXPECT_TRUE(panel.popups.calls().empty());
    chooseSerial();
    click(CONNP_BUTTON_TRY_TO_CONNECT);
    EXPECT_EQ(panel.statusBox().rfind("Verbindungsaufbau!\n", 0), 0u);
}

}  // namespace
}  // namespace qv::test
