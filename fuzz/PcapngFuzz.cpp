// The pcapng reader of the replay on arbitrary bytes: what a support engineer is sent may be any
// capture, cut short or damaged anywhere.
//
// What is checked is what the reader promises:
//  - it never throws or crashes, and ends;
//  - the packets come numbered upwards, all before a problem's packet;
//  - without a problem there is at least one packet;
//  - the packets, written out again by the writer, read back with the same bytes, directions,
//    links and times;
//  - a problem's text holds no control character.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "Check.h"
#include "protocol/Pcapng.h"
#include "protocol/PcapngReader.h"

namespace {

// Times up to this many microseconds survive the round trip through the record's seconds in a
// double; the writer never meets later ones.
constexpr std::int64_t kExactMicros = std::int64_t{1} << 50;

void checkRoundTrip(const qv::PcapngRead& read) {
    std::deque<qv::TrafficEntry> entries;
    for (const qv::PcapngPacket& packet : read.packets) {
        if (packet.micros < 0 || packet.micros > kExactMicros) {
            return;
        }
        qv::TrafficEntry entry;
        entry.time = static_cast<double>(packet.micros) / 1e6;
        entry.kind = packet.sent ? qv::TrafficKind::Sent : qv::TrafficKind::Received;
        entry.part = packet.sent ? qv::TrafficPart::Request : qv::TrafficPart::Surplus;
        entry.bytes = packet.bytes;
        entry.link = std::make_shared<const std::string>(packet.link);
        entries.push_back(std::move(entry));
    }
    const std::string again =
        qv::PcapngFile(entries, {"quorvane-cli fuzz", "", ""}, qv::PcapngClock{0, 0});
    const qv::PcapngRead reread = qv::ReadPcapng(again);
    QV_FUZZ_CHECK(!reread.problem, "the packets written again do not read back");
    QV_FUZZ_CHECK(reread.packets.size() == read.packets.size(), "%zu packets read back as %zu",
                  read.packets.size(), reread.packets.size());
    for (std::size_t i = 0; i < read.packets.size(); ++i) {
        const qv::PcapngPacket& a = read.packets[i];
        const qv::PcapngPacket& b = reread.packets[i];
        // The times count from the first packet in both.
        const std::int64_t shift = read.packets[0].micros;
        QV_FUZZ_CHECK(a.bytes == b.bytes && a.sent == b.sent && a.link == b.link &&
                          a.micros - shift == b.micros,
                      "packet %zu reads back otherwise", a.number);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const qv::PcapngRead read = qv::ReadPcapng(bytes);

    std::size_t previous = 0;
    for (const qv::PcapngPacket& packet : read.packets) {
        QV_FUZZ_CHECK(packet.number > previous, "packet %zu after packet %zu", packet.number,
                      previous);
        previous = packet.number;
    }
    if (read.problem) {
        QV_FUZZ_CHECK(read.problem->packet == 0 || read.problem->packet > previous,
                      "a problem in packet %zu before packet %zu", read.problem->packet, previous);
        const std::string message = qv::PcapngProblemText(*read.problem);
        for (const char c : message) {
            QV_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                          "control character in \"%s\"", message.c_str());
        }
    } else {
        QV_FUZZ_CHECK(!read.packets.empty(), "no problem and no packet");
        checkRoundTrip(read);
    }
    return 0;
}
