#pragma once

// The panel with every callback bound, a fake sensor behind both in-memory links and the
// program's texts in English: the operator's clicks run what they run in the program.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FakeSensor.h"
#include "support/TestPanel.h"
#include "ui/Callbacks.h"
#include "ui/ConnectionControls.h"
#include "ui/Controls.h"

namespace qv::test {

inline constexpr int kSensorPort = 3;

inline constexpr const char* kReadFirmwareIdRequest = "55 07 00 00 00 00 AA 52";
inline constexpr const char* kReadSerialNumberRequest = "55 0F 00 00 00 00 AA F3";
inline constexpr const char* kReadRamRequest = "55 02 00 00 00 00 AA B9";

class UiTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ctx.app.language = LANGUAGE_ENGLISH;
        BindCallbacks(ctx);
        MakeAddressCombo(ctx);
        sensor.listenOnSerial(kSensorPort);
        sensor.listenOnTcp();
    }

    void chooseSerial(int port = kSensorPort) {
        panel.ui.setValue(ctx.panel.connectionPage, CONNP_EDIT_COM_PROTOCOL, LINK_RS232);
        panel.ui.setValue(ctx.panel.connectionPage, CONNP_EDIT_COM_PORT, port);
        InitConnectPanel(ctx);
    }
    void chooseTcp() {
        panel.ui.setValue(ctx.panel.connectionPage, CONNP_EDIT_COM_PROTOCOL, LINK_TCPIP);
        panel.ui.setText(ctx.panel.connectionPage, CONNP_STRING_IP_ADRESS, "sensor");
        panel.ui.setText(ctx.panel.connectionPage, CONNP_STRING_PORT_NUMBER, "5000");
        InitConnectPanel(ctx);
    }
    void choose(LinkProtocol link) {
        if (link == LINK_TCPIP) {
            chooseTcp();
        } else {
            chooseSerial();
        }
    }

    // The operator's click on a connection-page or main-panel button.
    int click(ConnectionPageControl control) {
        return panel.ui.dispatchControlEvent(ctx.panel.connectionPage, control, EVENT_COMMIT);
    }
    int click(MainPanelControl control) {
        return panel.ui.dispatchControlEvent(ctx.panel.mainPanel, control, EVENT_COMMIT);
    }

    bool dimmed(ConnectionPageControl c) const { return isDimmed(ctx, c); }
    bool dimmed(MainPanelControl c) const { return isDimmed(ctx, c); }
    // Accept, change baud rate, hardware info: true where usable.
    std::vector<bool> linkDependentUsable() const {
        return {!dimmed(CONNP_BUTTON_ACCEPT), !dimmed(CONNP_BUTTON_CHANGE_BAUDRATE),
                !dimmed(CONNP_BUTTON_GEN_HW_INFO_FILE)};
    }

    // The pop-ups of the kind asked, in order.
    std::vector<ScriptedPopups::Call> popups(ScriptedPopups::Kind kind) const {
        std::vector<ScriptedPopups::Call> found;
        for (const auto& call : panel.popups.calls()) {
            if (call.kind == kind) {
                found.push_back(call);
            }
        }
        return found;
    }

    FakeSensor sensor{panel.serial, panel.tcp};
};

}  // namespace qv::test
