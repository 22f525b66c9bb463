// What the program knows of the sensor's RAM and EEPROM after each transfer, and the read of the
// EEPROM that leaves the sensor running what it ran.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/Connection.h"
#include "link/OpenLink.h"
#include "parameters/Compare.h"
#include "parameters/Transfer.h"
#include "protocol/Frame.h"
#include "support/FakeSensor.h"
#include "support/LinkReportTexts.h"
#include "support/SystemTest.h"

namespace qv {

// Lets gtest print a ParameterSet as {controlMode, onTime, offTime, outs} when an EXPECT_EQ on two
// sets fails, instead of dumping its bytes.
static void PrintTo(const ParameterSet& s, std::ostream* os) {
    *os << "{" << s.controlMode << ", " << s.onTime << ", " << s.offTime << ", " << s.outs << "}";
}

namespace {

// Each constant is the exact text FakeSensor records for one request, so a sequence check is plain
// string equality on sensor.requests().
constexpr const char* kReadRam = "55 02 00 00 00 00 AA B9";
constexpr const char* kLoadEeprom = "55 04 00 00 00 00 AA 0B";
constexpr const char* kStoreEeprom = "55 03 00 00 00 00 AA 8E";
// WriteRam of {1, 500, 100, 0x1F}, the sensor's RAM in these tests.
constexpr const char* kWriteRamOfRam = "55 01 00 00 08 00 DC E0 01 00 F4 01 64 00 1F 00";

// kRam and kEeprom differ in every field (1/2, 500/700, 100/50, 0x1F/0x03), so a set taken from
// the wrong memory fails every comparison.
const ParameterSet kRam{1, 500, 100, 0x1F};
const ParameterSet kEeprom{2, 700, 50, 0x03};

// Each test starts with a working TCP link and a fake sensor holding kRam in RAM and kEeprom in
// EEPROM. The clock reads 09:15:02, so the `when` stamp of every known set can be checked.
class SensorSetsTest : public test::SystemTest {
  protected:
    void SetUp() override {
        ctx.linkSettings.protocol = LINK_TCPIP;
        // ASSERT_EQ in SetUp ends the test at once if the receiving TCP connection cannot be made,
        // before any request is sent.
        ASSERT_EQ(test::connectReceivingTcp(ctx), 0);
        ctx.link.tcpConnected = 1;
        // makeLinkWork is called again after each failing case and transfer below, because a
        // failed exchange leaves LinkOk at 0.
        test::makeLinkWork(ctx, op);
        sensor.listenOnTcp();
        sensor.ram = kRam;
        sensor.eeprom = kEeprom;
        // This time of day is what known sets record as `when`.
        sys.system.setTimeOfDay("09:15:02");
    }

    // The n-th request of `order` (counting from 1) gets no answer.
    void silenceOnce(int order, int nth) {
        // The hook runs on every request. `seen` counts only requests whose second byte equals
        // `order`. The nth such request puts `order` into silentOrders, and every other request
        // takes it out again, so exactly one request goes unanswered. `seen` lives in this lambda,
        // so each call starts counting from zero. Any earlier onRequest is replaced.
        sensor.onRequest = [this, order, nth, seen = 0](const test::Bytes& request) mutable {
            if (request.at(1) == order && ++seen == nth) {
                sensor.silentOrders.insert(order);
            } else {
                sensor.silentOrders.erase(order);
            }
        };
    }

    test::FakeSensor sensor{sys.serial, sys.tcp};
};

// Loading the EEPROM puts its values into RAM. To learn them without changing what runs, the
// expected sequence reads RAM, loads the EEPROM, reads RAM again and writes the first RAM back.
TEST_F(SensorSetsTest, EepromReadLeavesTheRamAsItBegan) {
    struct Case {
        const char* name;
        std::uint16_t resets;
        ParameterSet eepromRead;  // what loading the EEPROM gives
        std::string status;
    };
    // With one reset on load, onTime comes back as 500 instead of kEeprom's 700, and the sensor's
    // plausibility message is appended to the status box.
    const Case cases[] = {
        {"plausible EEPROM", 0, kEeprom, ""},
        {"EEPROM corrected on loading", 1, ParameterSet{2, 500, 50, 0x03},
         "Message!\n1 Parameter from EEPROM did not pass plausibility check and were set "
         "to default value!\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // RAM is reset at the start of each loop, so every case begins from kRam whatever the case
        // before it left.
        sensor.ram = kRam;
        sensor.eepromResets = c.resets;
        // Requests and status text pile up across cases and from SetUp, so only what this read
        // adds is compared.
        const std::size_t before = sensor.requests().size();
        const std::string statusBefore = op.statusBox();

        const EepromPeek peek = ReadEepromUndisturbed(ctx, UseLink(ctx, ctx.linkSettings));

        EXPECT_EQ(
            std::vector<std::string>(sensor.requests().begin() + before, sensor.requests().end()),
            (std::vector<std::string>{kReadRam, kLoadEeprom, kReadRam, kWriteRamOfRam}));
        EXPECT_EQ(sensor.ram, kRam);
        EXPECT_EQ(peek.end, EepromPeekEnd::Done);
        EXPECT_EQ(peek.ram, kRam);
        EXPECT_EQ(peek.eeprom, c.eepromRead);
        EXPECT_EQ(peek.reset, c.resets);
        EXPECT_EQ(op.statusBox().substr(statusBefore.size()), c.status);
        ASSERT_TRUE(ctx.known.ram && ctx.known.eeprom);
        EXPECT_EQ(ctx.known.ram->set, kRam);
        EXPECT_EQ(ctx.known.eeprom->set, c.eepromRead);
        // The sensor-corrected flag of the known EEPROM set follows from whether loading reported
        // any reset.
        EXPECT_EQ(ctx.known.eeprom->correctedBySensor, c.resets != 0);
        EXPECT_EQ(ctx.known.eeprom->when, "09:15:02");
        EXPECT_EQ(ctx.link.LinkOk, 1);
    }
}

// Failures come after the load, when RAM already holds the EEPROM values. The last status line
// says whether the write-back still ran, and peek.end tells a write-back that was lost from a read
// that was lost.
TEST_F(SensorSetsTest, FailureAfterTheLoadSaysWhetherTheRamWasPutBack) {
    struct Case {
        const char* name;
        int silentOrder;
        int nth;
        EepromPeekEnd end;
        ParameterSet ramAfter;
        const char* lastLine;
        std::vector<std::string> requests;
    };
    // If the load is not answered, the second RAM read is skipped but RAM is still written back.
    // If the write-back is lost, the sensor keeps running kEeprom.
    const Case cases[] = {
        {"second RAM read lost",
         ReadRam,
         2,
         EepromPeekEnd::EepromNotRead,
         kRam,
         "\nThe sensor's RAM was put back to the values it ran before.\n",
         {kReadRam, kLoadEeprom, kReadRam, kWriteRamOfRam}},
        {"load not answered",
         LoadEeprom,
         1,
         EepromPeekEnd::EepromNotRead,
         kRam,
         "\nThe sensor's RAM was put back to the values it ran before.\n",
         {kReadRam, kLoadEeprom, kWriteRamOfRam}},
        {"write-back lost",
         WriteRam,
         1,
         EepromPeekEnd::RamNotRestored,
         kEeprom,
         "\nThe sensor's RAM could not be put back: the sensor now runs the values from its "
         "EEPROM.\n",
         {kReadRam, kLoadEeprom, kReadRam, kWriteRamOfRam}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sensor.ram = kRam;
        // For the first case nth is 2: the first RAM read is answered and only the one after the
        // load is silenced.
        silenceOnce(c.silentOrder, c.nth);
        const std::size_t before = sensor.requests().size();

        const EepromPeek peek = ReadEepromUndisturbed(ctx, UseLink(ctx, ctx.linkSettings));

        EXPECT_EQ(peek.end, c.end);
        EXPECT_EQ(
            std::vector<std::string>(sensor.requests().begin() + before, sensor.requests().end()),
            c.requests);
        EXPECT_EQ(sensor.ram, c.ramAfter);
        const std::string box = op.statusBox();
        const std::string last(c.lastLine);
        // Checked first so that substr below cannot start before the beginning of a shorter box.
        ASSERT_GE(box.size(), last.size());
        EXPECT_EQ(box.substr(box.size() - last.size()), last);
        // Every case also leaves the timeout report somewhere in the box.
        EXPECT_NE(box.find(test::kTimeoutReport.english), std::string::npos);
        // The link is marked failed, so it is made to work again and the sensor's silencing is
        // undone before the next case.
        EXPECT_EQ(ctx.link.LinkOk, 0);
        test::makeLinkWork(ctx, op);
        sensor.onRequest = nullptr;
        sensor.silentOrders.clear();
    }
}

// If the first RAM read fails, no load follows, so the sensor's RAM is never overwritten and
// nothing is recorded as known.
TEST_F(SensorSetsTest, ReadingRamFirstFailingSendsNothingElse) {
    sensor.silentOrders.insert(ReadRam);
    const EepromPeek peek = ReadEepromUndisturbed(ctx, UseLink(ctx, ctx.linkSettings));
    EXPECT_EQ(peek.end, EepromPeekEnd::RamNotRead);
    EXPECT_EQ(sensor.requests(), (std::vector<std::string>{kReadRam}));
    EXPECT_FALSE(ctx.known.ram);
}

// What is known after each transfer, from nothing known before.
TEST_F(SensorSetsTest, EachTransferLeavesWhatItTouchedKnown) {
    // writeRamResets is how many resets the fake sensor reports for WriteRam. An empty ram or
    // eeprom means that memory must end up unknown.
    struct Case {
        const char* name;
        std::function<void(Context&, Link&)> run;
        std::uint16_t writeRamResets;
        std::optional<ParameterSet> ram;
        std::optional<ParameterSet> eeprom;
        std::vector<std::string> requests;
    };
    // `sent` differs from both sensor sets, so a known set equal to it can only come from the
    // write.
    const ParameterSet sent{0, 10, 20, 0x10};
    // CRCs worked out apart from the program, from the Dallas/Maxim polynomial with start 0xAA.
    const char* writeSent = "55 01 00 00 08 00 83 7A 00 00 0A 00 14 00 10 00";
    // A GET from EEPROM leaves both memories known, because the load copies EEPROM into RAM and
    // the RAM read gives that set. A SEND answered with resets leaves nothing known, since the
    // sensor changed what was sent.
    const Case cases[] = {
        {"GET from RAM",
         [](Context& c, Link& l) { (void)GetPara(c, l, MemoryTarget::Ram); },
         0,
         kRam,
         std::nullopt,
         {kReadRam}},
        {"GET from EEPROM",
         [](Context& c, Link& l) { (void)GetPara(c, l, MemoryTarget::Eeprom); },
         0,
         kEeprom,
         kEeprom,
         {kLoadEeprom, kReadRam}},
        {"SEND to RAM",
         [&](Context& c, Link& l) { (void)WriteParameterSet(c, l, sent, MemoryTarget::Ram); },
         0,
         sent,
         std::nullopt,
         {writeSent}},
        {"SEND to EEPROM",
         [&](Context& c, Link& l) { (void)WriteParameterSet(c, l, sent, MemoryTarget::Eeprom); },
         0,
         sent,
         sent,
         {writeSent, kStoreEeprom}},
        {"SEND to RAM answered with resets",
         [&](Context& c, Link& l) { (void)WriteParameterSet(c, l, sent, MemoryTarget::Ram); },
         2,
         std::nullopt,
         std::nullopt,
         {writeSent}},
        {"SEND to EEPROM answered with resets",
         [&](Context& c, Link& l) { (void)WriteParameterSet(c, l, sent, MemoryTarget::Eeprom); },
         2,
         std::nullopt,
         std::nullopt,
         {writeSent, kStoreEeprom}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with nothing known and with fresh sensor memories.
        ForgetSensorSets(ctx);
        sensor.ram = kRam;
        sensor.eeprom = kEeprom;
        sensor.writeRamResets = c.writeRamResets;
        const std::size_t before = sensor.requests().size();
        c.run(ctx, UseLink(ctx, ctx.linkSettings));
        // Restores the link before checking, in case the transfer marked it failed.
        test::makeLinkWork(ctx, op);
        EXPECT_EQ(
            std::vector<std::string>(sensor.requests().begin() + before, sensor.requests().end()),
            c.requests);
        // Turns the optional known set into an optional ParameterSet, so "not known" compares
        // equal to nullopt.
        EXPECT_EQ(ctx.known.ram ? std::optional(ctx.known.ram->set) : std::nullopt, c.ram);
        EXPECT_EQ(ctx.known.eeprom ? std::optional(ctx.known.eeprom->set) : std::nullopt, c.eeprom);
    }
}

// The handshake records the sensor's RAM with the current time. Disconnect drops the known RAM and
// also the known EEPROM that was set beforehand.
TEST_F(SensorSetsTest, HandshakeFillsRamAndGoingOfflineForgetsBoth) {
    ctx.known.eeprom = KnownSet{kEeprom, "08:00:00", false};
    const ConnectOutcome outcome =
        CheckComLine(ctx, UseLink(ctx, ctx.linkSettings), MemoryTarget::Ram);
    EXPECT_EQ(outcome.result, ConnectResult::Connected);
    ASSERT_TRUE(ctx.known.ram);
    EXPECT_EQ(ctx.known.ram->set, kRam);
    EXPECT_EQ(ctx.known.ram->when, "09:15:02");

    Disconnect(ctx);
    EXPECT_FALSE(ctx.known.ram);
    EXPECT_FALSE(ctx.known.eeprom);
}

// With nothing different the result is empty. In the second pair onTime matches, so only the other
// three fields are listed, in field order. A default ParameterSet has all fields 0, and OnTime
// holds the full 16-bit value 65535.
TEST(ParameterFields, DifferingFieldsAreNamedInWireOrder) {
    EXPECT_EQ(DifferingFields(ParameterSet{1, 2, 3, 4}, ParameterSet{1, 2, 3, 4}),
              std::vector<ParameterField>{});
    EXPECT_EQ(DifferingFields(ParameterSet{1, 2, 3, 4}, ParameterSet{0, 2, 9, 5}),
              (std::vector<ParameterField>{ParameterField::ControlMode, ParameterField::OffTime,
                                           ParameterField::Outputs}));
    ParameterSet set;
    SetFieldValue(set, ParameterField::OnTime, 65535);
    EXPECT_EQ(set, (ParameterSet{0, 65535, 0, 0}));
    EXPECT_EQ(FieldValue(set, ParameterField::OnTime), 65535);
}

}  // namespace
}  // namespace qv
