#pragma once

// The Qt platform wired to the system, as quorvane-panel runs it; the start-up benchmark runs the
// same wiring. A QApplication must exist before and outlive it.

#include "platform/PanelModel.h"
#include "platform/qt/io/QtEventLoop.h"
#include "platform/qt/io/QtSerialPorts.h"
#include "platform/qt/io/QtSystem.h"
#include "platform/qt/io/QtTcpClient.h"
#include "platform/qt/view/QtPanelView.h"
#include "platform/qt/view/QtPopups.h"
#include "platform/qt/view/QtTrafficWindow.h"
#include "ui/PanelContext.h"
#include "ui/PanelOperator.h"
#include "ui/TrafficMonitor.h"

namespace qv {

struct QtProgram {
    QtEventLoop events;
    QtSystem system;
    QtSerialPorts serial{events, system.projectDir()};
    QtTcpClient tcp{events};
    PanelModel ui;
    QtPopups popups;
    PanelOperator reporter;
    PanelContext ctx{Platform{events, events, serial, tcp, system}, ui, popups, reporter};
    // The traffic is recorded from the start, so the window shows what came before it opened.
    QtTrafficWindow trafficWindow;
    TrafficMonitor traffic{ctx, trafficWindow};
    // The view watches the model from the start, so the window appears as the panel is shown.
    // Declared after the context, it goes first: no widget event can reach a callback (which
    // holds the context) once the context is gone.
    QtPanelView view{ui};
};

}  // namespace qv
