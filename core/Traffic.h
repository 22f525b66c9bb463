#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// What went over the link, as the exchange saw it: every request written, every part of an
// answer read, bytes that belong to no answer, and how each exchange ended.
enum class TrafficKind {
    Sent,      // a request, whole
    Received,  // a part of the answer: the header, the data, or bytes beyond them
    Stray,     // bytes that arrived outside an exchange or were left from an earlier answer
    Outcome,   // how an exchange ended; no bytes
    Note,      // something the link did on its own (the server closed the connection); no bytes
};

struct TrafficEntry {
    std::uint64_t exchange = 0;  // the number of the exchange it belongs to; 0: none
    double time = 0;             // seconds on the platform's monotonic clock
    TrafficKind kind = TrafficKind::Sent;
    std::vector<std::uint8_t> bytes;
    std::string meaning;  // decoded, as the protocol names things
    std::string link;     // "host:port", or the serial device and its rate
    bool failed = false;  // an Outcome or Note that ends the exchange without an answer
};

// Watches the exchange. Nothing is decoded or copied while nobody watches.
class TrafficObserver {
  public:
    virtual ~TrafficObserver() = default;
    virtual void record(TrafficEntry entry) = 0;
};

}  // namespace qv
