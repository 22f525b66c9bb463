#pragma once

// A Context on the in-memory platform with the recording operator and no window, for the tests
// of the subsystems below it: what a subsystem reports shows in sys.op.
//
// TestSystem owns a FakeClock, a FakeEventLoop, InMemorySerialPorts, InMemoryTcpClient, a
// NullSystem and a RecordingOperator; ctx is the context on all of them, with the AppState
// defaults. SystemTest is the GoogleTest fixture around it.

#include <gtest/gtest.h>

#include <string>

#include "core/Context.h"
#include "link/OpenLink.h"
#include "support/FakeEventLoop.h"
#include "support/InMemorySerialPorts.h"
#include "support/InMemoryTcpClient.h"
#include "support/NullSystem.h"
#include "support/RecordingOperator.h"

namespace qv::test {

struct TestSystem {
    const std::string& statusBox() const { return op.statusBox(); }

    FakeClock clock;
    FakeEventLoop events{clock};
    InMemorySerialPorts serial{events};
    InMemoryTcpClient tcp{events};
    NullSystem system;
    RecordingOperator op;
    Context ctx{Platform{events, clock, serial, tcp, system}, op};
};

class SystemTest : public ::testing::Test {
  protected:
    TestSystem sys;
    Context& ctx = sys.ctx;
    RecordingOperator& op = sys.op;
    // What the test's last opening of a link came to.
    LinkOpenOutcome opened;
};

}  // namespace qv::test
