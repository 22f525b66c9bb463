#pragma once

#include <cstdint>

#include "core/Context.h"
#include "protocol/WireContract.h"

namespace qv {

// The most payload one frame can carry in the panel's buffers.
inline constexpr int kMaxDataLength = kFrameBufferSize - kHeaderSize;

// Builds the request header in ctx.proto.RequestFrame around the `length` payload bytes the
// caller has already put after the header, then copies the header and payload to TransmitBuffer.
// The low 8 bits of `order` and the low 16 bits of `parameter` and `length` are sent; a length
// beyond what the frame buffer holds is the caller's error and is cut to it.
void FillTxBuf(Context& ctx, int order, unsigned parameter, unsigned length);

// Judges the header at the start of ResponseBuffer. A header is valid when its CRC
// matches, it starts with kFrameStart and the data it announces fit into ResponseBuffer. A valid
// header is unpacked into ResponseHeader and gives 1; an invalid one is reported as a link
// error, leaves ResponseHeader as it was and gives -1.
int CheckHeaderCRC(Context& ctx);

}  // namespace qv
