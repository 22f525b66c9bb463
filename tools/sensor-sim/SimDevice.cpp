/*
 * Simulates the sensor's side of the wire protocol. FrameParser buffers bytes fed from a link and
 * cuts request frames out of them, reporting one bad frame per run of rubbish. SimDevice::execute
 * carries out a well-formed request against RAM and EEPROM parameter sets seeded from Options and
 * returns a Reply, or an error reply for unknown orders and malformed WriteRam. encodeFrame lays a
 * reply out on the wire, and the free helpers supply the CRC, hex logging, baud-rate lookup and
 * plausibility reset.
 */
#include "SimDevice.h"

#include <cstdio>

#include "protocol/Crc8.h"
#include "protocol/WireContract.h"

namespace qvsim {

namespace {

// As a size, for the byte counts below.
constexpr std::size_t kHeaderSize = qv::kHeaderSize;

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Little-endian: 0x1234 is pushed as 0x34 then 0x12, matching le16.
void putLe16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

bool headerValid(const std::uint8_t* header) {
    return header[qv::kHeaderStartOffset] == qv::kFrameStart &&
           crc8(header, qv::kHeaderCrcOffset) == header[qv::kHeaderCrcOffset];
}

// Four words in the order controlMode, onTime, offTime, outs, so 8 bytes, the layout WriteRam
// takes and ReadRam returns.
Bytes encodeParameters(const ParameterValues& values) {
    Bytes out;
    putLe16(out, values.controlMode);
    putLe16(out, values.onTime);
    putLe16(out, values.offTime);
    putLe16(out, values.outs);
    return out;
}

}  // namespace

// Computes the CRC through crc8Update, started from 0.
std::uint8_t crc8(const std::uint8_t* data, std::size_t count) {
    return static_cast<std::uint8_t>(qv::crc8Update(data, 0, static_cast<int>(count)));
}

// Builds start byte, order, little-endian parameter, little-endian length and data CRC, which is 7
// bytes. It then appends the header CRC over those 7 bytes, making an 8-byte header, followed by
// the data.
Bytes encodeFrame(std::uint8_t order, std::uint16_t parameter, const Bytes& data) {
    Bytes out{qv::kFrameStart, order};
    putLe16(out, parameter);
    putLe16(out, static_cast<std::uint16_t>(data.size()));
    out.push_back(data.empty() ? qv::kCrc8Start : crc8(data.data(), data.size()));
    out.push_back(crc8(out.data(), out.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The first byte has no leading blank, so {0x55, 0x07} gives "55 07"; digits holds a blank, two
// digits and the terminator.
std::string toHex(const Bytes& bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    char digits[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, i == 0 ? "%02X" : " %02X", bytes[i]);
        out += digits;
    }
    return out;
}

// Index 0 is the first listed rate; a negative or too-large index, such as one a SetBaudrate
// request stored, maps to the default index's rate.
int baudRateForIndex(int index) {
    const auto& rates = qv::kBaudRates;
    const bool known = index >= 0 && index < static_cast<int>(rates.size());
    return static_cast<int>(known ? rates[index] : rates[qv::kDefaultBaudIndex]);
}

// Each implausible field is reset on its own. controlMode 3 with onTime 0 resets two fields and
// returns 2, and with maxOnTime 1000 an onTime of 1500 is reset too.
int checkPlausibility(ParameterValues& values, std::uint16_t maxOnTime) {
    const ParameterValues defaults;
    int reset = 0;
    auto fix = [&](std::uint16_t& field, bool plausible, std::uint16_t fallback) {
        if (!plausible) {
            field = fallback;
            ++reset;
        }
    };
    fix(values.controlMode, values.controlMode <= 2, defaults.controlMode);
    fix(values.onTime, values.onTime >= 1 && values.onTime <= maxOnTime, defaults.onTime);
    fix(values.offTime, values.offTime >= 1 && values.offTime <= 60000, defaults.offTime);
    fix(values.outs, values.outs <= 0x1F, defaults.outs);
    return reset;
}

void FrameParser::feed(const std::uint8_t* data, std::size_t count) {
    buffer_.insert(buffer_.end(), data, data + count);
}

void FrameParser::clear() {
    buffer_.clear();
    resyncing_ = false;
}

// Bytes before a start byte are dropped. An incomplete header or frame returns nullopt and stays
// buffered until more bytes are fed.
std::optional<FrameParser::Received> FrameParser::next() {
    while (true) {
        std::size_t skip = 0;
        while (skip < buffer_.size() && buffer_[skip] != qv::kFrameStart) {
            ++skip;
        }
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(skip));
        if (buffer_.empty()) {
            resyncing_ = false;
        }
        if (buffer_.size() < kHeaderSize) {
            return std::nullopt;
        }
        // Only the start byte is dropped, so a start byte inside the judged 8 bytes is tried next.
        // The first bad header of a run is reported, and the ones after it are dropped silently
        // until a valid header appears or the buffer runs empty.
        if (!headerValid(buffer_.data())) {
            Bytes judged(buffer_.begin(), buffer_.begin() + kHeaderSize);
            buffer_.erase(buffer_.begin());
            if (resyncing_) {
                continue;
            }
            resyncing_ = true;
            return Received{false, std::move(judged)};
        }
        resyncing_ = false;
        const std::size_t length = le16(buffer_.data() + qv::kHeaderLengthOffset);
        // An impossible length costs only the header; the bytes after it are searched again for a
        // start byte.
        if (length > kMaxPayload) {
            Bytes header(buffer_.begin(), buffer_.begin() + kHeaderSize);
            buffer_.erase(buffer_.begin(), buffer_.begin() + kHeaderSize);
            return Received{false, std::move(header)};
        }
        if (buffer_.size() < kHeaderSize + length) {
            return std::nullopt;
        }
        const auto end = buffer_.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + length);
        Bytes frame(buffer_.begin(), end);
        buffer_.erase(buffer_.begin(), end);
        // A frame without data counts as valid whatever its data CRC byte holds.
        const bool payloadOk = length == 0 || crc8(frame.data() + kHeaderSize, length) ==
                                                  frame[qv::kHeaderDataCrcOffset];
        return Received{payloadOk, std::move(frame)};
    }
}

// options_ is a reference, so the Options must outlive the device. RAM and EEPROM start as copies,
// so later writes do not reach Options.
SimDevice::SimDevice(const Options& options)
    : options_(options),
      ram_(options.ram),
      eeprom_(options.eeprom),
      baudIndex_(options.baudIndex) {}

// The code travels in the parameter, and the reply carries no data.
Reply SimDevice::errorReply(std::uint16_t code) {
    return Reply{qv::kErrorReplyOrder, code, {}, std::nullopt};
}

// The request must hold at least a full header, because the header fields are read and its size
// minus the header is taken as the payload length.
Reply SimDevice::execute(const Bytes& request) {
    const std::uint8_t order = request[qv::kHeaderOrderOffset];
    const std::uint16_t parameter = le16(request.data() + qv::kHeaderParameterOffset);
    const std::size_t length = request.size() - kHeaderSize;
    const std::uint8_t* payload = request.data() + kHeaderSize;

    Reply reply{order, 0, {}, std::nullopt};
    switch (order) {
        case qv::WriteRam:
            if (length != 8) {
                return errorReply(qv::kErrorCommunication);
            }
            // The written values are stored first and then corrected, and the reply's parameter
            // counts the fields reset.
            ram_ = {le16(payload), le16(payload + 2), le16(payload + 4), le16(payload + 6)};
            reply.parameter =
                static_cast<std::uint16_t>(checkPlausibility(ram_, options_.maxOnTime));
            break;
        case qv::ReadRam:
            reply.data = encodeParameters(ram_);
            break;
        case qv::StoreEeprom:
            // A worn EEPROM answers the store and keeps its old contents.
            if (!options_.faults.stuckEeprom) {
                eeprom_ = ram_;
            }
            break;
        case qv::LoadEeprom:
            // Only RAM is checked and corrected; the EEPROM keeps what it holds.
            ram_ = eeprom_;
            reply.parameter =
                static_cast<std::uint16_t>(checkPlausibility(ram_, options_.maxOnTime));
            break;
        case qv::ReadFirmwareId:
            reply.data.assign(options_.firmware.begin(), options_.firmware.end());
            break;
        case qv::ReadSerialNumber:
            reply.parameter = options_.serial;
            reply.data.assign(options_.name.begin(), options_.name.end());
            break;
        case qv::SetBaudrate:
            // The index is stored unchecked. newBaudIndex tells the caller to switch after
            // sending, and baudRateForIndex turns an unknown index into the default rate.
            baudIndex_ = parameter;
            reply.newBaudIndex = parameter;
            break;
        case qv::ReadHwInfo:
            if (parameter != qv::kReadHwInfoParameter) {
                return errorReply(qv::kErrorUnknownOrder);
            }
            if (!options_.hwBlock.empty()) {
                reply.data = options_.hwBlock;
                break;
            }
            // 256 words of 2 bytes each make 512 bytes, with word i = hwSeed + i * 0x0103
            // truncated to 16 bits. For seed 0x1234, word 1 is 0x1337 and word 255 is 0x1431.
            for (int i = 0; i < 256; ++i) {
                putLe16(reply.data, static_cast<std::uint16_t>(options_.hwSeed + i * 0x0103));
            }
            break;
        default:
            return errorReply(qv::kErrorUnknownOrder);
    }
    return reply;
}

}  // namespace qvsim
