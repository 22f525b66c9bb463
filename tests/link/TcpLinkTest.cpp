// Connecting the TCP conversation, its error reports, the receive handler and the server's
// close, on an in-memory conversation.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "link/TcpLink.h"
#include "support/LinkReportTexts.h"
#include "support/SystemTest.h"

namespace qv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test starts with a working link to sensor.local port 5017 and an empty status box.
class TcpLink : public SystemTest {
  protected:
    void SetUp() override {
        ctx.linkSettings.serverName = "sensor.local";
        ctx.linkSettings.tcpPort = 5017;
        makeLinkWork();
    }

    // A working link with an empty status box, so that a report's every effect shows.
    void makeLinkWork() {
        // The qualified name is needed because the member makeLinkWork hides the free function; an
        // unqualified call would call itself forever.
        qv::test::makeLinkWork(ctx, op);
        op.resetStatusBox("");
    }

    void expectReported(const std::string& text) {
        EXPECT_EQ(sys.statusBox(), text + "\n\n");
        expectLinkErrorReport(ctx, op, text);
    }

    // The next handle is set to 7 so that tests can check which handle the link stored.
    void connect() {
        sys.tcp.setNextHandle(7);
        ctx.linkSettings.protocol = LINK_TCPIP;
        opened = InitTCP_IP(ctx, ctx.linkSettings);
        // An ASSERT in a void helper returns only from the helper, so the calling test carries on
        // after a failed connect.
        ASSERT_EQ(ctx.link.tcpConnected, 1);
    }

    // Lets the loop hand over everything that is due within `seconds`.
    int rxCount() { return link().RxCount(); }
    // The TCP link object for the current settings, whose received buffer and count the tests
    // read.
    qv::TcpLink& link() { return UseTcpLink(ctx, ctx.linkSettings); }

    // waitForEvents may return early after handing over one event, so the loop waits again on the
    // rest of the time until the simulated clock reaches the end.
    void runFor(double seconds) {
        const double end = sys.clock.now() + seconds;
        while (sys.clock.now() < end) {
            sys.events.waitForEvents(end - sys.clock.now());
        }
    }
};

// The connect uses the configured host and port with a 5000 ms timeout. The busy cursor is
// switched on and then off exactly once.
TEST_F(TcpLink, ConnectsToTheServerWithTheBusyCursorShown) {
    connect();
    EXPECT_EQ(opened.code, 0);
    EXPECT_EQ(ctx.link.tcpHandle, 7u);
    ASSERT_EQ(sys.tcp.connects().size(), 1u);
    EXPECT_EQ(sys.tcp.connects()[0].host, "sensor.local");
    EXPECT_EQ(sys.tcp.connects()[0].port, 5017);
    EXPECT_EQ(sys.tcp.connects()[0].timeoutMs, 5000);
    EXPECT_EQ(op.busyChanges(), (std::vector<bool>{true, false}));
    EXPECT_EQ(sys.statusBox(), "");
    EXPECT_EQ(ctx.link.LinkOk, 1);
}

// A second connect disconnects the first conversation once and then connects again, leaving the
// link connected.
TEST_F(TcpLink, ConnectingAgainEndsTheOpenConversationFirst) {
    connect();
    opened = InitTCP_IP(ctx, ctx.linkSettings);
    EXPECT_EQ(sys.tcp.disconnectCalls(), 1);
    EXPECT_EQ(sys.tcp.connects().size(), 2u);
    EXPECT_EQ(ctx.link.tcpConnected, 1);
}

TEST_F(TcpLink, FirstConnectEndsNothing) {
    connect();
    EXPECT_EQ(sys.tcp.disconnectCalls(), 0);
}

struct ConnectErrorCase {
    int code;
    const char* german;
    const char* english;
};

void PrintTo(const ConnectErrorCase& c, std::ostream* os) {
    *os << "code " << c.code;
}

class TcpConnectError : public TcpLink, public testing::WithParamInterface<ConnectErrorCase> {};

// busyChanges keeps both passes, so neither makeLinkWork nor resetStatusBox clears it.
TEST_P(TcpConnectError, IsReportedInBothLanguages) {
    for (int language : {LANGUAGE_GERMAN, LANGUAGE_ENGLISH}) {
        SCOPED_TRACE(language);
        makeLinkWork();
        ctx.app.language = language;
        ctx.link.tcpConnected = 0;
        sys.tcp.setConnectResult(GetParam().code);
        opened = InitTCP_IP(ctx, ctx.linkSettings);
        // The connect's error code is passed through unchanged, and the link stays unconnected.
        EXPECT_EQ(opened.code, GetParam().code);
        EXPECT_EQ(ctx.link.tcpConnected, 0);
        expectReported(language == LANGUAGE_GERMAN ? GetParam().german : GetParam().english);
    }
    // The cursor is back to normal after every attempt.
    EXPECT_EQ(op.busyChanges(), (std::vector<bool>{true, false, true, false}));
}

// Codes -1 to -21 each have their own text. INT_MIN, far outside the table, falls back to the text
// of -21.
INSTANTIATE_TEST_SUITE_P(
    Codes, TcpConnectError,
    testing::Values(
        ConnectErrorCase{-1, "Dienst konnte nicht registriert werden",
                         "Unable to register service"},
        ConnectErrorCase{-2, "Verbindung konnte nicht aufgebaut werden",
                         "Unable to establish connection"},
        ConnectErrorCase{-3, "Server bereits vorhanden", "Existing server"},
        ConnectErrorCase{-4, "Verbindungsfehler", "Failed to connect"},
        ConnectErrorCase{-5, "Server nicht registriert", "Server not registered"},
        ConnectErrorCase{-6, "Zu viele Nachrichtenuebertragungen", "Too many conversations"},
        ConnectErrorCase{-7, "Lesen fehlgeschlagen", "Read failed"},
        ConnectErrorCase{-8, "Schreiben fehlgeschlagen", "Write failed"},
        ConnectErrorCase{-9, "Ungueltiger Parameter", "Invalid parameter"},
        ConnectErrorCase{-10, "Ausserhalb des Speichers", "Out of memory"},
        ConnectErrorCase{-11, "Timeout", "Time out error"},
        ConnectErrorCase{-12, "Keine Verbindung hergestellt", "No connection established"},
        ConnectErrorCase{-13, "Allgemeiner IO Fehler", "General IO error"},
        ConnectErrorCase{-14, "Verbindung geschlossen", "Connection closed"},
        ConnectErrorCase{-15, "Winsock DLL konnte nicht geladen werden",
                         "Unable to load winsock DLL"},
        ConnectErrorCase{-16, "Ungueltige Winsock DLL Version", "Incorrect winsock DLL version"},
        ConnectErrorCase{-17, "Netzwerk Subsystem nicht bereit", "Network subsystem not ready"},
        ConnectErrorCase{-18, "Verbindungen noch aktiv", "Connections still open"},
        ConnectErrorCase{-19, "Verbindungstrennung bevorstehend", "Disconnect pending"},
        ConnectErrorCase{-20, "Info nicht verfuegbar", "Info not available"},
        ConnectErrorCase{-21, "Verbindung mit Server fehlgeschlagen",
                         "Connection to server failed"},
        ConnectErrorCase{INT_MIN, "Verbindung mit Server fehlgeschlagen",
                         "Connection to server failed"}),
    [](const auto& paramInfo) {
        // INT_MIN cannot be negated in int without overflow, so that case gets a fixed name.
        return paramInfo.param.code == INT_MIN ? std::string("Lowest")
                                               : "Minus" + std::to_string(-paramInfo.param.code);
    });

TEST_F(TcpLink, ArrivingPiecesAreAppendedAtRxCount) {
    connect();
    // A 3-byte piece at 0.1 s and a 7-byte piece at 0.2 s must be stored back to back at RxCount,
    // giving 10 bytes in arrival order.
    sys.tcp.deliverIn(0.1, {0x55, 0x03, 0x00});
    sys.tcp.deliverIn(0.2, {0x00, 0x02, 0x00, 0xAB, 0xCD, 0x11, 0x22});
    runFor(0.5);
    EXPECT_EQ(rxCount(), 10);
    const Bytes stored(link().received().begin(), link().received().begin() + 10);
    EXPECT_EQ(stored, (Bytes{0x55, 0x03, 0x00, 0x00, 0x02, 0x00, 0xAB, 0xCD, 0x11, 0x22}));
    // Every read the handler makes uses the 5000 ms timeout.
    for (const auto& read : sys.tcp.reads()) {
        EXPECT_EQ(read.timeoutMs, 5000);
    }
}

TEST_F(TcpLink, NothingIsStoredPastTheBufferEnd) {
    connect();
    // The first delivery leaves exactly 3 free bytes in the buffer.
    sys.tcp.deliverIn(0.05, Bytes(kFrameBufferSize - 3, 0xEE));
    runFor(0.06);
    ASSERT_EQ(rxCount(), kFrameBufferSize - 3);
    const std::size_t readsBefore = sys.tcp.reads().size();
    // Of the 6 bytes, the read asks for only the 3 that fit. Bytes 1, 2 and 3 fill the last slots,
    // the rest are not stored, and RxCount stops at kFrameBufferSize.
    sys.tcp.deliverIn(0.1, {1, 2, 3, 4, 5, 6});
    runFor(0.5);
    EXPECT_EQ(rxCount(), kFrameBufferSize);
    EXPECT_EQ(link().received()[kFrameBufferSize - 3], 1);
    EXPECT_EQ(link().received()[kFrameBufferSize - 1], 3);
    ASSERT_GT(sys.tcp.reads().size(), readsBefore);
    EXPECT_EQ(sys.tcp.reads()[readsBefore].capacity, 3);
}

TEST_F(TcpLink, FailedReadLeavesTheCountAlone) {
    connect();
    sys.tcp.deliverIn(0.05, Bytes(5, 0x11));
    runFor(0.06);
    ASSERT_EQ(rxCount(), 5);
    // After 5 bytes are stored, a failing read must add nothing to the count and put nothing in
    // the status box.
    sys.tcp.failNextRead(TCP_READ_FAILED);
    sys.tcp.deliverIn(0.1, {1, 2});
    runFor(0.5);
    EXPECT_EQ(rxCount(), 5);
    EXPECT_EQ(sys.statusBox(), "");
}

TEST_F(TcpLink, ServerCloseIsReportedAndEndsTheConversation) {
    for (int language : {LANGUAGE_GERMAN, LANGUAGE_ENGLISH}) {
        SCOPED_TRACE(language);
        makeLinkWork();
        ctx.app.language = language;
        connect();
        // The server closes 0.1 s after the connect, inside the 0.5 s run. The close is reported,
        // and the handle and the connected flag both go to 0. Each language pass connects again.
        sys.tcp.disconnectAt(sys.clock.now() + 0.1);
        runFor(0.5);
        expectReported(language == LANGUAGE_GERMAN ? "Server hat Verbindung beendet!"
                                                   : "Server has closed connection!");
        EXPECT_EQ(ctx.link.tcpHandle, 0u);
        EXPECT_EQ(ctx.link.tcpConnected, 0);
    }
}

TEST_F(TcpLink, HandlerIgnoresOtherEvents) {
    connect();
    // Called directly with TCP_CONNECT, the handler returns 0, makes no read, reports nothing and
    // leaves the link connected.
    EXPECT_EQ(ClientTCPCB(ctx, &link(), TCP_CONNECT), 0);
    EXPECT_EQ(ctx.link.tcpConnected, 1);
    EXPECT_EQ(sys.statusBox(), "");
    EXPECT_TRUE(sys.tcp.reads().empty());
}

struct PortTextCase {
    const char* text;
    std::int32_t port;
};

void PrintTo(const PortTextCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class TcpPortText : public testing::TestWithParam<PortTextCase> {};

// The parse skips leading white space, takes one optional sign and stops at the first non-digit.
// No digits, including a space after the sign, gives 0. Overflow clamps to INT32_MAX or INT32_MIN.
TEST_P(TcpPortText, ReadsLikeTheCLibrary) {
    EXPECT_EQ(TcpPortFromText(GetParam().text), GetParam().port) << '"' << GetParam().text << '"';
}

// Test names are "Text" followed by the case's index, since the texts themselves include empty and
// white-space strings.
INSTANTIATE_TEST_SUITE_P(
    Texts, TcpPortText,
    testing::Values(PortTextCase{"5000", 5000}, PortTextCase{"", 0}, PortTextCase{"50a77", 50},
                    PortTextCase{"  \t42", 42}, PortTextCase{"+8", 8}, PortTextCase{"-3", -3},
                    PortTextCase{"x50", 0}, PortTextCase{"- 5", 0},
                    PortTextCase{"2147483647", INT32_MAX}, PortTextCase{"99999999999", INT32_MAX},
                    PortTextCase{"-99999999999", INT32_MIN}),
    [](const auto& paramInfo) { return "Text" + std::to_string(paramInfo.index); });

}  // namespace
}  // namespace qv::test
