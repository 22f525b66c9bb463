#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/TraceReader.h"

namespace qv {

// Reads back what PcapngFile writes (protocol/Pcapng.h), for a replay. A pcapng comes back from
// the field like a trace: cut short, saved again by another program, or another capture picked
// by mistake. Only a file this program wrote is played, so that a replay never guesses at what
// a packet of someone else's capture meant; anything else gets a fault saying why.

// The same bound as a text trace: the panel keeps 10,000 entries.
inline constexpr std::size_t kMaxPcapngBytes = kMaxTraceBytes;

struct PcapngPacket {
    std::size_t number = 0;   // counted from 1, as Wireshark numbers the packets
    std::int64_t micros = 0;  // since the first packet
    bool sent = false;        // to the sensor; otherwise from it
    std::vector<std::uint8_t> bytes;
    std::string link;  // the name of its interface
    std::vector<std::string> comments;
};

enum class PcapngFault : std::uint8_t {
    TooLarge,          // longer than kMaxPcapngBytes
    NotPcapng,         // no pcapng section header at the start
    ByteOrder,         // a big-endian section, which this program never writes
    CutShort,          // a block runs past the end of the file
    BadBlock,          // a block's lengths or fields do not hold together
    OtherProgram,      // the section names another program than quorvane-panel or -cli
    LinkType,          // an interface of another link type than 252
    UnknownInterface,  // a packet on an interface that was not described
    NotOurPdu,         // a packet without the tags naming the dissector "quorvane"
    Empty,             // no packet at all
};

struct PcapngProblem {
    PcapngFault fault = PcapngFault::NotPcapng;
    std::size_t offset = 0;  // where in the file the block begins
    std::size_t packet = 0;  // the packet's number, 0: none
    std::string detail;      // the program or the link type found, printable
};

struct [[nodiscard]] PcapngRead {
    std::vector<PcapngPacket> packets;
    std::optional<PcapngProblem> problem;
    std::string application;  // shb_userappl of the section
};

// Whether `start` (a file's first bytes) begins like a pcapng file.
[[nodiscard]] bool LooksLikePcapng(std::string_view start);

// The packets before the first problem, and that problem.
[[nodiscard]] PcapngRead ReadPcapng(std::string_view bytes);

// "packet 7 (at byte 1204): the file is cut short; ...", in English like the rest.
[[nodiscard]] std::string PcapngProblemText(const PcapngProblem& problem);

// The packets as the lines of a text trace, for the replay that reads traces: each packet an
// entry (a stray packet's comment its meaning), each other comment a note after it. `line`
// holds the packet's number.
[[nodiscard]] std::vector<TraceLine> TraceLinesOfPackets(const std::vector<PcapngPacket>& packets);

}  // namespace qv
