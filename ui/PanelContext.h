#pragma once

#include <optional>

#include "core/Context.h"
#include "platform/PanelModel.h"
#include "platform/Popups.h"
#include "ui/ControlIds.h"

namespace qv {

// The handles of the loaded panel file: the main panel and its two tab pages (-1 until loaded).
struct PanelHandles {
    int mainPanel = -1;
    int connectionPage = -1;
    int parameterPage = -1;
};

class PanelOperator;
class TrafficMonitor;

// The system's context as the window's code sees it: with the panel model it drives, the
// pop-ups and the handles of the loaded panel. The subsystems below take the plain Context.
struct PanelContext : Context {
    PanelContext(const Platform& platform, PanelModel& model, Popups& popupService,
                 PanelOperator& reporter);

    PanelModel& ui;
    Popups& popups;
    PanelHandles panel;
    // Where the parameters go to and come from, as the RAM, EEPROM and FILE buttons select.
    MemoryTarget memoryTarget = MemoryTarget::Ram;
    // The parameter file the compare table shows beside the page, once one was opened there.
    std::optional<KnownSet> compareFile;
    std::string compareFilePath;
    // The operator closed the window; the program ends once the operation under way returns.
    bool closeRequested = false;
    // The traffic window's logic, where the program has the window.
    TrafficMonitor* trafficMonitor = nullptr;
};

}  // namespace qv
