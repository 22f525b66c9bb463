#include "protocol/Frame.h"

#include <algorithm>

#include "protocol/Crc8.h"
#include "protocol/LinkError.h"
#include "protocol/ProtocolMessages.h"

namespace qv {

void FillTxBuf(Context& ctx, int order, unsigned parameter, unsigned length) {
    auto& frame = ctx.proto.RequestFrame;
    const int payload = std::min(static_cast<int>(length & 0xFFFF), kMaxDataLength);
    frame[kHeaderStartOffset] = kFrameStart;
    frame[kHeaderOrderOffset] = static_cast<std::uint8_t>(order);
    frame[kHeaderParameterOffset] = static_cast<std::uint8_t>(parameter);
    frame[kHeaderParameterOffset + 1] = static_cast<std::uint8_t>(parameter >> 8);
    frame[kHeaderLengthOffset] = static_cast<std::uint8_t>(payload);
    frame[kHeaderLengthOffset + 1] = static_cast<std::uint8_t>(payload >> 8);
    frame[kHeaderDataCrcOffset] = static_cast<std::uint8_t>(
        payload == 0 ? kCrc8Start : crc8Update(frame.data(), kHeaderSize, payload));
    frame[kHeaderCrcOffset] =
        static_cast<std::uint8_t>(crc8Update(frame.data(), 0, kHeaderCrcOffset));
    std::copy_n(frame.begin(), kHeaderSize + payload, ctx.proto.TransmitBuffer.begin());
}

int CheckHeaderCRC(Context& ctx) {
    const auto& bytes = ctx.proto.ResponseBuffer;
    const unsigned length = bytes[kHeaderLengthOffset] + 256u * bytes[kHeaderLengthOffset + 1];
    // Over the whole header the CRC comes out 0 exactly when the last byte matches the rest.
    // A length beyond the buffer cannot be a reply of this sensor; refusing it here keeps
    // every later read inside ResponseBuffer.
    if (crc8Update(bytes.data(), 0, kHeaderSize) != 0 || bytes[kHeaderStartOffset] != kFrameStart ||
        length > static_cast<unsigned>(kMaxDataLength)) {
        ReportLinkError(ctx, kInvalidHeaderMessage);
        return -1;
    }
    auto& header = ctx.proto.ResponseHeader;
    header.order = bytes[kHeaderOrderOffset];
    header.parameter = static_cast<std::uint16_t>(bytes[kHeaderParameterOffset] +
                                                  256 * bytes[kHeaderParameterOffset + 1]);
    header.length = static_cast<std::uint16_t>(length);
    header.dataCrc = bytes[kHeaderDataCrcOffset];
    return 1;
}

}  // namespace qv
