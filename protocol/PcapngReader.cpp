/*
 * Reads a little-endian pcapng file into packets, stopping at the first problem and returning the
 * packets read so far together with that problem, its byte offset and packet number. ReadPcapng
 * walks the blocks in file order. Each section header must name an accepted program in its
 * user-application option, and it clears the interface list. Interface blocks append to that list,
 * and packet blocks index into it. Each packet's big-endian exported-PDU tags must name the
 * expected dissector and give a direction, with the flags option as a fallback for the direction.
 * PcapngProblemText renders a problem in English, and TraceLinesOfPackets turns packets into the
 * lines the text-trace replay uses.
 */
#include "protocol/PcapngReader.h"

#include <cstring>
#include <limits>

#include "protocol/Pcapng.h"

namespace qv {

namespace {

// Block types and magics are compared with values read by get32, that is, little-endian. Option
// codes only mean something within their own block type, which is why kIfName and kEpbFlags can
// both be 2.
constexpr std::uint32_t kSectionHeaderBlock = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceBlock = 1;
constexpr std::uint32_t kEnhancedPacketBlock = 6;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint32_t kByteOrderSwapped = 0x4D3C2B1A;
constexpr std::uint16_t kOptEnd = 0;
constexpr std::uint16_t kOptComment = 1;
constexpr std::uint16_t kShbUserAppl = 4;
constexpr std::uint16_t kIfName = 2;
constexpr std::uint16_t kIfTsResol = 9;
constexpr std::uint16_t kEpbFlags = 2;
// The programs whose files are played: the panel and the tool name themselves so.
constexpr std::string_view kOurPrograms[] = {"quorvane-panel", "quorvane-cli"};
// A detail longer than this is cut: it only has to tell the operator what was found.
constexpr std::size_t kMaxDetail = 80;

// Block fields are assembled little-endian whatever the host order; sections stored the other way
// are refused before any of their fields are used.
std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The exported-PDU tags inside a packet's data are big-endian, unlike the block fields around
// them.
std::uint16_t getBig16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t getBig32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// A text from the file as a problem may show it: printable ASCII, the rest as '?', cut short.
std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, kMaxDetail)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7F) ? c : '?';
    }
    if (text.size() > kMaxDetail) {
        out += "...";
    }
    return out;
}

// The value points into the buffer given to ReadPcapng, so an Option is only good while that
// buffer lives.
struct Option {
    std::uint16_t code = 0;
    std::string_view value;
};

// The options from `p` to `end`; false when one runs past the end. Without an end option the
// list simply ends with the block, as readers of the format allow.
bool readOptions(const std::uint8_t* p, const std::uint8_t* end, std::vector<Option>& options) {
    // Each option is a 4-byte header (code, length) followed by its value, padded to a multiple of
    // four.
    while (end - p >= 4) {
        const std::uint16_t code = get16(p);
        const std::uint16_t length = get16(p + 2);
        p += 4;
        // The end option stops the list even when bytes follow it.
        if (code == kOptEnd) {
            return true;
        }
        // The padding rounds the length up to a multiple of four: length 5 gives 8, 4 stays 4, and
        // 0 gives 0.
        const std::size_t padded = (static_cast<std::size_t>(length) + 3) & ~std::size_t{3};
        // The padded size is checked, so an option whose value fits but whose padding is cut off
        // is refused.
        if (static_cast<std::size_t>(end - p) < padded) {
            return false;
        }
        options.push_back({code, std::string_view(reinterpret_cast<const char*>(p), length)});
        p += padded;
    }
    // The result is true only when the options fill the span exactly up to `end`.
    return p == end;
}

// The default of a million units per second holds when the interface has no usable if_tsresol
// option.
struct Interface {
    std::string name;
    // Time stamp units per second.
    std::uint64_t unitsPerSecond = 1000000;
};

// A name matches alone or followed by a space and more text, for example a version. The name
// followed directly by other characters does not match, and an empty application matches nothing.
bool isOurProgram(std::string_view application) {
    for (const std::string_view program : kOurPrograms) {
        if (application.substr(0, program.size()) == program &&
            (application.size() == program.size() || application[program.size()] == ' ')) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Only the first four bytes are checked, against the section header type in file order; a shorter
// input is false.
bool LooksLikePcapng(std::string_view start) {
    return start.size() >= 4 && static_cast<std::uint8_t>(start[0]) == 0x0A &&
           static_cast<std::uint8_t>(start[1]) == 0x0D &&
           static_cast<std::uint8_t>(start[2]) == 0x0D &&
           static_cast<std::uint8_t>(start[3]) == 0x0A;
}

PcapngRead ReadPcapng(std::string_view bytes) {
    PcapngRead read;
    // The lambda stores the problem and returns a copy of `read`, so the packets collected before
    // the fault go back with it.
    auto refuse = [&read](PcapngFault fault, std::size_t offset, std::size_t packet = 0,
                          std::string detail = {}) {
        read.problem = PcapngProblem{fault, offset, packet, std::move(detail)};
        return read;
    };
    // The size bound is checked before any byte is looked at.
    if (bytes.size() > kMaxPcapngBytes) {
        return refuse(PcapngFault::TooLarge, 0);
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();
    if (!LooksLikePcapng(bytes)) {
        return refuse(PcapngFault::NotPcapng, 0);
    }

    std::vector<Interface> interfaces;
    bool sectionIsOurs = false;
    std::size_t packetNumber = 0;
    std::optional<std::int64_t> firstMicros;
    std::size_t offset = 0;
    // `offset` always sits at the start of a block and advances by that block's checked total
    // length.
    while (offset < size) {
        const std::size_t left = size - offset;
        // Twelve bytes is the least a block can be: type, length and the trailing length. The next
        // packet's number is reported even when the partial block is not a packet.
        if (left < 12) {
            return refuse(PcapngFault::CutShort, offset, packetNumber + 1);
        }
        const std::uint8_t* block = data + offset;
        const std::uint32_t type = get32(block);
        // With at least 12 bytes left, the magic at +8 can be read before the length is checked. A
        // section stored big-endian reads back as the swapped value.
        if (type == kSectionHeaderBlock) {
            const std::uint32_t magic = get32(block + 8);
            if (magic == kByteOrderSwapped) {
                return refuse(PcapngFault::ByteOrder, offset);
            }
            if (magic != kByteOrderMagic) {
                // A bad magic at the start means the file is no pcapng at all; further on, it
                // means a damaged section.
                return refuse(offset == 0 ? PcapngFault::NotPcapng : PcapngFault::BadBlock, offset);
            }
        } else if (offset == 0) {
            return refuse(PcapngFault::NotPcapng, 0);
        }
        const std::uint32_t total = get32(block + 4);
        // For example, a length of 13 or 8 is refused here before it can be used to find the
        // trailing copy.
        if (total < 12 || total % 4 != 0) {
            return refuse(PcapngFault::BadBlock, offset, 0,
                          "block length " + std::to_string(total));
        }
        // A packet number is reported only when the cut-off block is a packet block.
        if (total > left) {
            return refuse(PcapngFault::CutShort, offset,
                          type == kEnhancedPacketBlock ? packetNumber + 1 : 0);
        }
        // The trailing length must repeat the leading one, which catches a length field that is
        // damaged but still in range.
        if (get32(block + total - 4) != total) {
            return refuse(PcapngFault::BadBlock, offset, 0, "the block's two lengths differ");
        }
        // The body lies between the 8-byte header and the 4-byte trailing length; since the total
        // is a multiple of four, so is bodySize.
        const std::uint8_t* body = block + 8;
        const std::uint8_t* end = block + total - 4;
        const auto bodySize = static_cast<std::size_t>(end - body);
        std::vector<Option> options;

        if (type == kSectionHeaderBlock) {
            // Sixteen fixed bytes come first: the code reads the magic at 0 and a version at 4,
            // and the options follow them.
            if (bodySize < 16 || !readOptions(body + 16, end, options)) {
                return refuse(PcapngFault::BadBlock, offset, 0, "section header");
            }
            if (get16(body + 4) != 1) {
                return refuse(PcapngFault::BadBlock, offset, 0,
                              "format version " + std::to_string(get16(body + 4)));
            }
            // A new section replaces the previous application; if the option repeats, the last one
            // wins.
            read.application.clear();
            for (const Option& o : options) {
                if (o.code == kShbUserAppl) {
                    read.application = std::string(o.value);
                }
            }
            sectionIsOurs = isOurProgram(read.application);
            // A section from another program stops the read; packets from earlier sections stay in
            // the result. An empty detail makes the text say the program is unnamed.
            if (!sectionIsOurs) {
                return refuse(
                    PcapngFault::OtherProgram, offset, 0,
                    read.application.empty() ? std::string() : printable(read.application));
            }
            // Interface numbers restart with each section, so a packet's interface refers to the
            // blocks of its own section.
            interfaces.clear();
        } else if (type == kInterfaceBlock) {
            // Eight fixed bytes come first, with the link type at 0; the options follow them.
            if (bodySize < 8 || !readOptions(body + 8, end, options)) {
                return refuse(PcapngFault::BadBlock, offset, 0, "interface description");
            }
            const std::uint16_t linkType = get16(body);
            if (linkType != kLinkTypeUpperPdu) {
                return refuse(PcapngFault::LinkType, offset, 0, std::to_string(linkType));
            }
            Interface interface;
            for (const Option& o : options) {
                if (o.code == kIfName) {
                    interface.name = std::string(o.value);
                } else if (o.code == kIfTsResol && o.value.size() == 1) {
                    const auto exponent = static_cast<std::uint8_t>(o.value[0]);
                    // A power of ten up to nanoseconds; the writer uses microseconds.
                    if (exponent > 9) {
                        // Any byte above 9 is refused, including one with its top bit set.
                        return refuse(PcapngFault::BadBlock, offset, 0,
                                      "time resolution " + std::to_string(exponent));
                    }
                    // The exponent e gives 10^e units per second: 6 gives 1000000, 9 gives
                    // 1000000000, and 0 gives 1.
                    interface.unitsPerSecond = 1;
                    for (std::uint8_t i = 0; i < exponent; ++i) {
                        interface.unitsPerSecond *= 10;
                    }
                }
            }
            interfaces.push_back(std::move(interface));
        } else if (type == kEnhancedPacketBlock) {
            // The number is counted before any check, so a damaged packet block is reported under
            // its own number; the count runs across all sections.
            const std::size_t number = ++packetNumber;
            // Twenty fixed bytes come first: interface, the stamp's high and low words, and the
            // captured length. The fifth word, at 16, is not read.
            if (bodySize < 20) {
                return refuse(PcapngFault::BadBlock, offset, number, "packet block");
            }
            const std::uint32_t interface = get32(body);
            if (interface >= interfaces.size()) {
                return refuse(PcapngFault::UnknownInterface, offset, number,
                              std::to_string(interface));
            }
            const std::uint64_t stamp =
                (static_cast<std::uint64_t>(get32(body + 4)) << 32) | get32(body + 8);
            const std::uint32_t captured = get32(body + 12);
            // For example, a captured length of 13 takes 16 bytes. The padded data must fit in the
            // body, and the options start right after it.
            const std::size_t paddedCapture =
                (static_cast<std::size_t>(captured) + 3) & ~std::size_t{3};
            if (paddedCapture > bodySize - 20 ||
                !readOptions(body + 20 + paddedCapture, end, options)) {
                return refuse(PcapngFault::BadBlock, offset, number, "packet block");
            }
            // The exported-PDU tags in front of the frame.
            const std::uint8_t* p = body + 20;
            const std::uint8_t* pduEnd = p + captured;
            bool ours = false;
            std::optional<bool> sent;
            bool ended = false;
            // The walk stops at the end tag, when fewer than four bytes remain, or when a tag's
            // length runs past the captured data. Tag values are not padded here, and the frame is
            // whatever follows the end tag.
            while (!ended && pduEnd - p >= 4) {
                const std::uint16_t tag = getBig16(p);
                const std::uint16_t length = getBig16(p + 2);
                p += 4;
                if (static_cast<std::size_t>(pduEnd - p) < length) {
                    break;
                }
                if (tag == kPduTagEnd) {
                    ended = true;
                } else if (tag == kPduTagDissectorName) {
                    std::string_view name(reinterpret_cast<const char*>(p), length);
                    // Writers may pad the name with NULs to a multiple of four.
                    while (!name.empty() && name.back() == '\0') {
                        name.remove_suffix(1);
                    }
                    // When the name tag repeats, the last one decides.
                    ours = name == kPcapngDissector;
                } else if (tag == kPduTagDirection && length == 4) {
                    const std::uint32_t direction = getBig32(p);
                    // Any other direction value leaves `sent` unset, so the flags option or the
                    // final check decides.
                    if (direction == kPduDirectionSent || direction == kPduDirectionReceived) {
                        sent = direction == kPduDirectionSent;
                    }
                }
                p += length;
            }
            for (const Option& o : options) {
                // The flags option is consulted only when no direction tag gave a direction; only
                // its lowest two bits are read.
                if (o.code == kEpbFlags && o.value.size() == 4 && !sent) {
                    const std::uint32_t flags =
                        get32(reinterpret_cast<const std::uint8_t*>(o.value.data()));
                    if ((flags & 3) == kEpbOutbound || (flags & 3) == kEpbInbound) {
                        sent = (flags & 3) == kEpbOutbound;
                    }
                }
            }
            // A packet needs all three: the end tag, the expected dissector, and a direction.
            if (!ended || !ours || !sent) {
                return refuse(PcapngFault::NotOurPdu, offset, number);
            }
            PcapngPacket packet;
            packet.number = number;
            const Interface& on = interfaces[interface];
            // Whole microseconds whatever the resolution; a stamp beyond what microseconds
            // since 1970 can hold in 64 bits is no time this program wrote.
            const std::uint64_t seconds = stamp / on.unitsPerSecond;
            const std::uint64_t fraction = stamp % on.unitsPerSecond;
            if (seconds > static_cast<std::uint64_t>(
                              std::numeric_limits<std::int64_t>::max() / 1000000 - 1)) {
                return refuse(PcapngFault::BadBlock, offset, number, "time stamp");
            }
            // For example, a stamp of 1500 at 1000 units per second gives 1 second and a fraction
            // of 500, so 1000000 + 500000 = 1500000 microseconds.
            const auto micros = static_cast<std::int64_t>(seconds * 1000000 +
                                                          fraction * 1000000 / on.unitsPerSecond);
            // The first packet of the whole file is the zero point; a later packet with an earlier
            // stamp gets a negative time.
            if (!firstMicros) {
                firstMicros = micros;
            }
            packet.micros = micros - *firstMicros;
            packet.sent = *sent;
            // The packet's bytes are the captured data after the exported-PDU tags.
            packet.bytes.assign(p, pduEnd);
            packet.link = on.name;
            for (const Option& o : options) {
                if (o.code == kOptComment) {
                    packet.comments.emplace_back(o.value);
                }
            }
            read.packets.push_back(std::move(packet));
        }
        // Blocks of other types are passed over, as the format asks of every reader.
        offset += total;
    }
    // Reached only when no block was refused, so an Empty fault always comes with an empty packet
    // list.
    if (read.packets.empty()) {
        return refuse(PcapngFault::Empty, 0);
    }
    return read;
}

// The prefix holds the packet number and offset when a packet is known, only the offset when it is
// not zero, and nothing otherwise. For example: "packet 7 (at byte 1204): ". TooLarge, NotPcapng
// and Empty leave the prefix out.
std::string PcapngProblemText(const PcapngProblem& problem) {
    std::string where;
    if (problem.packet != 0) {
        where = "packet " + std::to_string(problem.packet) + " (at byte " +
                std::to_string(problem.offset) + "): ";
    } else if (problem.offset != 0) {
        where = "at byte " + std::to_string(problem.offset) + ": ";
    }
    const std::string& d = problem.detail;
    switch (problem.fault) {
        case PcapngFault::TooLarge:
            return "larger than a recording of this program can be (" +
                   std::to_string(kMaxPcapngBytes / (std::size_t{1024} * 1024)) + " MiB)";
        case PcapngFault::NotPcapng:
            return "not a pcapng file (no section header block at its start)";
        case PcapngFault::ByteOrder:
            return where +
                   "a big-endian pcapng section; this program writes little-endian, so "
                   "another program wrote it";
        case PcapngFault::CutShort:
            return where + "the file is cut short: the block runs past its end";
        case PcapngFault::BadBlock:
            return where + "a damaged block" + (d.empty() ? "" : " (" + d + ")");
        case PcapngFault::OtherProgram:
            return where + "written by " + (d.empty() ? "an unnamed program" : "\"" + d + "\"") +
                   ", not by quorvane-panel or quorvane-cli; only their recordings are played";
        case PcapngFault::LinkType:
            return where + "an interface of link type " + d +
                   ", not 252 (exported PDUs) as this program writes";
        case PcapngFault::UnknownInterface:
            return where + "on interface " + d + ", which no block describes";
        case PcapngFault::NotOurPdu:
            return where +
                   "not a frame of the sensor (no exported-PDU tags naming \"quorvane\" "
                   "and a direction)";
        case PcapngFault::Empty:
            return "no packet in it";
    }
    // This return is reached only for a fault value outside the named cases.
    return where + "not readable";
}

// The first comment starting with kStray becomes the meaning of the packet's own line. Every other
// comment, including later stray ones, becomes a note line after it, with the same number, time
// and link and no bytes.
std::vector<TraceLine> TraceLinesOfPackets(const std::vector<PcapngPacket>& packets) {
    constexpr std::string_view kStray = "stray bytes, ";
    std::vector<TraceLine> lines;
    for (const PcapngPacket& packet : packets) {
        TraceLine line;
        line.line = packet.number;
        line.micros = packet.micros;
        line.direction = packet.sent ? TraceDirection::Sent : TraceDirection::Received;
        line.bytes = packet.bytes;
        line.link = packet.link;
        std::vector<const std::string*> notes;
        for (const std::string& comment : packet.comments) {
            // An rfind from position 0 is a prefix test.
            if (line.meaning.empty() && comment.rfind(kStray, 0) == 0) {
                line.meaning = comment;
            } else {
                notes.push_back(&comment);
            }
        }
        // The packet line goes in before its notes, so each note follows the entry it belongs to.
        lines.push_back(std::move(line));
        for (const std::string* note : notes) {
            TraceLine noteLine;
            noteLine.line = packet.number;
            noteLine.micros = packet.micros;
            noteLine.direction = TraceDirection::Note;
            noteLine.meaning = *note;
            noteLine.link = packet.link;
            lines.push_back(std::move(noteLine));
        }
    }
    return lines;
}

}  // namespace qv
