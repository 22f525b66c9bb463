#pragma once

#include <memory>

#include "core/Link.h"
#include "core/Operator.h"
#include "core/State.h"
#include "core/TrafficEntry.h"
#include "platform/EventLoop.h"
#include "platform/SerialPorts.h"
#include "platform/System.h"
#include "platform/TcpClient.h"

namespace qv {

// The platform services the system runs on.
struct Platform {
    EventLoop& events;
    Clock& clock;
    SerialPorts& serial;
    TcpClient& tcp;
    System& system;
};

// Everything that exists once per run. main creates one; tests create a fresh one per test.
struct Context {
    Context(const Platform& platform, Operator& reporter)
        : op(reporter),
          events(platform.events),
          clock(platform.clock),
          serial(platform.serial),
          tcp(platform.tcp),
          system(platform.system) {}

    Operator& op;
    EventLoop& events;
    Clock& clock;
    SerialPorts& serial;
    TcpClient& tcp;
    System& system;

    AppState app;
    LinkSettings linkSettings;
    LinkState link;
    ProtocolState proto;
    ParameterSet parameterSet;
    // The sensor's RAM and EEPROM as this connection's transfers left them.
    SensorKnowledge known;
    // The link the link settings name, opened or not, and the settings it was made for; none
    // before the first use. Only the link library (UseLink) makes it, never while an exchange
    // runs on it.
    std::unique_ptr<Link> openLink;
    LinkSettings openLinkSettings;
    // Who watches the exchange, if anyone (the traffic window, a trace file).
    TrafficObserver* traffic = nullptr;

    [[nodiscard]] const char* text(const BilingualText& t) const { return t.in(app.language); }
};

}  // namespace qv
