/*
 * Builds the port listing. It asks the platform for up to kMaxListedComPorts port numbers, then
 * describes each port and joins its fields with tabs, one line per port. Empty fields print as "-"
 * through orDash. The driver and latency fields are added only when a driver is known.
 */
#include "link/PortListing.h"

#include <cstdio>
#include <vector>

#include "core/SerialPortName.h"
#include "link/SerialLink.h"

namespace qv {

namespace {

std::string orDash(const std::string& s) {
    return s.empty() ? std::string("-") : s;
}

}  // namespace

std::string PortListingText(SerialPorts& ports) {
    std::vector<int> numbers;
    ports.locateCom(numbers, kMaxListedComPorts);
    std::string text;
    for (const int n : numbers) {
        const SerialPortDetails d = ports.describeCom(n);
        char ids[16] = "-";
        if (d.vendorId >= 0 && d.productId >= 0) {
            // Each id is masked to 16 bits so it fits in four hex digits: 0x1234 and 0xABCD give
            // "1234:abcd", which fits the 16-byte buffer.
            std::snprintf(ids, sizeof ids, "%04x:%04x", d.vendorId & 0xFFFF, d.productId & 0xFFFF);
        }
        text += SerialPortName(n) + "\t" + orDash(d.device) + "\t" + orDash(d.description) + "\t" +
                orDash(d.manufacturer) + "\t" + ids + "\t" + orDash(d.serialNumber) + "\t" +
                orDash(d.stableName);
        // Other ports keep their seven fields.
        if (!d.driver.empty()) {
            text += "\t" + d.driver + "\t" +
                    (d.latencyTimerMs >= 0 ? std::to_string(d.latencyTimerMs) + " ms" : "-");
        }
        text += "\n";
    }
    return text;
}

}  // namespace qv
