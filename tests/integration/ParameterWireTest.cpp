// The parameter transfer on the wire: the requests the simulated sensor receives over TCP, and
// what comes back onto the parameter page.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "RealLinkTest.h"
#include "link/OpenLink.h"
#include "parameters/Transfer.h"
#include "ui/PanelMapping.h"

namespace qv::test {
namespace {

using Requests = std::vector<std::string>;

// Drives SendPara and GetPara over TCP against the simulated sensor, comparing the exact request
// frames the sensor logged and the values read back onto the parameter page. It covers both memory
// targets, implausible values and a sensor refusing one order. The constants are the bare store,
// load and RAM-read requests; the parameter write frame, with its data bytes, is spelled out in
// each test. Values enter and leave through the panel controls via showOnPage and pageValues, so
// each test passes through the page mapping both ways.
constexpr char kStoreEeprom[] = "55 03 00 00 00 00 AA 8E";
constexpr char kLoadEeprom[] = "55 04 00 00 00 00 AA 0B";
constexpr char kReadRam[] = "55 02 00 00 00 00 AA B9";

// Turns a set into a tuple of ints, so one EXPECT_EQ compares all four fields and prints them as
// numbers; the braces reject any narrowing conversion.
auto fields(const ParameterSet& s) {
    return std::make_tuple(int{s.controlMode}, int{s.onTime}, int{s.offTime}, int{s.outs});
}

class ParameterWire : public RealLinkTest {
  protected:
    void showOnPage(ParameterSet set) {
        ctx.parameterSet = set;
        SetPanelValues(ctx);
    }
    // Reads the page controls back into ctx.parameterSet, overwriting what it held, and returns a
    // copy of it.
    ParameterSet pageValues() {
        GetPanelValues(ctx);
        return ctx.parameterSet;
    }
};

TEST_F(ParameterWire, SentToEepromAndReadBackFromIt) {
    connectTo(LINK_TCPIP);
    if (HasFatalFailure()) {
        return;
    }
    ctx.memoryTarget = MemoryTarget::Eeprom;
    showOnPage({1, 500, 100, 0x1F});
    // With the EEPROM target, sending writes RAM and then orders a store: two requests, in that
    // order.
    SendPara(ctx);
    EXPECT_EQ(ctx.link.LinkOk, 1) << statusBox();
    EXPECT_EQ(sensor->requests(),
              (Requests{"55 01 00 00 08 00 DC E0 01 00 F4 01 64 00 1F 00", kStoreEeprom}));

    // Clears the page so the values checked next can only have come from the sensor.
    showOnPage({0, 0, 0, 0});
    (void)GetPara(ctx, UseLink(ctx, ctx.linkSettings), ctx.memoryTarget);
    EXPECT_EQ(ctx.link.LinkOk, 1) << statusBox();
    EXPECT_EQ(fields(pageValues()), fields({1, 500, 100, 0x1F}));
    // Reading with the EEPROM target loads EEPROM into RAM first and then reads RAM.
    EXPECT_EQ(sensor->requests(), (Requests{"55 01 00 00 08 00 DC E0 01 00 F4 01 64 00 1F 00",
                                            kStoreEeprom, kLoadEeprom, kReadRam}));
    EXPECT_EQ(statusBox(), "");
}

TEST_F(ParameterWire, RamTargetNeitherStoresNorLoads) {
    // The simulator starts with control mode 2, on time 1000, off time 2000 and outputs 0x0A in
    // RAM.
    connectTo(LINK_TCPIP, {"--ram", "2,1000,2000,0x0A"});
    if (HasFatalFailure()) {
        return;
    }
    ctx.memoryTarget = MemoryTarget::Ram;
    (void)GetPara(ctx, UseLink(ctx, ctx.linkSettings), ctx.memoryTarget);
    EXPECT_EQ(fields(pageValues()), fields({2, 1000, 2000, 0x0A}));
    // 0x0A: outputs 2 and 4.
    EXPECT_EQ(ui.value(ctx.panel.parameterPage, PARAP_TGBTN_OUT1), 0);
    EXPECT_NE(ui.value(ctx.panel.parameterPage, PARAP_TGBTN_OUT2), 0);
    EXPECT_NE(ui.value(ctx.panel.parameterPage, PARAP_TGBTN_OUT4), 0);
    SendPara(ctx);
    // With the RAM target, the read is a RAM read alone and the send a RAM write alone, with no
    // load or store.
    EXPECT_EQ(sensor->requests(),
              (Requests{kReadRam, "55 01 00 00 08 00 4A 2C 02 00 E8 03 D0 07 0A 00"}));
    EXPECT_EQ(statusBox(), "");
}

TEST_F(ParameterWire, ImplausibleSetIsReportedAndStillStored) {
    connectTo(LINK_TCPIP);
    if (HasFatalFailure()) {
        return;
    }
    ctx.memoryTarget = MemoryTarget::Eeprom;
    // On time 0 and off time 65000 are outside what the sensor accepts.
    showOnPage({0, 0, 65000, 0});
    SendPara(ctx);
    expectLinkErrorReport(
        ctx,
        "Message!\n2 Parameter in RAM did not pass plausibility check and were set to default "
        "value!");
    // The set is still written and stored, although the sensor reported two of its values.
    EXPECT_EQ(sensor->requests(),
              (Requests{"55 01 00 00 08 00 5E D0 00 00 00 00 E8 FD 00 00", kStoreEeprom}));
}

TEST_F(ParameterWire, ImplausibleEepromIsReportedAndTheCorrectedRamShown) {
    connectTo(LINK_TCPIP, {"--eeprom", "7,0,1,0x40"});
    if (HasFatalFailure()) {
        return;
    }
    ctx.memoryTarget = MemoryTarget::Eeprom;
    (void)GetPara(ctx, UseLink(ctx, ctx.linkSettings), ctx.memoryTarget);
    EXPECT_EQ(statusBox(),
              "Message!\n3 Parameter from EEPROM did not pass plausibility check and were set to "
              "default value!\n\n");
    // After the report the connection page, where the status box is, is the active tab, while the
    // link still counts as working.
    EXPECT_EQ(activePage(), CONNECTION_PAGE_INDEX);
    EXPECT_EQ(ctx.link.LinkOk, 1);
    EXPECT_EQ(sensor->requests(), (Requests{kLoadEeprom, kReadRam}));
    // Traced: control mode 7 became 0, on time 0 became 500 and outputs 0x40 became 0, while off
    // time 1 was kept; that makes the three values the message counts.
    EXPECT_EQ(fields(pageValues()), fields({0, 500, 1, 0}));
}

// A sequence in which the simulator answers one order with error reply 2: the order number as text
// for --fault-order, whether to send or read, and the requests expected before the sequence stops.
struct FailingOrderCase {
    const char* name;
    const char* order;
    bool send;
    Requests requests;
};

void PrintTo(const FailingOrderCase& c, std::ostream* os) {
    *os << c.name;
}

class FailingOrder : public ParameterWire, public testing::WithParamInterface<FailingOrderCase> {};

TEST_P(FailingOrder, StopsTheSequence) {
    // Only the named order gets the error reply; the simulator answers the others normally.
    connectTo(LINK_TCPIP, {"--error-reply", "2", "--fault-order", GetParam().order});
    if (HasFatalFailure()) {
        return;
    }
    ctx.memoryTarget = MemoryTarget::Eeprom;
    showOnPage({1, 500, 100, 0x1F});
    if (GetParam().send) {
        SendPara(ctx);
    } else {
        (void)GetPara(ctx, UseLink(ctx, ctx.linkSettings), ctx.memoryTarget);
    }
    expectLinkErrorReport(ctx, "Communication error! \nYou may have to reduce baudrate!");
    // The list ends at the failing order: nothing after it is sent.
    EXPECT_EQ(sensor->requests(), GetParam().requests);
    // What the operator entered stays on the page.
    EXPECT_EQ(fields(pageValues()), fields({1, 500, 100, 0x1F}));
}

// Order 1 fails during a send, so no store follows; order 4 fails during a read, so no RAM read
// follows.
INSTANTIATE_TEST_SUITE_P(
    Orders, FailingOrder,
    testing::Values(FailingOrderCase{"WriteRamSendsNoStore",
                                     "1",
                                     true,
                                     {"55 01 00 00 08 00 DC E0 01 00 F4 01 64 00 1F 00"}},
                    FailingOrderCase{"LoadEepromSendsNoRead", "4", false, {kLoadEeprom}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qv::test
