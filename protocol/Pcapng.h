#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "core/TrafficEntry.h"

namespace qv {

// The traffic record as a pcapng file, for Wireshark and tshark. Each link is an interface of
// link type 252 (LINKTYPE_WIRESHARK_UPPER_PDU) named as the record names the link; each packet
// carries Wireshark's exported-PDU tags in front of the frame's bytes: the dissector "quorvane"
// (tag 12), the direction (tag 35: 0 sent, 1 received) and the end tag. So the dissector the
// package installs decodes every packet with nothing set up, and the direction shows in the
// packet's flags too (epb_flags: 2 outbound, 1 inbound).
//
// One packet per frame as the exchange judged it: a request; an answer's header and data
// together; bytes beyond an answer; stray bytes, with their meaning as the packet's comment.
// How an exchange ended and what the link did ("ReadRam: time-out after 3000.2 ms",
// "connection closed by the server") go as comments on the link's packet before them, so that
// the file tells all the text trace tells and plays back like it.

// Link type 252: the packet begins with exported-PDU tags that name its dissector.
inline constexpr std::uint16_t kLinkTypeUpperPdu = 252;
// The dissector the tags name: the protocol of packaging/wireshark/quorvane.lua.
inline constexpr const char* kPcapngDissector = "quorvane";
// Exported-PDU tags (big-endian type and length, then the value).
inline constexpr std::uint16_t kPduTagEnd = 0;
inline constexpr std::uint16_t kPduTagDissectorName = 12;
inline constexpr std::uint16_t kPduTagDirection = 35;
inline constexpr std::uint32_t kPduDirectionSent = 0;
inline constexpr std::uint32_t kPduDirectionReceived = 1;
// epb_flags, bits 0-1.
inline constexpr std::uint32_t kEpbInbound = 1;
inline constexpr std::uint32_t kEpbOutbound = 2;

// Who wrote the file: the section header's shb_userappl ("quorvane-cli 1.0"), shb_os and
// shb_hardware. An empty text leaves its option out.
struct PcapngSection {
    std::string application;
    std::string os;
    std::string hardware;
};

// One instant on both clocks: the record's times are seconds on the platform's monotonic clock,
// a capture's are wall-clock microseconds since 1970.
struct PcapngClock {
    double monotonic = 0;
    std::int64_t unixMicros = 0;
};

// `monotonic` (a reading of the platform's clock taken now) and the wall clock now.
[[nodiscard]] PcapngClock PcapngClockNow(double monotonic);

// The whole file's bytes, little-endian, with microsecond time stamps.
[[nodiscard]] std::string PcapngFile(const std::deque<TrafficEntry>& entries,
                                     const PcapngSection& section, const PcapngClock& clock);

// Whether `path` names a pcapng recording rather than a text trace: it ends in ".pcapng".
[[nodiscard]] bool IsPcapngPath(const std::string& path);

}  // namespace qv
