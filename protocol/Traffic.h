#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/Context.h"
#include "core/Link.h"
#include "core/TrafficEntry.h"

namespace qv {

// The traffic record: the last entries of the exchange, decoded, for the traffic window and a
// trace file. One text format serves both: a line an entry, tab-separated, in this order:
//   time       seconds since the first entry, six decimals ("0.003215")
//   direction  TX (to the sensor), RX (from it), -- (an outcome or a note, no bytes)
//   bytes      upper-case hex, a blank between bytes ("55 02 00 00 00 00 AA B9")
//   meaning    decoded as the protocol names things ("ReadRam parameter=0 length=0 crc=ok")
//   link       "host:port", or the serial device and its rate ("/dev/ttyUSB0 115200")
// The meanings are in English whatever the panel's language, so scripts can rely on them.

// The protocol's name of an order ("ReadRam"), or "order N" for one it does not know.
std::string OrderName(int order);

// What a request frame says: order, parameter, payload length and whether its CRCs hold.
std::string DescribeRequest(const std::uint8_t* frame, std::size_t count);
// What the first `count` bytes of an answer's header say (count < 8: an incomplete header).
std::string DescribeHeader(const std::uint8_t* header, std::size_t count);
// What `count` of the `expected` data bytes of an answer say, against the header's data CRC.
std::string DescribeData(const std::uint8_t* data, std::size_t count, std::size_t expected,
                         std::uint8_t expectedCrc);

// "55 02 00 ...": the bytes in upper-case hex.
std::string HexBytes(const std::vector<std::uint8_t>& bytes);
std::string DirectionText(TrafficKind kind);
// What an entry means, decoded now, and the link it names ("" for none).
std::string TrafficMeaning(const TrafficEntry& entry);
const std::string& TrafficLink(const TrafficEntry& entry);
// One entry as a line of the text format, without the line break.
std::string FormatTrafficLine(const TrafficEntry& entry, double firstTime);

// Records `entry` (its kind, part, bytes and details filled in) with the exchange's number, the
// time and the name of `link`, when someone watches. Callers test ctx.traffic first, so that
// nobody watching costs a test of a pointer.
void RecordTraffic(Context& ctx, const Link& link, TrafficEntry entry);
// The same for `count` bytes at `bytes` told by `part`.
void RecordTraffic(Context& ctx, const Link& link, TrafficKind kind, TrafficPart part,
                   const std::uint8_t* bytes, std::size_t count);

// The last `capacity` entries, and whoever wants to hear of each new one. Entries beyond the
// capacity drop out oldest first, so the memory stays bounded however long the panel runs.
class TrafficLog : public TrafficObserver {
  public:
    static constexpr std::size_t kDefaultCapacity = 10000;
    using Listener = std::function<void(const TrafficEntry&)>;

    explicit TrafficLog(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    void record(TrafficEntry entry) override;

    [[nodiscard]] const std::deque<TrafficEntry>& entries() const { return entries_; }
    // The time of the first entry since the last clear; relative times count from it.
    [[nodiscard]] double firstTime() const { return firstTime_; }
    [[nodiscard]] bool empty() const { return !started_; }
    void clear();

    // Every entry from now on is handed to `listener`; the returned id removes it again.
    int addListener(Listener listener);
    void removeListener(int id);

    // The whole record in the text format, a line an entry.
    [[nodiscard]] std::string text() const;

  private:
    std::size_t capacity_;
    std::deque<TrafficEntry> entries_;
    double firstTime_ = 0;
    bool started_ = false;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
};

}  // namespace qv
