/*
 * Turns recorded frames into the lines of the traffic record and keeps that record. The Describe
 * functions decode a request, a reply header or a reply's data from raw bytes and check their CRCs
 * with crc8Update. TrafficMeaning picks one of them by the entry's part, and FormatTrafficLine
 * joins time, direction, hex, meaning and link into one tab-separated line. RecordTraffic stamps
 * an entry with the exchange number, the clock reading and the link's name, then hands it to
 * ctx.traffic. TrafficLog is one such observer: it keeps a bounded deque, remembers the first
 * entry's time for relative times and passes each new entry on to its listeners.
 */
#include "protocol/Traffic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "protocol/Crc8.h"
#include "protocol/Frame.h"
#include "protocol/WireContract.h"

namespace qv {

namespace {

// "ok" or "bad": the word after "crc=" in every decoded line.
std::string crcWord(bool ok) {
    return ok ? "ok" : "bad";
}

}  // namespace

// An order not in the enum still gets a name, so a trace never shows a blank: 5 gives "order 5".
std::string OrderName(int order) {
    switch (order) {
        case WriteRam:
            return "WriteRam";
        case ReadRam:
            return "ReadRam";
        case StoreEeprom:
            return "StoreEeprom";
        case LoadEeprom:
            return "LoadEeprom";
        case ReadFirmwareId:
            return "ReadFirmwareId";
        case ReadSerialNumber:
            return "ReadSerialNumber";
        case SetBaudrate:
            return "SetBaudrate";
        case ReadHwInfo:
            return "ReadHwInfo";
        default:
            return "order " + std::to_string(order);
    }
}

std::string DescribeRequest(const std::uint8_t* frame, std::size_t count) {
    // Fewer than eight bytes cannot hold the length or CRC fields, so this returns before any
    // field is read.
    if (count < static_cast<std::size_t>(kHeaderSize)) {
        return "incomplete request (" + std::to_string(count) + " bytes)";
    }
    // The length is what the frame announces, not what was captured, so a frame cut short can
    // announce more bytes than it carries.
    const std::uint16_t length = WireWord(frame + kHeaderLengthOffset);
    // The CRC run over all eight header bytes, the stored header CRC included, must come out 0 for
    // the header to pass.
    const bool headerOk = crc8Update(frame, 0, kHeaderSize) == 0;
    // The data CRC covers only the payload bytes that are present. With length 8 and 12 bytes
    // captured, payload is 4, so a cut frame reads crc=bad and nothing past count is read.
    const std::size_t payload = std::min<std::size_t>(length, count - kHeaderSize);
    const bool dataOk =
        crc8Update(frame, kHeaderSize, static_cast<int>(payload)) == frame[kHeaderDataCrcOffset];
    // A single "crc=" word covers both checks; if either fails, it prints "bad".
    return OrderName(frame[kHeaderOrderOffset]) +
           " parameter=" + std::to_string(WireWord(frame + kHeaderParameterOffset)) +
           " length=" + std::to_string(length) + " crc=" + crcWord(headerOk && dataOk);
}

std::string DescribeHeader(const std::uint8_t* header, std::size_t count) {
    if (count < static_cast<std::size_t>(kHeaderSize)) {
        return "incomplete header (" + std::to_string(count) + " of " +
               std::to_string(kHeaderSize) + " bytes)";
    }
    // ParseHeader gives the verdict. A damaged header's fields are not printed at all; only the
    // CRC failure is.
    const ParsedHeader parsed = ParseHeader(header);
    if (parsed.verdict == HeaderVerdict::Damaged) {
        return "header crc=bad";
    }
    const int order = parsed.fields.order;
    const std::uint16_t parameter = parsed.fields.parameter;
    // Order 0 is an error reply, and its parameter is the reason: 1 and 2 get a name, and any
    // other value prints as the bare number.
    if (order == kErrorReplyOrder) {
        const char* why = parameter == kErrorUnknownOrder    ? " (unknown order)"
                          : parameter == kErrorCommunication ? " (communication error)"
                                                             : "";
        return "error reply " + std::to_string(parameter) + why;
    }
    std::string text = OrderName(order) + " reply parameter=" + std::to_string(parameter) +
                       " length=" + std::to_string(parsed.fields.length);
    // A TooLong header passed its CRC, so its fields are printed and only flagged.
    if (parsed.verdict == HeaderVerdict::TooLong) {
        text += " (more than fits)";
    }
    return text + " crc=ok";
}

std::string DescribeData(const std::uint8_t* data, std::size_t count, std::size_t expected,
                         std::uint8_t expectedCrc) {
    // Short data is reported with both counts. Data longer than expected is checked over its first
    // expected bytes only.
    if (count < expected) {
        return "incomplete data (" + std::to_string(count) + " of " + std::to_string(expected) +
               " bytes)";
    }
    // The CRC of the received data is compared with the one the reply's header announced, which
    // the caller passes in as expectedCrc.
    const bool ok = crc8Update(data, 0, static_cast<int>(expected)) == expectedCrc;
    return "data length=" + std::to_string(expected) + " crc=" + crcWord(ok);
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Three characters per byte covers two digits and a blank; the last byte needs no blank, so
    // one character is spare.
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t b : bytes) {
        // The blank goes before every byte but the first, so there is no trailing blank; an empty
        // vector gives "".
        if (!text.empty()) {
            text += ' ';
        }
        // High nibble first: 0xAA gives "AA" and 0x07 gives "07".
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
    }
    return text;
}

// Stray bytes also came from the sensor, so they share RX. Outcomes and notes carry no bytes and
// fall to "--".
std::string DirectionText(TrafficKind kind) {
    switch (kind) {
        case TrafficKind::Sent:
            return "TX";
        case TrafficKind::Received:
        case TrafficKind::Stray:
            return "RX";
        default:
            return "--";
    }
}

namespace {

// The stored byte is cast back to ExchangeEnd. "error reply 1" and "error reply 2" match
// kErrorUnknownOrder and kErrorCommunication.
std::string endText(std::uint8_t end) {
    switch (static_cast<ExchangeEnd>(end)) {
        case ExchangeEnd::Answered:
            return "answered";
        case ExchangeEnd::TimedOut:
            return "time-out";
        case ExchangeEnd::PortGone:
            return "port gone";
        case ExchangeEnd::HeaderInvalid:
            return "header invalid";
        case ExchangeEnd::ErrorReplyUnknownOrder:
            return "error reply 1";
        case ExchangeEnd::ErrorReplyCommunication:
            return "error reply 2";
        case ExchangeEnd::DataInvalid:
            return "data invalid";
        case ExchangeEnd::DataTimedOut:
            return "data time-out";
    }
    // A byte that matches none of the enumerators ends up here as "ended".
    return "ended";
}

}  // namespace

std::string TrafficMeaning(const TrafficEntry& entry) {
    const std::uint8_t* bytes = entry.bytes.data();
    const std::size_t count = entry.bytes.size();
    // Byte parts are decoded afresh from the stored bytes on every call, so the meaning always
    // agrees with the hex column of the same line.
    switch (entry.part) {
        case TrafficPart::Request:
            return DescribeRequest(bytes, count);
        case TrafficPart::Header:
            return DescribeHeader(bytes, count);
        case TrafficPart::Data:
            return DescribeData(bytes, count, entry.expected, entry.dataCrc);
        case TrafficPart::Surplus:
            return std::to_string(count) + " bytes beyond the answer";
        case TrafficPart::LeftOver:
            return "stray bytes, left from an earlier answer";
        case TrafficPart::OutsideAnswer:
            return "stray bytes, outside any exchange";
        // Text entries, and any part the switch does not name, continue below.
        case TrafficPart::Text:
            break;
    }
    // An outcome with no text of its own is built from its fields. expected holds the order number
    // and elapsed is in seconds, so 0.0004 gives "ReadFirmwareId: answered after 0.4 ms". Any
    // other entry shows its own text, which may be empty.
    if (entry.kind == TrafficKind::Outcome && entry.text.empty()) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.1f ms", entry.elapsed * 1000);
        return OrderName(entry.expected) + ": " + endText(entry.end) + " after " + ms;
    }
    return entry.text;
}

const std::string& TrafficLink(const TrafficEntry& entry) {
    // A function-local static outlives every call, so there is always an empty string to return by
    // reference when the entry names no link.
    static const std::string kNone;
    return entry.link ? *entry.link : kNone;
}

std::string FormatTrafficLine(const TrafficEntry& entry, double firstTime) {
    // Whole microseconds, so that the same instants always print the same.
    const long long micros = std::llround((entry.time - firstTime) * 1e6);
    char time[32];
    // Whole seconds and a six-digit remainder: 3215 µs prints "0.003215" and 1500000 µs prints
    // "1.500000".
    std::snprintf(time, sizeof time, "%lld.%06lld", micros / 1000000, micros % 1000000);
    return std::string(time) + "\t" + DirectionText(entry.kind) + "\t" + HexBytes(entry.bytes) +
           "\t" + TrafficMeaning(entry) + "\t" + TrafficLink(entry);
}

void RecordTraffic(Context& ctx, const Link& link, TrafficEntry entry) {
    // Without an observer nothing is stamped or stored.
    if (ctx.traffic == nullptr) {
        return;
    }
    // Entries made outside a running exchange get exchange number 0.
    entry.exchange = ctx.proto.exchangeRunning ? ctx.proto.exchangeNumber : 0;
    entry.time = ctx.clock.timer();
    entry.link = link.trafficName();
    ctx.traffic->record(std::move(entry));
}

void RecordTraffic(Context& ctx, const Link& link, TrafficKind kind, TrafficPart part,
                   const std::uint8_t* bytes, std::size_t count) {
    // The test comes before the bytes are copied into a vector, so when nobody watches, the copy
    // is never made.
    if (ctx.traffic == nullptr) {
        return;
    }
    TrafficEntry entry;
    entry.kind = kind;
    entry.part = part;
    entry.bytes.assign(bytes, bytes + count);
    RecordTraffic(ctx, link, std::move(entry));
}

void TrafficLog::record(TrafficEntry entry) {
    // firstTime_ comes from the first entry after construction or clear(), and every relative time
    // in text() counts from it.
    if (!started_) {
        started_ = true;
        firstTime_ = entry.time;
    }
    // At capacity the oldest entry makes room before the new one is appended.
    if (entries_.size() >= capacity_) {
        entries_.pop_front();
    }
    entries_.push_back(std::move(entry));
    // Listeners are called in the order they were added, with a reference to the stored entry
    // rather than to the moved-from argument.
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        listeners_[i].second(entries_.back());
    }
}

// Listeners survive a clear. The next entry recorded becomes time zero again.
void TrafficLog::clear() {
    entries_.clear();
    started_ = false;
    firstTime_ = 0;
}

// Ids start at 1 and only grow, so a removed listener's id is not handed out again.
int TrafficLog::addListener(Listener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

// Removes every listener with that id; an id that is unknown or already removed changes nothing.
void TrafficLog::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

// Each line is timed from firstTime_; an empty log gives "".
std::string TrafficLog::text() const {
    std::string text;
    for (const TrafficEntry& entry : entries_) {
        text += FormatTrafficLine(entry, firstTime_);
        text += '\n';
    }
    return text;
}

}  // namespace qv
