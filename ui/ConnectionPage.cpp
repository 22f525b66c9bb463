/*
 * Holds the callbacks of the connection page's controls. Each one shows its help on a right click
 * and acts only on commit. Callbacks that talk to the sensor return at once while
 * ctx.app.operationRunning is set. Otherwise they run under an OperationScope between
 * SetButtonsDimmed(ctx, 1) and SetButtonsDimmed(ctx, 0). Editing a link setting dims the accept
 * button, and editing the protocol or the port also dims the buttons that need a working link.
 */
#include "ui/ConnectionPage.h"

#include <optional>
#include <string>

#include "link/BaudRateChange.h"
#include "link/Connection.h"
#include "link/OpenLink.h"
#include "link/Reconnect.h"
#include "link/Scan.h"
#include "link/SerialLink.h"
#include "ui/ConnectionControls.h"
#include "ui/Controls.h"
#include "ui/Help.h"
#include "ui/HwInfoFileDialog.h"
#include "ui/Language.h"
#include "ui/OperationScope.h"
#include "ui/SettingsControls.h"
#include "ui/TrafficMonitor.h"

namespace qv {

int CBF_ButtonTryToConnect(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kTryToConnectHelp);
    }
    if (event == EVENT_COMMIT && !ctx.app.operationRunning) {
        OperationScope scope(ctx);
        SetButtonsDimmed(ctx, 1);
        // The window goes by LinkOk; the attempt has reported how it ended.
        (void)TryToConnect(ctx);
        // The buttons are undimmed only when the link came up, and with that the compare table is
        // refreshed. After a failure they stay dimmed here.
        if (ctx.link.LinkOk == 1) {
            SetButtonsDimmed(ctx, 0);
        }
    }
    return 0;
}

int CBF_ButtonDisconnect(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kDisconnectHelp);
    }
    if (event == EVENT_COMMIT && !ctx.app.operationRunning) {
        OperationScope scope(ctx);
        // The port shown on the page is taken into the settings before the disconnect.
        ctx.linkSettings.comPort = static_cast<std::uint16_t>(getValue(ctx, CONNP_EDIT_COM_PORT));
        Disconnect(ctx);
    }
    return 0;
}

int CBF_ButtonAccept(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        // The help keeps its words; where the settings are kept is the tooltip's.
        return ShowHelp(ctx, kAcceptHelp);
    }
    // Accept is not blocked by a running operation: it stores the settings and brings the
    // parameter page to the front.
    if (event == EVENT_COMMIT) {
        StorePanelSettingsReporting(ctx);
        showParameterPage(ctx);
    }
    return 0;
}

int CBF_ButtonChangeBaudrate(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kChangeBaudrateHelp);
    }
    if (event == EVENT_COMMIT && !ctx.app.operationRunning) {
        OperationScope scope(ctx);
        SetButtonsDimmed(ctx, 1);
        // This also dims the accept button, and SetButtonsDimmed(ctx, 0) afterwards undims none of
        // these three.
        dimLinkDependentButtons(ctx);
        // The change has reported how it ended; the buttons come back either way.
        (void)ChangeBaudrate(ctx);
        SetButtonsDimmed(ctx, 0);
    }
    return 0;
}

int CBF_ButtonGenHwInfoFile(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kGenHwInfoFileHelp);
    }
    if (event == EVENT_COMMIT && !ctx.app.operationRunning) {
        OperationScope scope(ctx);
        SetButtonsDimmed(ctx, 1);
        // A support bundle is offered only when the hardware-info file was actually saved.
        if (GenerateHWInfoFile(ctx, UseLink(ctx, ctx.linkSettings)) == HwInfoResult::Saved) {
            OfferSupportBundleBeside(ctx, ctx.app.hwInfoFilePath);
        }
        SetButtonsDimmed(ctx, 0);
    }
    return 0;
}

int CBF_ButtonFindComPorts(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kFindComPortsHelp);
    }
    if (event == EVENT_COMMIT) {
        // Listing the ports is not blocked by a running operation.
        ListComPorts(ctx);
    }
    return 0;
}

int CBF_ButtonFindSensor(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kFindSensorHelp);
    }
    if (event == EVENT_COMMIT && !ctx.app.operationRunning) {
        OperationScope scope(ctx);
        SetButtonsDimmed(ctx, 1);
        // Only the port the operator chose is probed. The search opens it at every rate, so a
        // link held open on it ends here; Connect opens it again at the rate found.
        const int port = static_cast<int>(getValue(ctx, CONNP_EDIT_COM_PORT));
        CloseSerialLink(ctx);
        // Only an RS-232 link loses its LinkOk; a TCP/IP link's state stays as it was.
        if (ctx.link.LinkOk == 1 && ctx.linkSettings.protocol == LINK_RS232) {
            ClearLinkOk(ctx);
        }
        const std::optional<ScanHit> hit = ScanSerialPort(ctx, port, "");
        if (hit) {
            // The rate found goes both into the control and into the stored settings, so the next
            // connection uses it.
            setValue(ctx, CONNP_EDIT_BAUDRATE, static_cast<int>(hit->baudIndex));
            ctx.linkSettings.baudIndex = static_cast<std::uint16_t>(hit->baudIndex);
        }
        SetButtonsDimmed(ctx, 0);
        // Without a link, accept, baud-rate change and hardware info are dimmed again; with a link
        // they stay as they were.
        if (ctx.link.LinkOk != 1) {
            dimLinkDependentButtons(ctx);
        }
    }
    return 0;
}

int CBF_TgBtnReconnect(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kReconnectHelp);
    }
    if (event == EVENT_COMMIT) {
        // Any non-zero value of the toggle turns reconnecting on; turning it off also stops
        // watching for the sensor.
        ctx.app.reconnectSameSensor = getValue(ctx, CONNP_TGBTN_RECONNECT) != 0;
        if (!ctx.app.reconnectSameSensor) {
            StopWatchingForSensor(ctx);
        }
    }
    return 0;
}

int CBF_EditCommunicationProtocol(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kComProtocolHelp);
    }
    if (event == EVENT_COMMIT) {
        InitConnectPanel(ctx);
        // After a protocol change the last handshake no longer matches the chosen link.
        dimLinkDependentButtons(ctx);
    }
    return 0;
}

int CBF_EditSelectComPort(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kComPortHelp);
    }
    if (event == EVENT_COMMIT) {
        dimLinkDependentButtons(ctx);
    }
    return 0;
}

int CBF_EditSelectBaudrate(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kBaudrateHelp);
    }
    if (event == EVENT_COMMIT) {
        // A new rate dims only the accept button.
        setDimmed(ctx, CONNP_BUTTON_ACCEPT, true);
    }
    return 0;
}

int CBF_StringIpAdress(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kIpAddressHelp);
    }
    if (event == EVENT_COMMIT) {
        setDimmed(ctx, CONNP_BUTTON_ACCEPT, true);
        const std::string text = ReadServerName(ctx);
        // A running exchange keeps the server it talks to; the next attempt reads the field.
        if (!ctx.app.operationRunning) {
            ctx.linkSettings.serverName = text;
        }
        // The history is updated even while an operation runs, and the stored server name is not.
        AddToAddressHistory(ctx, text);
    }
    return 0;
}

int CBF_StringPortNumber(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kPortNumberHelp);
    }
    if (event == EVENT_COMMIT) {
        setDimmed(ctx, CONNP_BUTTON_ACCEPT, true);
    }
    return 0;
}

int CBF_EditID(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    // This control has only its help.
    return event == EVENT_RIGHT_CLICK ? ShowHelp(ctx, kEditIdHelp) : 0;
}

int CBF_EditLanguage(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kLanguageHelp);
    }
    if (event == EVENT_COMMIT) {
        InitLanguage(ctx);
    }
    return 0;
}

int CBF_ButtonTraffic(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    if (event == EVENT_RIGHT_CLICK) {
        return ShowHelp(ctx, kTrafficHelp);
    }
    // Nothing opens when no traffic monitor is attached to the context.
    if (event == EVENT_COMMIT && ctx.trafficMonitor != nullptr) {
        ctx.trafficMonitor->open();
    }
    return 0;
}

int CBF_DispStatus(PanelContext& ctx, int /*panel*/, int /*control*/, int event) {
    // Only a right double click clears the box.
    if (event == EVENT_RIGHT_DOUBLE_CLICK) {
        clearStatusBox(ctx);
    }
    return 0;
}

}  // namespace qv
