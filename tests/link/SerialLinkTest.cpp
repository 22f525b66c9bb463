// Opening the serial port, its error reports and the port listing, on in-memory ports.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "link/SerialLink.h"
#include "support/LinkReportTexts.h"
#include "support/SystemTest.h"

namespace qv::test {
namespace {

// Unlike the reconnect fixture, SetUp opens no port; each test opens one itself on port 4 when it
// needs to.
class SerialLink : public SystemTest {
  protected:
    void SetUp() override {
        ctx.linkSettings.comPort = 4;
        makeLinkWork(ctx, op);
    }

    // The status box must hold exactly the text followed by one blank line, and
    // expectLinkErrorReport is run on the same text.
    void expectReported(const std::string& text) {
        EXPECT_EQ(sys.statusBox(), text + "\n\n");
        expectLinkErrorReport(ctx, op, text);
    }
};

struct RateCase {
    unsigned index;
    long rate;
};

// GoogleTest finds this PrintTo overload by argument-dependent lookup and uses it to name the
// parameter in failure messages.
void PrintTo(const RateCase& c, std::ostream* os) {
    *os << "index " << c.index;
}

// A plain parameterized test: BaudRateForIndex needs no simulated system.
class BaudRate : public testing::TestWithParam<RateCase> {};

TEST_P(BaudRate, IndexGivesTheRate) {
    EXPECT_EQ(BaudRateForIndex(GetParam().index), GetParam().rate);
}

// Indexes 0 to 7 give the eight rates in rising order. Index 8, just past the table, and 65535
// both fall back to 115200.
INSTANTIATE_TEST_SUITE_P(
    Table, BaudRate,
    testing::Values(RateCase{0, 9600}, RateCase{1, 19200}, RateCase{2, 38400}, RateCase{3, 57600},
                    RateCase{4, 115200}, RateCase{5, 230400}, RateCase{6, 460800},
                    RateCase{7, 921600}, RateCase{8, 115200}, RateCase{65535, 115200}),
    [](const auto& paramInfo) { return "Index" + std::to_string(paramInfo.param.index); });

// Index 2 opens at 38400. Input is queued before the open so that the flush is seen to empty it.
// The log fixes the order: open, 2.0 s timeout, flush in, flush out, CTS mode 0.
TEST_F(SerialLink, OpensWithTheFixedConfigurationAndEmptiesBothQueues) {
    ctx.linkSettings.baudIndex = 2;
    sys.serial.pushInput(4, {0x01, 0x02});
    opened = InitRS232(ctx, ctx.linkSettings);
    EXPECT_EQ(opened.code, 0);
    EXPECT_EQ(sys.serial.log(4),
              (std::vector<std::string>{"open 38400", "setComTime 2.0", "flushInQ", "flushOutQ",
                                        "setCTSMode 0"}));
    EXPECT_EQ(sys.serial.inputLength(4), 0);
    EXPECT_EQ(sys.statusBox(), "");
    EXPECT_EQ(ctx.link.LinkOk, 1);
}

TEST_F(SerialLink, IndexBeyondTheTableOpensAt115200) {
    ctx.linkSettings.baudIndex = 8;
    opened = InitRS232(ctx, ctx.linkSettings);
    EXPECT_EQ(sys.serial.baudRate(4), 115200);
}

// The records are cleared between the two opens, so the log holds only the second call, whose
// first step must be a close.
TEST_F(SerialLink, OpenAgainClosesFirst) {
    opened = InitRS232(ctx, ctx.linkSettings);
    sys.serial.clearRecords(4);
    opened = InitRS232(ctx, ctx.linkSettings);
    ASSERT_FALSE(sys.serial.log(4).empty());
    EXPECT_EQ(sys.serial.log(4).front(), "close");
    EXPECT_TRUE(sys.serial.isOpen(4));
}

struct OpenErrorCase {
    int code;
    const char* german;
    const char* english;
};

void PrintTo(const OpenErrorCase& c, std::ostream* os) {
    *os << "code " << c.code;
}

class SerialOpenError : public SerialLink, public testing::WithParamInterface<OpenErrorCase> {};

// Each language pass makes the link work again, clears the status box and clears the log, because
// the failed open of the pass before changed all three.
TEST_P(SerialOpenError, IsReportedInBothLanguages) {
    for (int language : {LANGUAGE_GERMAN, LANGUAGE_ENGLISH}) {
        SCOPED_TRACE(language);
        makeLinkWork(ctx, op);
        op.resetStatusBox("");
        sys.serial.clearRecords(4);
        ctx.app.language = language;
        sys.serial.setOpenResult(4, GetParam().code);
        opened = InitRS232(ctx, ctx.linkSettings);
        // The open's error code is passed through unchanged.
        EXPECT_EQ(opened.code, GetParam().code);
        expectReported(language == LANGUAGE_GERMAN ? GetParam().german : GetParam().english);
        // A port that did not open is not configured.
        EXPECT_EQ(sys.serial.log(4), (std::vector<std::string>{"open 115200"}));
    }
}

// Two codes fall back to texts of others: -100 gives the same text as -5. Test names are "Minus"
// followed by the negated code.
INSTANTIATE_TEST_SUITE_P(
    Codes, SerialOpenError,
    testing::Values(OpenErrorCase{-1, "Unbekannter Systemfehler", "Unknown system error"},
                    OpenErrorCase{-2, "Ungueltige Portnummer", "Invalid port number"},
                    OpenErrorCase{-3, "Port ist nicht verfuegbar", "Port is not open"},
                    OpenErrorCase{-4, "Unbekannter I/O Fehler", "Unknown I/0 error"},
                    OpenErrorCase{-5, "RS-232 Fehler!", "RS-232 error!"},
                    OpenErrorCase{-6, "Kein serieller Port gefunden", "No serial port found"},
                    OpenErrorCase{-7, "Port kann nicht geoeffnet werden", "Cannot open port"},
                    OpenErrorCase{-14, "Ungueltige Baudrate", "Invalid Baudrate"},
                    OpenErrorCase{-99, "Timeout", "Timeout"},
                    OpenErrorCase{-100, "RS-232 Fehler!", "RS-232 error!"}),
    [](const auto& paramInfo) { return "Minus" + std::to_string(-paramInfo.param.code); });

// A port the system refuses to this user says what mends it; a busy port does not.
TEST_F(SerialLink, ARefusedPortNamesTheDialoutGroup) {
    // Both languages get the dialout hint while the open is denied. Then the denial is lifted with
    // the same error code, and only the plain "Cannot open port" is reported.
    const struct {
        int language;
        const char* expected;
    } cases[] = {
        {LANGUAGE_ENGLISH,
         "Cannot open port\nAccess denied: the user must be in the group \"dialout\" (sudo "
         "usermod -a -G dialout $USER, then log in again)."},
        {LANGUAGE_GERMAN,
         "Port kann nicht geoeffnet werden\nZugriff verweigert: Der Benutzer muss zur Gruppe "
         "\"dialout\" gehören (sudo usermod -a -G dialout $USER, danach neu anmelden)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        op.resetStatusBox("");
        ctx.app.language = c.language;
        sys.serial.setOpenResult(4, SERIAL_CANNOT_OPEN);
        sys.serial.setOpenDenied(4, true);
        opened = InitRS232(ctx, ctx.linkSettings);
        EXPECT_EQ(opened.code, SERIAL_CANNOT_OPEN);
        expectReported(c.expected);
    }
    op.resetStatusBox("");
    ctx.app.language = LANGUAGE_ENGLISH;
    sys.serial.setOpenDenied(4, false);
    opened = InitRS232(ctx, ctx.linkSettings);
    expectReported("Cannot open port");
}

TEST_F(SerialLink, ADeviceLostWhileIdleIsReportedAtOnceAndThePortClosed) {
    const struct {
        int language;
        const char* expected;
    } cases[] = {
        {LANGUAGE_ENGLISH, "COM4: The port is gone, probably unplugged."},
        {LANGUAGE_GERMAN, "COM4: Der Port ist weg, vermutlich ausgesteckt."},
    };
    // Each pass opens the port again, because the loss in the pass before closed it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ctx.app.language = c.language;
        makeLinkWork(ctx, op);
        opened = InitRS232(ctx, ctx.linkSettings);
        ASSERT_EQ(opened.code, 0);
        op.resetStatusBox("");
        sys.serial.loseDevice(4);
        expectReported(c.expected);
        // The loss closes the port: openComPort goes to 0 and "lost" is the last log entry.
        EXPECT_EQ(ctx.link.openComPort, 0);
        EXPECT_EQ(sys.serial.log(4).back(), "lost");
    }
}

TEST_F(SerialLink, ALossARunningExchangeWillReportOrOfAnotherPortIsLeftAlone) {
    opened = InitRS232(ctx, ctx.linkSettings);
    ASSERT_EQ(opened.code, 0);
    // Two losses that produce nothing here: one while an exchange runs, and one for port 5 while
    // port 4 is open. The status box stays empty, LinkOk stays 1 and port 4 stays open.
    ctx.proto.exchangeRunning = true;
    sys.serial.loseDevice(4);
    ctx.proto.exchangeRunning = false;
    SerialDeviceLost(ctx, 5);
    EXPECT_EQ(sys.statusBox(), "");
    EXPECT_EQ(ctx.link.LinkOk, 1);
    EXPECT_EQ(ctx.link.openComPort, 4);
}

TEST_F(SerialLink, AClosedLinkHearsNoMoreOfItsDevice) {
    opened = InitRS232(ctx, ctx.linkSettings);
    ASSERT_EQ(opened.code, 0);
    CloseSerialLink(ctx);
    // The device is opened again directly on the simulated serial system, bypassing InitRS232, so
    // it is open but not as the link's port.
    ASSERT_EQ(sys.serial.openComConfig(4, "", 115200, PARITY_NONE, 8, 1, 1024, 1024), 0);
    // The closed link no longer reacts to this device: no report, and LinkOk is unchanged.
    sys.serial.loseDevice(4);
    EXPECT_EQ(sys.statusBox(), "");
    EXPECT_EQ(ctx.link.LinkOk, 1);
}

struct ListingCase {
    const char* name;
    std::vector<int> present;
    int language;
    const char* expected;
};

void PrintTo(const ListingCase& c, std::ostream* os) {
    *os << c.name;
}

class PortListing : public SystemTest, public testing::WithParamInterface<ListingCase> {};

// The status box starts with "before\n" to show that the listing appends to it rather than
// replacing it.
TEST_P(PortListing, AppendsHeadingPortsAndEmptyLine) {
    op.resetStatusBox("before\n");
    ctx.app.language = GetParam().language;
    sys.serial.setPresentPorts(GetParam().present);
    ListComPorts(ctx);
    EXPECT_EQ(sys.statusBox(), std::string("before\n") + GetParam().expected);
}

// With no ports present nothing is appended, not even the heading. Present ports are listed as
// COM<n> in the order given.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortListing,
    testing::Values(ListingCase{"NoPortsAppendsNothing", {}, LANGUAGE_ENGLISH, ""},
                    ListingCase{"TwoPortsEnglish",
                                {1, 3},
                                LANGUAGE_ENGLISH,
                                "Following COM PORTS are available:\nCOM1\nCOM3\n\n"},
                    ListingCase{"OnePortGerman",
                                {33},
                                LANGUAGE_GERMAN,
                                "Folgende COM PORTS sind verfuegbar:\nCOM33\n\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Listing must not open, configure or close port 4, and must leave the link as it was.
TEST_F(SerialLink, ListingTouchesNoPort) {
    sys.serial.setPresentPorts({1});
    ListComPorts(ctx);
    EXPECT_TRUE(sys.serial.log(4).empty());
    EXPECT_EQ(ctx.link.LinkOk, 1);
}

}  // namespace
}  // namespace qv::test
