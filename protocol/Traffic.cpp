#include "protocol/Traffic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "protocol/Crc8.h"
#include "protocol/Frame.h"
#include "protocol/WireContract.h"

namespace qv {

namespace {

std::uint16_t u16At(const std::uint8_t* bytes, int offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::string crcWord(bool ok) {
    return ok ? "ok" : "bad";
}

}  // namespace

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
    if (count < static_cast<std::size_t>(kHeaderSize)) {
        return "incomplete request (" + std::to_string(count) + " bytes)";
    }
    const std::uint16_t length = u16At(frame, kHeaderLengthOffset);
    const bool headerOk = crc8Update(frame, 0, kHeaderSize) == 0;
    const std::size_t payload = std::min<std::size_t>(length, count - kHeaderSize);
    const bool dataOk =
        crc8Update(frame, kHeaderSize, static_cast<int>(payload)) == frame[kHeaderDataCrcOffset];
    return OrderName(frame[kHeaderOrderOffset]) +
           " parameter=" + std::to_string(u16At(frame, kHeaderParameterOffset)) +
           " length=" + std::to_string(length) + " crc=" + crcWord(headerOk && dataOk);
}

std::string DescribeHeader(const std::uint8_t* header, std::size_t count) {
    if (count < static_cast<std::size_t>(kHeaderSize)) {
        return "incomplete header (" + std::to_string(count) + " of " +
               std::to_string(kHeaderSize) + " bytes)";
    }
    if (crc8Update(header, 0, kHeaderSize) != 0 || header[kHeaderStartOffset] != kFrameStart) {
        return "header crc=bad";
    }
    const int order = header[kHeaderOrderOffset];
    const std::uint16_t parameter = u16At(header, kHeaderParameterOffset);
    const std::uint16_t length = u16At(header, kHeaderLengthOffset);
    if (order == kErrorReplyOrder) {
        const char* why = parameter == kErrorUnknownOrder    ? " (unknown order)"
                          : parameter == kErrorCommunication ? " (communication error)"
                                                             : "";
        return "error reply " + std::to_string(parameter) + why;
    }
    std::string text = OrderName(order) + " reply parameter=" + std::to_string(parameter) +
                       " length=" + std::to_string(length);
    if (length > kMaxDataLength) {
        text += " (more than fits)";
    }
    return text + " crc=ok";
}

std::string DescribeData(const std::uint8_t* data, std::size_t count, std::size_t expected,
                         std::uint8_t expectedCrc) {
    if (count < expected) {
        return "incomplete data (" + std::to_string(count) + " of " + std::to_string(expected) +
               " bytes)";
    }
    const bool ok = crc8Update(data, 0, static_cast<int>(expected)) == expectedCrc;
    return "data length=" + std::to_string(expected) + " crc=" + crcWord(ok);
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t b : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
    }
    return text;
}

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

std::string FormatTrafficLine(const TrafficEntry& entry, double firstTime) {
    // Whole microseconds, so that the same instants always print the same.
    const long long micros = std::llround((entry.time - firstTime) * 1e6);
    char time[32];
    std::snprintf(time, sizeof time, "%lld.%06lld", micros / 1000000, micros % 1000000);
    return std::string(time) + "\t" + DirectionText(entry.kind) + "\t" + HexBytes(entry.bytes) +
           "\t" + entry.meaning + "\t" + entry.link;
}

std::string LinkName(const Context& ctx) {
    const LinkSettings& s = ctx.linkSettings;
    if (s.protocol == LINK_TCPIP) {
        return s.serverName + ":" + std::to_string(s.tcpPort);
    }
    const std::string device =
        s.comDevice.empty() ? "COM" + std::to_string(s.comPort) : s.comDevice;
    const long rate =
        s.baudIndex < kBaudRates.size() ? kBaudRates[s.baudIndex] : kBaudRates[kDefaultBaudIndex];
    return device + " " + std::to_string(rate);
}

void RecordTraffic(Context& ctx, TrafficKind kind, const std::uint8_t* bytes, std::size_t count,
                   std::string meaning, bool failed) {
    if (ctx.traffic == nullptr) {
        return;
    }
    TrafficEntry entry;
    entry.exchange = ctx.proto.exchangeRunning ? ctx.proto.exchangeNumber : 0;
    entry.time = ctx.clock.timer();
    entry.kind = kind;
    if (count > 0) {
        entry.bytes.assign(bytes, bytes + count);
    }
    entry.meaning = std::move(meaning);
    entry.link = LinkName(ctx);
    entry.failed = failed;
    ctx.traffic->record(std::move(entry));
}

void TrafficLog::record(TrafficEntry entry) {
    if (!started_) {
        started_ = true;
        firstTime_ = entry.time;
    }
    if (entries_.size() >= capacity_) {
        entries_.pop_front();
    }
    entries_.push_back(std::move(entry));
    // A listener may add or remove listeners; it sees the entry as stored.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        listener(entries_.back());
    }
}

void TrafficLog::clear() {
    entries_.clear();
    started_ = false;
    firstTime_ = 0;
}

int TrafficLog::addListener(Listener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void TrafficLog::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

std::string TrafficLog::text() const {
    std::string text;
    for (const TrafficEntry& entry : entries_) {
        text += FormatTrafficLine(entry, firstTime_);
        text += '\n';
    }
    return text;
}

}  // namespace qv
