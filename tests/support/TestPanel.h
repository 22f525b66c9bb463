#pragma once

// A PanelContext on fakes with the real panel model and the panel's Operator, for tests of the
// system's own code: whatever a subsystem reports shows in the status box, the dimming and the
// pages, as in the window.
//
// TestPanel owns a FakeClock, a FakeEventLoop, ScriptedPopups, InMemorySerialPorts,
// InMemoryTcpClient, a NullSystem, a real PanelModel with the panel file loaded from the
// build's resource directory and the PanelOperator; ctx is the context on all of them, with
// ctx.panel.mainPanel, ctx.panel.connectionPage (tab page 0) and ctx.panel.parameterPage (tab page
// 1) filled. Nothing else of start-up has run: the main panel is not displayed, no callbacks are
// bound, the language is the AppState default.
//
// PanelTest is the GoogleTest fixture around it; its SetUp fails the test when the panel file
// did not load.

#include <gtest/gtest.h>

#include <string>

#include "platform/PanelModel.h"
#include "support/FakeEventLoop.h"
#include "support/InMemorySerialPorts.h"
#include "support/InMemoryTcpClient.h"
#include "support/NullSystem.h"
#include "support/ScriptedPopups.h"
#include "ui/PanelContext.h"
#include "ui/PanelOperator.h"

namespace qv::test {

// A file that the build copies beside the program (panel file, language files).
std::string resourcePath(const std::string& fileName);

// Loads the panel file into ctx.ui and fills ctx.panel.mainPanel and the two page handles.
bool loadMainPanel(PanelContext& ctx);

struct TestPanel {
    // Without `loadPanel` the model stays empty, for tests of start-up itself.
    explicit TestPanel(bool loadPanel = true);

    bool loaded() const {
        return ctx.panel.mainPanel > 0 && ctx.panel.connectionPage > 0 &&
               ctx.panel.parameterPage > 0;
    }
    std::string statusBox() const;
    int activePage() const;  // the active tab page index of MAINP_TABMAIN1
    bool dimmed(int panel, int control) const { return ui.dimmed(panel, control); }

    FakeClock clock;
    FakeEventLoop events{clock};
    ScriptedPopups popups;
    InMemorySerialPorts serial{events};
    InMemoryTcpClient tcp{events};
    NullSystem system;
    PanelModel ui;
    PanelOperator reporter;
    PanelContext ctx{Platform{events, clock, serial, tcp, system}, ui, popups, reporter};
};

class PanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(panel.loaded()) << "panel file not loaded: " << resourcePath("QuorvaneV10.uir");
    }

    TestPanel panel;
    PanelContext& ctx = panel.ctx;
};

}  // namespace qv::test
