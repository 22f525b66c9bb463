/*
 * Writes the traffic record as one pcapng file for Wireshark. A first pass turns each link into an
 * interface, numbered in the order it first appears, and each frame into a packet; an answer's
 * data joins the packet of its own header. Outcomes and notes become comments on their link's last
 * packet, or wait for that link's first packet. A second pass writes the section header, one
 * interface block per link and one enhanced packet block per packet. Block fields are
 * little-endian, matching the byte-order magic; the exported-PDU tags in front of each frame are
 * big-endian.
 */
#include "protocol/Pcapng.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "protocol/Traffic.h"

namespace qv {

namespace {

// The type codes of the three kinds of pcapng block written here, and the section's byte-order
// magic.
constexpr std::uint32_t kSectionHeaderBlock = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceBlock = 1;
constexpr std::uint32_t kEnhancedPacketBlock = 6;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;

// Option codes; each kind of block numbers its options on its own, so kIfName and kShbHardware
// share the value 2.
constexpr std::uint16_t kOptEnd = 0;
constexpr std::uint16_t kOptComment = 1;
constexpr std::uint16_t kShbHardware = 2;
constexpr std::uint16_t kShbOs = 3;
constexpr std::uint16_t kShbUserAppl = 4;
constexpr std::uint16_t kIfName = 2;
constexpr std::uint16_t kIfTsResol = 9;
constexpr std::uint16_t kEpbFlags = 2;
// 10^-6 s: microseconds.
constexpr std::uint8_t kMicroseconds = 6;

// Little-endian writers for the block fields.
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((v >> shift) & 0xFF);
    }
}

// Big-endian writers, used only for the exported-PDU tags in front of each frame.
void putBig16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v & 0xFF);
}

void putBig32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((v >> shift) & 0xFF);
    }
}

// pcapng keeps every body and option value on a 4-byte boundary.
void pad(std::string& out) {
    while (out.size() % 4 != 0) {
        out += '\0';
    }
}

// The length field holds the value's unpadded size: a 3-byte value takes 4 + 3 + 1 padding = 8
// bytes.
void option(std::string& body, std::uint16_t code, const std::string& value) {
    put16(body, code);
    put16(body, static_cast<std::uint16_t>(value.size()));
    body += value;
    pad(body);
}

// A block around `body` (already padded): type, total length, body, total length again.
void block(std::string& out, std::uint32_t type, const std::string& body) {
    // 12 bytes are the type and the two length fields: a 20-byte body makes a 32-byte block.
    const auto total = static_cast<std::uint32_t>(body.size() + 12);
    put32(out, type);
    put32(out, total);
    out += body;
    put32(out, total);
}

// An option value too long for its 16-bit length is cut; the texts here are names, never so
// long, but a file must stay readable whatever a link is called.
std::string fitted(const std::string& text) {
    return text.size() > 0xFFFF ? text.substr(0, 0xFFFF) : text;
}

struct Packet {
    std::uint32_t interface = 0;
    std::int64_t micros = 0;
    bool sent = false;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> comments;
    // A header still open to its data: the exchange it belongs to.
    std::optional<std::uint64_t> headerOf;
};

// The frame's bytes follow the tags, so the dissector gets only the frame.
std::string packetBlockBody(const Packet& p) {
    std::string payload;
    putBig16(payload, kPduTagDissectorName);
    putBig16(payload, static_cast<std::uint16_t>(std::strlen(kPcapngDissector)));
    payload += kPcapngDissector;
    putBig16(payload, kPduTagDirection);
    putBig16(payload, 4);
    putBig32(payload, p.sent ? kPduDirectionSent : kPduDirectionReceived);
    putBig16(payload, kPduTagEnd);
    putBig16(payload, 0);
    payload.append(p.bytes.begin(), p.bytes.end());

    std::string body;
    put32(body, p.interface);
    // A negative time was already clamped to 0 in PcapngFile, so the cast cannot wrap; the stamp
    // goes high 32 bits first, then low.
    const auto stamp = static_cast<std::uint64_t>(p.micros);
    put32(body, static_cast<std::uint32_t>(stamp >> 32));
    put32(body, static_cast<std::uint32_t>(stamp & 0xFFFFFFFF));
    // Captured and original length are the same, since nothing is cut.
    put32(body, static_cast<std::uint32_t>(payload.size()));
    put32(body, static_cast<std::uint32_t>(payload.size()));
    body += payload;
    pad(body);
    std::string flags;
    put32(flags, p.sent ? kEpbOutbound : kEpbInbound);
    option(body, kEpbFlags, flags);
    for (const std::string& comment : p.comments) {
        option(body, kOptComment, fitted(comment));
    }
    // Writes code 0 and length 0 in one 32-bit field, ending the option list.
    put32(body, kOptEnd);
    return body;
}

}  // namespace

std::string PcapngFile(const std::deque<TrafficEntry>& entries, const PcapngSection& section,
                       const PcapngClock& clock) {
    std::map<std::string, std::uint32_t> interfaces;
    std::vector<std::string> interfaceNames;
    std::vector<Packet> packets;
    // Per interface: its last packet, and the notes waiting for a first one.
    std::map<std::uint32_t, std::size_t> lastPacket;
    std::map<std::uint32_t, std::vector<std::string>> waiting;

    for (const TrafficEntry& entry : entries) {
        const std::string& link = TrafficLink(entry);
        // A new link takes the next id (the first is 0), matching its place in interfaceNames,
        // which fixes the order of the interface blocks.
        const auto [found, added] =
            interfaces.emplace(link, static_cast<std::uint32_t>(interfaceNames.size()));
        if (added) {
            interfaceNames.push_back(link);
        }
        const std::uint32_t interface = found->second;

        if (entry.kind == TrafficKind::Outcome || entry.kind == TrafficKind::Note) {
            // What the link did stays in the text trace; a capture holds the frames and how
            // each exchange ended.
            if (entry.kind == TrafficKind::Note && entry.text.rfind("link: ", 0) == 0) {
                continue;
            }
            // A comment goes on the last packet of the same link; with none yet it waits for that
            // link's first packet.
            const auto last = lastPacket.find(interface);
            if (last != lastPacket.end()) {
                packets[last->second].comments.push_back(TrafficMeaning(entry));
            } else {
                waiting[interface].push_back(TrafficMeaning(entry));
            }
            continue;
        }
        // The data belongs with its header in one packet, as the dissector judges an answer.
        if (entry.part == TrafficPart::Data && !packets.empty()) {
            Packet& previous = packets.back();
            if (previous.headerOf == entry.exchange && previous.interface == interface) {
                previous.bytes.insert(previous.bytes.end(), entry.bytes.begin(), entry.bytes.end());
                previous.headerOf.reset();
                continue;
            }
        }
        // Any other packet closes the open header, so data arriving after something else does not
        // join it.
        if (!packets.empty()) {
            packets.back().headerOf.reset();
        }
        Packet p;
        p.interface = interface;
        // Moves the monotonic time onto the wall clock: with clock.monotonic 100.0 and entry.time
        // 100.25, the stamp is unixMicros + 250000; a result below 0 becomes 0.
        p.micros = std::max<std::int64_t>(
            0, clock.unixMicros + std::llround((entry.time - clock.monotonic) * 1e6));
        p.sent = entry.kind == TrafficKind::Sent;
        p.bytes = entry.bytes;
        // Exchange 0 leaves headerOf empty, so no data merges into such a header.
        if (entry.part == TrafficPart::Header && entry.exchange != 0) {
            p.headerOf = entry.exchange;
        }
        if (entry.part == TrafficPart::LeftOver || entry.part == TrafficPart::OutsideAnswer) {
            p.comments.push_back(TrafficMeaning(entry));
        }
        // Comments that came before this link had any packet go on its first packet.
        const auto early = waiting.find(interface);
        if (early != waiting.end()) {
            p.comments.insert(p.comments.end(), early->second.begin(), early->second.end());
            waiting.erase(early);
        }
        // The index is taken before the push, so it points at this packet.
        lastPacket[interface] = packets.size();
        packets.push_back(std::move(p));
    }

    std::string out;
    std::string shb;
    put32(shb, kByteOrderMagic);
    // Section format version 1.0.
    put16(shb, 1);
    put16(shb, 0);
    // The section's length is not given: -1.
    put32(shb, 0xFFFFFFFF);
    put32(shb, 0xFFFFFFFF);
    const std::pair<std::uint16_t, const std::string*> shbOptions[] = {
        {kShbHardware, &section.hardware},
        {kShbOs, &section.os},
        {kShbUserAppl, &section.application}};
    // An empty text leaves its option out.
    for (const auto& [code, text] : shbOptions) {
        if (!text->empty()) {
            option(shb, code, fitted(*text));
        }
    }
    put32(shb, kOptEnd);
    block(out, kSectionHeaderBlock, shb);

    // Interfaces are written in first-seen order, so each packet's interface id names its block.
    for (const std::string& name : interfaceNames) {
        std::string idb;
        put16(idb, kLinkTypeUpperPdu);
        put16(idb, 0);
        // No snapshot length: every byte is there.
        put32(idb, 0);
        // An empty link name leaves if_name out.
        if (!name.empty()) {
            option(idb, kIfName, fitted(name));
        }
        option(idb, kIfTsResol, std::string(1, static_cast<char>(kMicroseconds)));
        put32(idb, kOptEnd);
        block(out, kInterfaceBlock, idb);
    }
    for (const Packet& p : packets) {
        block(out, kEnhancedPacketBlock, packetBlockBody(p));
    }
    return out;
}

// Reads the wall clock at once, so that PcapngFile can move each monotonic record time onto it.
PcapngClock PcapngClockNow(double monotonic) {
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return {monotonic, std::chrono::duration_cast<std::chrono::microseconds>(since1970).count()};
}

bool IsPcapngPath(const std::string& path) {
    constexpr std::string_view kSuffix = ".pcapng";
    if (path.size() < kSuffix.size()) {
        return false;
    }
    // Compares case-insensitively, so "run.PCAPNG" counts; a path shorter than the suffix was
    // already refused above.
    for (std::size_t i = 0; i < kSuffix.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[path.size() - kSuffix.size() + i]);
        if (std::tolower(c) != kSuffix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace qv
