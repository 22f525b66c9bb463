// The sensor's answer to one request, made of arbitrary bytes arriving in arbitrary pieces at
// arbitrary times, on a serial link or on TCP, through DataExchange with the real panel model.
//
// Input layout (missing bytes read as 0):
//   byte 0   flags: bit 0 link (0 serial, 1 TCP), bit 1 language (0 German, 1 English),
//            bits 2-3 serial status word (1: error bits set at the time of byte 1, 2: a negative
//            word throughout, else none), bit 4 TCP: the first read fails,
//            bit 5 serial: stale bytes wait in the input queue before the request
//   byte 1   the time the serial error bits appear, in ticks (low 6 bits; half a tick later)
//   byte 2   number of pieces n (low 5 bits)
//   n pairs  piece size - 1, delay before the piece in ticks (low 6 bits)
//   rest     the answer's bytes; what the pieces leave over arrives with the last one
// A tick is 0.07 s, so no arrival falls exactly on a 3.0 s deadline and the expected outcome
// can be worked out in whole ticks.
//
// Every run checks the outcome against one worked out here from the arrival times, plus what
// holds for any outcome: an answer only as the response buffer holds it, exactly one report after
// a failure and none after success, the header taken only from a valid header, counts inside the
// buffers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Check.h"
#include "FuzzInput.h"
#include "link/OpenLink.h"
#include "link/TcpLink.h"
#include "protocol/Crc8.h"
#include "protocol/DataExchange.h"
#include "protocol/Frame.h"
#include "support/FakeEventLoop.h"
#include "support/InMemorySerialPorts.h"
#include "support/InMemoryTcpClient.h"
#include "support/LinkReports.h"
#include "support/NullSystem.h"
#include "support/ScriptedPopups.h"
#include "support/TestPanel.h"
#include "ui/PanelContext.h"
#include "ui/PanelOperator.h"

namespace {

using qv::test::Report;

constexpr double kTick = 0.07;
// The first whole number of ticks longer than a 3.0 s wait.
constexpr long kTicksPastDeadline = 43;
constexpr long kNever = 1L << 40;
constexpr int kPort = 4;
constexpr const char* kEarlierStatus = "Connected.\n";
constexpr qv::ResponseHeaderFields kEarlierHeader{9, 0x4242, 3, 0x77};

struct Piece {
    long tick = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

enum class Outcome { Ok, Timeout, InvalidHeader, InvalidOrder, CommunicationError, InvalidData };

const Report* reportFor(Outcome outcome) {
    switch (outcome) {
        case Outcome::Timeout:
            return &qv::test::kTimeoutReport;
        case Outcome::InvalidHeader:
            return &qv::test::kInvalidHeaderReport;
        case Outcome::InvalidOrder:
            return &qv::test::kInvalidOrderReport;
        case Outcome::CommunicationError:
            return &qv::test::kCommunicationErrorReport;
        case Outcome::InvalidData:
            return &qv::test::kInvalidDataReport;
        case Outcome::Ok:
            break;
    }
    return nullptr;
}

const char* nameOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::Ok:
            return "ok";
        case Outcome::Timeout:
            return "time-out";
        case Outcome::InvalidHeader:
            return "invalid header";
        case Outcome::InvalidOrder:
            return "invalid order";
        case Outcome::CommunicationError:
            return "communication error";
        case Outcome::InvalidData:
            return "invalid data";
    }
    return "?";
}

struct Scenario {
    bool tcp = false;
    int language = qv::LANGUAGE_GERMAN;
    bool firstReadFails = false;
    bool staleBytes = false;
    bool negativeStatus = false;
    // The serial error bits appear half a tick after this tick; kNever: they do not.
    long statusTick = kNever;
    std::vector<std::uint8_t> stream;
    std::vector<Piece> pieces;
};

Scenario decode(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::FuzzInput in(data, size);
    Scenario s;
    const std::uint8_t flags = in.byte();
    const std::uint8_t statusTime = in.byte();
    const int pieceCount = in.byte() & 0x1F;
    s.tcp = (flags & 0x01) != 0;
    s.language = (flags & 0x02) != 0 ? qv::LANGUAGE_ENGLISH : qv::LANGUAGE_GERMAN;
    const int statusMode = (flags >> 2) & 0x03;
    if (!s.tcp && statusMode == 1) {
        s.statusTick = statusTime & 0x3F;
    }
    s.negativeStatus = !s.tcp && statusMode == 2;
    s.firstReadFails = s.tcp && (flags & 0x10) != 0;
    s.staleBytes = !s.tcp && (flags & 0x20) != 0;

    std::vector<std::pair<std::size_t, long>> layout;
    for (int i = 0; i < pieceCount; ++i) {
        const std::size_t length = std::size_t{in.byte()} + 1;
        const long delay = in.byte() & 0x3F;
        layout.emplace_back(length, delay);
    }
    s.stream = in.rest();

    long tick = 0;
    std::size_t offset = 0;
    for (const auto& [length, delay] : layout) {
        if (offset >= s.stream.size()) {
            break;
        }
        tick += delay;
        const std::size_t end = std::min(s.stream.size(), offset + length);
        s.pieces.push_back({tick, offset, end});
        offset = end;
    }
    if (offset < s.stream.size()) {
        if (s.pieces.empty()) {
            s.pieces.push_back({1, 0, s.stream.size()});
        } else {
            s.pieces.back().end = s.stream.size();
        }
    }
    return s;
}

// The tick at which the exchange has counted byte `index` of the answer; kNever if it never does.
long countedAt(const Scenario& s, std::size_t index) {
    if (index >= s.stream.size()) {
        return kNever;
    }
    for (std::size_t i = 0; i < s.pieces.size(); ++i) {
        const Piece& p = s.pieces[i];
        if (index < p.begin || index >= p.end) {
            continue;
        }
        if (s.firstReadFails && i == 0) {
            // The failed read leaves the bytes waiting for the next piece's data-ready event.
            return s.pieces.size() > 1 ? s.pieces[1].tick : kNever;
        }
        return p.tick;
    }
    return kNever;
}

Outcome expectedOutcome(const Scenario& s) {
    const long headerTick = countedAt(s, qv::kHeaderSize - 1);
    if (headerTick >= kTicksPastDeadline) {
        return Outcome::Timeout;
    }
    // The error bits are seen by the first status query after they appear.
    if (s.statusTick < headerTick) {
        return Outcome::Timeout;
    }
    const std::uint8_t* h = s.stream.data();
    const unsigned length = h[4] + 256u * h[5];
    if (qv::crc8Update(h, 0, qv::kHeaderSize) != 0 || h[0] != qv::kFrameStart ||
        length > static_cast<unsigned>(qv::kMaxDataLength)) {
        return Outcome::InvalidHeader;
    }
    const unsigned parameter = h[2] + 256u * h[3];
    if (h[1] == qv::kErrorReplyOrder && parameter == qv::kErrorUnknownOrder) {
        return Outcome::InvalidOrder;
    }
    if (h[1] == qv::kErrorReplyOrder && parameter == qv::kErrorCommunication) {
        return Outcome::CommunicationError;
    }
    if (length == 0) {
        return Outcome::Ok;
    }
    const long dataTick = countedAt(s, qv::kHeaderSize + length - 1);
    if (dataTick - headerTick >= kTicksPastDeadline) {
        return Outcome::Timeout;
    }
    if (s.statusTick < dataTick) {
        return Outcome::Timeout;
    }
    if (qv::crc8Update(h, qv::kHeaderSize, static_cast<int>(length)) != h[6]) {
        return Outcome::InvalidData;
    }
    return Outcome::Ok;
}

// The panel file is loaded once: loading it costs far more than an exchange. Each run puts back
// what a report changes (status box, link buttons, tab page) before it starts, and gets fresh
// fakes and a fresh Context, so a run depends on its input alone.
struct LoadedPanel {
    qv::PanelModel ui;
    qv::PanelHandles handles;
    bool loaded = false;
};

LoadedPanel& loadedPanel() {
    static LoadedPanel* const panel = [] {
        auto* p = new LoadedPanel;
        qv::test::FakeClock clock;
        qv::test::FakeEventLoop events{clock};
        qv::test::ScriptedPopups popups;
        qv::test::InMemorySerialPorts serial{events};
        qv::test::InMemoryTcpClient tcp{events};
        qv::test::NullSystem system;
        qv::PanelOperator reporter;
        qv::PanelContext ctx{qv::Platform{events, clock, serial, tcp, system}, p->ui, popups,
                             reporter};
        p->loaded = qv::test::loadMainPanel(ctx);
        p->handles = ctx.panel;
        return p;
    }();
    return *panel;
}

struct Rig {
    explicit Rig(LoadedPanel& panel)
        : ui(panel.ui),
          ctx{qv::Platform{events, clock, serial, tcp, system}, panel.ui, popups, reporter} {
        ctx.panel = panel.handles;
    }

    std::string statusBox() const {
        return ui.text(ctx.panel.connectionPage, qv::CONNP_TEXTBOX_STATUS);
    }
    int activePage() const { return ui.activeTabPage(ctx.panel.mainPanel, qv::MAINP_TABMAIN1); }
    bool dimmed(int control) const { return ui.dimmed(ctx.panel.connectionPage, control); }

    qv::PanelModel& ui;
    qv::test::FakeClock clock;
    qv::test::FakeEventLoop events{clock};
    qv::test::ScriptedPopups popups;
    qv::test::InMemorySerialPorts serial{events};
    qv::test::InMemoryTcpClient tcp{events};
    qv::test::NullSystem system;
    qv::PanelOperator reporter;
    qv::PanelContext ctx;
};

std::string hexOf(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < count && i < bytes.size(); ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0x0F];
        out += ' ';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Scenario s = decode(data, size);

    LoadedPanel& loaded = loadedPanel();
    QV_FUZZ_CHECK(loaded.loaded, "the panel file did not load: %s",
                  qv::test::resourcePath("QuorvaneV10.uir").c_str());
    Rig panel(loaded);
    qv::PanelContext& ctx = panel.ctx;
    ctx.app.language = s.language;
    ctx.proto.ResponseHeader = kEarlierHeader;
    qv::test::makeLinkWork(ctx);
    panel.ui.resetTextBox(ctx.panel.connectionPage, qv::CONNP_TEXTBOX_STATUS, kEarlierStatus);

    const double t0 = panel.clock.now();
    const auto at = [t0](double ticks) { return t0 + ticks * kTick; };
    if (s.tcp) {
        ctx.linkSettings.protocol = qv::LINK_TCPIP;
        QV_FUZZ_CHECK(qv::test::connectReceivingTcp(ctx) == 0, "in-memory TCP did not connect");
        if (s.firstReadFails) {
            panel.tcp.failNextRead(qv::TCP_READ_FAILED);
        }
    } else {
        ctx.linkSettings.protocol = qv::LINK_RS232;
        ctx.linkSettings.comPort = kPort;
        QV_FUZZ_CHECK(
            panel.serial.openComConfig(kPort, "", 115200, qv::PARITY_NONE, 8, 1, 4096, 4096) == 0,
            "in-memory port did not open");
        panel.serial.setComTime(kPort, 2.0);
        if (s.staleBytes) {
            // The end of an earlier answer: a complete error reply.
            panel.serial.pushInput(kPort, {0x55, 0x00, 0x01, 0x00, 0x00, 0x00, 0xAA, 0x1A});
        }
        if (s.negativeStatus) {
            panel.serial.setComStat(kPort, -1);
        }
        if (s.statusTick != kNever) {
            panel.events.schedule(at(static_cast<double>(s.statusTick) + 0.5),
                                  [&panel] { panel.serial.setComStat(kPort, 0x04); });
        }
    }
    for (const Piece& p : s.pieces) {
        const qv::test::Bytes bytes(s.stream.begin() + static_cast<std::ptrdiff_t>(p.begin),
                                    s.stream.begin() + static_cast<std::ptrdiff_t>(p.end));
        if (s.tcp) {
            panel.tcp.deliverAt(at(static_cast<double>(p.tick)), bytes);
        } else {
            panel.serial.deliverAt(at(static_cast<double>(p.tick)), kPort, bytes);
        }
    }

    qv::Link& link = qv::UseLink(ctx, ctx.linkSettings);
    const std::optional<qv::Answer> answer =
        qv::DataExchange(ctx, link, qv::FillTxBuf(qv::ReadRam, 0));

    const Outcome expected = expectedOutcome(s);
    const std::string box = panel.statusBox();
    const auto& rx = ctx.proto.ResponseBuffer;
    const auto& header = ctx.proto.ResponseHeader;
    if (answer) {
        const auto payload = answer->data();
        QV_FUZZ_CHECK(
            payload.size() == std::size_t{header.length} &&
                std::equal(payload.begin(), payload.end(), rx.begin() + qv::kHeaderSize) &&
                answer->header.order == header.order &&
                answer->header.parameter == header.parameter &&
                answer->header.length == header.length && answer->header.dataCrc == header.dataCrc,
            "the answer is not the one in the response buffer");
    }
    QV_FUZZ_CHECK(answer.has_value() == (expected == Outcome::Ok),
                  "DataExchange %s, expected %s; answer starts %s",
                  answer ? "answered" : "gave no answer", nameOf(expected),
                  hexOf(s.stream, 16).c_str());
    // On TCP the count is where the next byte goes into the link's buffer; on a serial link it is
    // the input queue's length, which may well exceed the buffer.
    const long countLimit = s.tcp ? qv::kFrameBufferSize : static_cast<long>(s.stream.size());
    const qv::TcpLink* tcpLink = s.tcp ? &qv::UseTcpLink(ctx, ctx.linkSettings) : nullptr;
    QV_FUZZ_CHECK(tcpLink == nullptr || tcpLink == &link,
                  "the link is not the one the settings name");
    const int rxCount = tcpLink != nullptr ? tcpLink->RxCount() : link.bytesWaiting();
    QV_FUZZ_CHECK(rxCount >= 0 && rxCount <= countLimit, "RxCount %d outside 0..%ld", rxCount,
                  countLimit);

    if (const Report* report = reportFor(expected)) {
        const std::string wanted = kEarlierStatus + std::string(report->in(s.language)) + "\n\n";
        // The report, then the one line that says where, what was wrong and what next.
        const std::string after = box.rfind(wanted, 0) == 0 ? box.substr(wanted.size()) : "";
        const bool oneLine = after.size() > 2 && after.find('\n') == after.size() - 2 &&
                             after.compare(after.size() - 2, 2, "\n\n") == 0;
        QV_FUZZ_CHECK(oneLine, "status box \"%s\", expected the %s report and one line after it",
                      box.c_str(), nameOf(expected));
        QV_FUZZ_CHECK(ctx.link.LinkOk == 0, "LinkOk still set after a report");
        for (int button : qv::test::kLinkButtons) {
            QV_FUZZ_CHECK(panel.dimmed(button), "button %d not dimmed", button);
        }
        QV_FUZZ_CHECK(panel.activePage() == qv::CONNECTION_PAGE_INDEX,
                      "the connection page is not in front after a report");
    } else {
        QV_FUZZ_CHECK(box == kEarlierStatus, "status box \"%s\" after success", box.c_str());
        QV_FUZZ_CHECK(ctx.link.LinkOk == 1, "LinkOk cleared after success");
        QV_FUZZ_CHECK(panel.activePage() == qv::PARAMETER_PAGE_INDEX,
                      "the page changed after success");
    }

    // The header is replaced only by a valid one, and then holds exactly its fields.
    const bool headerTaken =
        expected == Outcome::Ok || expected == Outcome::InvalidOrder ||
        expected == Outcome::CommunicationError || expected == Outcome::InvalidData ||
        (expected == Outcome::Timeout && s.stream.size() >= qv::kHeaderSize &&
         countedAt(s, qv::kHeaderSize - 1) < kTicksPastDeadline &&
         s.statusTick >= countedAt(s, qv::kHeaderSize - 1) &&
         qv::crc8Update(s.stream.data(), 0, qv::kHeaderSize) == 0 &&
         s.stream[0] == qv::kFrameStart &&
         s.stream[4] + 256u * s.stream[5] <= static_cast<unsigned>(qv::kMaxDataLength));
    if (headerTaken) {
        const std::uint8_t* h = s.stream.data();
        QV_FUZZ_CHECK(header.order == h[1] && header.parameter == h[2] + 256 * h[3] &&
                          header.length == h[4] + 256 * h[5] && header.dataCrc == h[6],
                      "header fields %d %d %d %d do not match the bytes %s", header.order,
                      header.parameter, header.length, header.dataCrc, hexOf(s.stream, 8).c_str());
        QV_FUZZ_CHECK(header.length <= qv::kMaxDataLength, "data length %d beyond the buffer",
                      header.length);
    } else {
        QV_FUZZ_CHECK(
            header.order == kEarlierHeader.order && header.parameter == kEarlierHeader.parameter &&
                header.length == kEarlierHeader.length && header.dataCrc == kEarlierHeader.dataCrc,
            "the header was replaced without a valid one");
    }
    if (answer) {
        // What was judged is what came: the header, then the data it announced.
        const std::size_t total = qv::kHeaderSize + header.length;
        QV_FUZZ_CHECK(s.stream.size() >= total, "success with fewer bytes than announced");
        for (std::size_t i = 0; i < total; ++i) {
            QV_FUZZ_CHECK(rx[i] == s.stream[i], "ResponseBuffer[%zu] is %02X, the answer had %02X",
                          i, rx[i], s.stream[i]);
        }
    }
    return 0;
}
