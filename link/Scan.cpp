#include "link/Scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "link/Connection.h"
#include "link/SerialLink.h"
#include "protocol/Crc8.h"
#include "protocol/Frame.h"

namespace qv {

namespace {

// The sensor's time between the last byte of a request and the first of its answer, with room
// for a loaded PC.
constexpr double kTurnRoundSeconds = 0.05;
// A start bit, eight data bits and a stop bit.
constexpr double kBitsPerByte = 10.0;

using Frame = std::array<std::uint8_t, kFrameBufferSize>;

// Waits until `count` bytes are queued or `deadline` has passed; true when they are there. A
// port that becomes unusable ends the wait at once.
bool waitForBytes(Context& ctx, int port, int count, double deadline) {
    for (;;) {
        ctx.events.processSystemEvents();
        const int queued = ctx.serial.getInQLen(port);
        if (queued < 0) {
            return false;
        }
        if (queued >= count) {
            return true;
        }
        const double left = deadline - ctx.clock.timer();
        if (left <= 0.0) {
            return false;
        }
        ctx.events.waitForEvents(left);
    }
}

// One request without payload and its answer, read into `answer`; the answer's payload length,
// or -1 when no valid answer came in time. Nothing is reported: at a wrong rate silence or
// garbage is what is expected.
int ask(Context& ctx, int port, int order, double waitSeconds, Frame& answer) {
    const double deadline = ctx.clock.timer() + waitSeconds;
    FillTxBuf(ctx, order, 0, 0);
    ctx.serial.flushInQ(port);
    if (ctx.serial.comWrt(port, ctx.proto.TransmitBuffer.data(), kHeaderSize) != kHeaderSize) {
        return -1;
    }
    if (!waitForBytes(ctx, port, kHeaderSize, deadline) ||
        ctx.serial.comRd(port, answer.data(), kHeaderSize) != kHeaderSize) {
        return -1;
    }
    const int length = answer[kHeaderLengthOffset] + 256 * answer[kHeaderLengthOffset + 1];
    if (answer[kHeaderStartOffset] != kFrameStart ||
        crc8Update(answer.data(), 0, kHeaderSize) != 0 || answer[kHeaderOrderOffset] != order ||
        length > kMaxDataLength) {
        return -1;
    }
    if (length > 0 && (!waitForBytes(ctx, port, length, deadline) ||
                       ctx.serial.comRd(port, answer.data() + kHeaderSize, length) != length)) {
        return -1;
    }
    if (crc8Update(answer.data(), kHeaderSize, length) != answer[kHeaderDataCrcOffset]) {
        return -1;
    }
    return length;
}

std::string textOf(const Frame& answer, int length, std::size_t limit) {
    const auto* begin = reinterpret_cast<const char*>(answer.data() + kHeaderSize);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), limit);
    const auto* end = static_cast<const char*>(std::memchr(begin, 0, n));
    return std::string(begin, end != nullptr ? end : begin + n);
}

}  // namespace

double ScanWaitSeconds(long rate) {
    const double bytes = 2.0 * kHeaderSize + static_cast<double>(kSensorNameLength);
    return kTurnRoundSeconds + bytes * kBitsPerByte / static_cast<double>(std::max(rate, 1L));
}

std::optional<ScanHit> ScanSerialPort(Context& ctx, int port, const std::string& device) {
    ctx.op.showStatus(ctx.text(kScanStartText) + std::to_string(port) + " ...\n");
    std::vector<unsigned> order(kBaudRates.size());
    for (unsigned i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [](unsigned a, unsigned b) { return kBaudRates[a] > kBaudRates[b]; });

    Frame answer{};
    for (const unsigned index : order) {
        const long rate = kBaudRates[index];
        const int opened =
            ctx.serial.openComConfig(port, device, rate, PARITY_NONE, kSerialDataBits,
                                     kSerialStopBits, kSerialQueueSize, kSerialQueueSize);
        if (opened < 0) {
            ctx.op.showStatus(std::string(ctx.text(SerialOpenErrorText(opened))) + "\n\n");
            return std::nullopt;
        }
        ctx.serial.setComTime(port, ScanWaitSeconds(rate));
        ctx.serial.setCTSMode(port, 0);
        const double wait = ScanWaitSeconds(rate);
        const int idLength = ask(ctx, port, ReadFirmwareId, wait, answer);
        if (idLength < 0) {
            ctx.serial.closeCom(port);
            continue;
        }
        ScanHit hit;
        hit.firmwareId = textOf(answer, idLength, kFirmwareIdLength);
        hit.baudIndex = index;
        hit.rate = rate;
        const int nameLength = ask(ctx, port, ReadSerialNumber, wait, answer);
        ctx.serial.closeCom(port);
        if (nameLength < 0) {
            continue;
        }
        hit.sensorName = textOf(answer, nameLength, kSensorNameLength);
        hit.serialNumber = static_cast<std::uint16_t>(answer[kHeaderParameterOffset] +
                                                      256 * answer[kHeaderParameterOffset + 1]);
        ctx.op.showStatus(ctx.text(kScanFoundText) + std::to_string(rate) +
                          ctx.text(kScanBaudText) + hit.firmwareId + "\n" + kSensorLabel +
                          hit.sensorName + "\n" + ctx.text(kSerialNumberLabel) +
                          std::to_string(hit.serialNumber) + "\n\n");
        return hit;
    }
    ctx.op.showStatus(ctx.text(kScanNothingText));
    return std::nullopt;
}

}  // namespace qv
