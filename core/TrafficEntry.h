#pragma once

#include <cstdint>
#include <memory>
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

// How an entry's meaning is told. It is decoded only when somebody reads it, so that watching
// costs the exchange no more than copying its bytes.
enum class TrafficPart : std::uint8_t {
    Text,          // `text` says it
    Request,       // a request frame
    Header,        // an answer's header, whole or not
    Data,          // an answer's data, against `expected` bytes and `dataCrc`
    Surplus,       // bytes beyond the answer
    LeftOver,      // bytes left in a serial port's queue from an earlier answer
    OutsideAnswer  // bytes that came while no exchange ran
};

struct TrafficEntry {
    std::uint64_t exchange = 0;  // the number of the exchange it belongs to; 0: none
    double time = 0;             // seconds on the platform's monotonic clock
    TrafficKind kind = TrafficKind::Sent;
    std::vector<std::uint8_t> bytes;
    TrafficPart part = TrafficPart::Text;
    std::string text;
    std::uint16_t expected = 0;  // Data: the bytes the header announced; Outcome: the order
    std::uint8_t dataCrc = 0;    // Data: the header's data CRC
    std::uint8_t end = 0;        // Outcome: how the exchange ended (an ExchangeEnd)
    double elapsed = 0;          // Outcome: seconds from the request to the end
    // "host:port", or the serial device and its rate; shared by the entries of one link.
    std::shared_ptr<const std::string> link;
    bool failed = false;  // an Outcome or Note that ends the exchange without an answer
};

// Watches the exchange. Nothing is decoded or copied while nobody watches.
class TrafficObserver {
  public:
    virtual ~TrafficObserver() = default;
    virtual void record(TrafficEntry entry) = 0;
};

}  // namespace qv
