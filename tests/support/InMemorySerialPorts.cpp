/*
 * Provides in-memory serial ports that tests drive in place of hardware. Each port number maps to
 * a Port record created on first mention, holding the open flag, the input queue, every byte
 * written, a text log of calls and injected results. Tests can queue input directly or schedule it
 * on the fake event loop. comRd waits on that loop, advancing the fake clock up to the port's
 * timeout, so deliveries scheduled for later arrive during a read. Calls that need an open port
 * return SERIAL_PORT_NOT_OPEN otherwise.
 */
#include "support/InMemorySerialPorts.h"

#include <algorithm>
#include <cstdio>

namespace qv::test {

// Uppercase two-digit hex separated by single spaces, e.g. {0x55, 0x07, 0xAA} gives "55 07 AA"; a
// count of zero or less gives an empty string.
std::string hexBytes(const std::uint8_t* data, int count) {
    std::string text;
    char byte[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(byte, sizeof byte, "%02X", data[i]);
        if (i > 0) {
            text += ' ';
        }
        text += byte;
    }
    return text;
}

namespace {
// Static empty values for unknown ports, so the accessors below can hand out references that stay
// valid.
const Bytes kNoBytes;
const std::vector<std::string> kNoLog;
}  // namespace

// find returns any known port, open or not; openPort below returns only open ones.
const InMemorySerialPorts::Port* InMemorySerialPorts::find(int port) const {
    auto it = ports_.find(port);
    return it == ports_.end() ? nullptr : &it->second;
}

InMemorySerialPorts::Port* InMemorySerialPorts::openPort(int port) {
    auto it = ports_.find(port);
    return it != ports_.end() && it->second.open ? &it->second : nullptr;
}

void InMemorySerialPorts::pushInput(int port, const Bytes& bytes) {
    // operator[] creates the port entry if needed, so input can be queued before the port is
    // opened.
    auto& input = ports_[port].input;
    input.insert(input.end(), bytes.begin(), bytes.end());
}

void InMemorySerialPorts::deliverAt(double atSeconds, int port, const Bytes& bytes) {
    // bytes is captured by value because the caller's vector may be gone by the time the action
    // runs.
    events_.schedule(atSeconds, [this, port, bytes] { pushInput(port, bytes); });
}

bool InMemorySerialPorts::isOpen(int port) const {
    const Port* p = find(port);
    return p != nullptr && p->open;
}

long InMemorySerialPorts::baudRate(int port) const {
    const Port* p = find(port);
    return p != nullptr ? p->baudRate : 0;
}

double InMemorySerialPorts::timeout(int port) const {
    const Port* p = find(port);
    // An unknown port reports the timeout of a default-constructed Port.
    return p != nullptr ? p->timeout : Port{}.timeout;
}

int InMemorySerialPorts::inputLength(int port) const {
    const Port* p = find(port);
    return p != nullptr ? static_cast<int>(p->input.size()) : 0;
}

const Bytes& InMemorySerialPorts::written(int port) const {
    const Port* p = find(port);
    return p != nullptr ? p->written : kNoBytes;
}

const std::vector<std::string>& InMemorySerialPorts::log(int port) const {
    const Port* p = find(port);
    return p != nullptr ? p->log : kNoLog;
}

void InMemorySerialPorts::clearRecords(int port) {
    // Like pushInput, this creates an entry for an unknown port.
    ports_[port].written.clear();
    ports_[port].log.clear();
}

int InMemorySerialPorts::openComConfig(int port, const std::string&, long baudRate, int, int, int,
                                       int, int) {
    Port& p = ports_[port];
    // The attempt is logged even when it fails.
    p.log.push_back("open " + std::to_string(baudRate));
    // Cleared by every successful open; set only when the injected failure is marked as denied.
    lastOpenDenied_ = p.openResult < 0 && p.openDenied;
    if (p.openResult < 0) {
        return p.openResult;
    }
    // The baud rate is stored only when the open succeeds.
    p.open = true;
    p.baudRate = baudRate;
    return p.openResult;
}

int InMemorySerialPorts::setComTime(int port, double seconds) {
    Port* p = openPort(port);
    if (p == nullptr) {
        return SERIAL_PORT_NOT_OPEN;
    }
    char text[32];
    // One decimal place, e.g. 2.0 is logged as "setComTime 2.0".
    std::snprintf(text, sizeof text, "setComTime %.1f", seconds);
    p->log.push_back(text);
    p->timeout = seconds;
    return 0;
}

int InMemorySerialPorts::flushInQ(int port) {
    Port* p = openPort(port);
    if (p == nullptr) {
        return SERIAL_PORT_NOT_OPEN;
    }
    p->log.push_back("flushInQ");
    // Only bytes already queued are dropped; deliveries still scheduled arrive later.
    p->input.clear();
    return 0;
}

int InMemorySerialPorts::flushOutQ(int port) {
    Port* p = openPort(port);
    if (p == nullptr) {
        return SERIAL_PORT_NOT_OPEN;
    }
    p->log.push_back("flushOutQ");
    // Writes are never buffered, so there is nothing to drop and the call is only logged.
    return 0;
}

int InMemorySerialPorts::setCTSMode(int port, int mode) {
    Port* p = openPort(port);
    if (p == nullptr) {
        return SERIAL_PORT_NOT_OPEN;
    }
    p->log.push_back("setCTSMode " + std::to_string(mode));
    return 0;
}

void InMemorySerialPorts::loseDevice(int port) {
    auto it = ports_.find(port);
    // Unknown or already closed ports are ignored, and the handler is not called for them.
    if (it == ports_.end() || !it->second.open) {
        return;
    }
    it->second.open = false;
    it->second.log.push_back("lost");
    if (lostHandler_) {
        // The handler is copied before the call so that it may replace itself while running.
        const auto handler = lostHandler_;
        handler(port);
    }
}

int InMemorySerialPorts::closeCom(int port) {
    auto it = ports_.find(port);
    if (it != ports_.end() && it->second.open) {
        it->second.open = false;
        it->second.log.push_back("close");
    }
    // Always succeeds, and logs "close" only when the port was open.
    return 0;
}

int InMemorySerialPorts::comWrt(int port, const std::uint8_t* data, int count) {
    Port* p = openPort(port);
    if (p == nullptr) {
        return SERIAL_PORT_NOT_OPEN;
    }
    // A negative count writes nothing. The bytes are logged and appended before the handler runs,
    // so the handler already sees them in written().
    const Bytes bytes(data, data + std::max(count, 0));
    p->log.push_back("write " + hexBytes(bytes));
    p->written.insert(p->written.end(), bytes.begin(), bytes.end());
    if (p->writeHandler) {
        // A copy: the handler may replace itself.
        auto handler = p->writeHandler;
        // A handler that schedules a reply, as the fake sensor does, only gets it delivered once
        // the event loop runs, for example during comRd.
        handler(bytes);
    }
    return static_cast<int>(bytes.size());
}

int InMemorySerialPorts::comRd(int port, std::uint8_t* buffer, int count) {
    Port* p = openPort(port);
    if (p == nullptr) {
        return SERIAL_PORT_NOT_OPEN;
    }
    p->log.push_back("read " + std::to_string(count));
    // The deadline is fixed on entry, so several deliveries inside the window do not extend it.
    const double deadline = events_.clock().now() + p->timeout;
    // Map entries stay put, but an action run by the wait may close the port.
    while (p->open && static_cast<int>(p->input.size()) < count &&
           events_.clock().now() < deadline) {
        events_.waitForEvents(deadline - events_.clock().now());
    }
    if (!p->open) {
        return SERIAL_PORT_NOT_OPEN;
    }
    // The read may return fewer bytes than asked, or none, once the deadline passes, but never
    // more than asked.
    const int n = std::min(std::max(count, 0), static_cast<int>(p->input.size()));
    std::copy(p->input.begin(), p->input.begin() + n, buffer);
    p->input.erase(p->input.begin(), p->input.begin() + n);
    return n;
}

int InMemorySerialPorts::getInQLen(int port) {
    Port* p = openPort(port);
    // Unlike the other calls, this one writes nothing to the log.
    return p != nullptr ? static_cast<int>(p->input.size()) : SERIAL_PORT_NOT_OPEN;
}

int InMemorySerialPorts::getComStat(int port) {
    Port* p = openPort(port);
    if (p == nullptr) {
        return SERIAL_PORT_NOT_OPEN;
    }
    p->log.push_back("getComStat");
    const int status = p->comStat;
    // Only positive words are cleared after being reported once; zero and negative codes stay.
    if (status > 0) {
        p->comStat = 0;
    }
    return status;
}

int InMemorySerialPorts::locateCom(std::vector<int>& ports, int capacity) {
    // Copies at most capacity of the present ports, keeping their stored order.
    ports.assign(present_.begin(),
                 present_.begin() + std::min<int>(capacity, static_cast<int>(present_.size())));
    return static_cast<int>(ports.size());
}

SerialPortDetails InMemorySerialPorts::describeCom(int port) {
    const auto it = details_.find(port);
    if (it != details_.end()) {
        return it->second;
    }
    SerialPortDetails details;
    // With no configured details, the device is named from the port number, e.g. port 3 gives
    // "COM3".
    details.device = "COM" + std::to_string(port);
    return details;
}

}  // namespace qv::test
