#include "link/Scan.h"

#include <algorithm>
#include <vector>

#include "core/SerialPortName.h"
#include "link/Connection.h"
#include "link/Handshake.h"
#include "link/LinkMessages.h"
#include "link/SerialLink.h"
#include "protocol/DataExchange.h"

namespace qv {

namespace {

// The sensor's time between the last byte of a request and the first of its answer, with room
// for a loaded PC.
constexpr double kTurnRoundSeconds = 0.05;
// A start bit, eight data bits and a stop bit.
constexpr double kBitsPerByte = 10.0;

}  // namespace

double ScanWaitSeconds(long rate) {
    const double bytes = 2.0 * kHeaderSize + static_cast<double>(kSensorNameLength);
    return kTurnRoundSeconds + bytes * kBitsPerByte / static_cast<double>(std::max(rate, 1L));
}

std::optional<ScanHit> ScanSerialPort(Context& ctx, int port, const std::string& device) {
    const std::string where = SerialPortName(port, device);
    ctx.op.showStatus(ctx.text(kScanStartText) + where + " ...\n");
    std::vector<unsigned> order(kBaudRates.size());
    for (unsigned i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [](unsigned a, unsigned b) { return kBaudRates[a] > kBaudRates[b]; });

    for (const unsigned index : order) {
        const long rate = kBaudRates[index];
        const int opened =
            ctx.serial.openComConfig(port, device, rate, PARITY_NONE, kSerialDataBits,
                                     kSerialStopBits, kSerialQueueSize, kSerialQueueSize);
        if (opened < 0) {
            std::string report = ctx.text(SerialOpenErrorText(opened));
            const LinkOpenOutcome outcome = SerialOpenOutcome(
                opened, opened == SERIAL_CANNOT_OPEN && ctx.serial.lastOpenDenied());
            // As when connecting: a port the user may not open says what mends it.
            if (outcome.failure == OpenFailure::AccessDenied) {
                report += std::string("\n") + ctx.text(kSerialAccessDeniedHintText);
            }
            ctx.op.showStatus(report + "\n\n");
            return std::nullopt;
        }
        const double wait = ScanWaitSeconds(rate);
        ctx.serial.setComTime(port, wait);
        ctx.serial.setCTSMode(port, 0);
        // At a wrong rate silence or garbage is what is expected: nothing is reported.
        const ExchangeOptions quiet{wait, FailureReports::Silent, true};
        LinkSettings settings;
        settings.comPort = static_cast<std::uint16_t>(port);
        settings.comDevice = device;
        settings.baudIndex = static_cast<std::uint16_t>(index);
        SerialLink link(ctx.serial, settings);
        const std::optional<SensorIdentity> who = ReadSensorIdentity(ctx, link, quiet);
        ctx.serial.closeCom(port);
        if (!who) {
            continue;
        }
        ScanHit hit{who->firmwareId, who->sensorName, who->serialNumber, index, rate};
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
