#pragma once

// Plays a recorded conversation back: a trace the panel or quorvane-cli wrote, with every
// answer as the sensor gave it, so that a misbehaviour seen in the field happens again on the
// bench, bad CRCs, silences and stray bytes included.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SimDevice.h"
#include "SimOptions.h"
#include "protocol/PcapngReader.h"
#include "protocol/TraceReader.h"

namespace qvsim {

// A part of an answer, sent `afterMicros` after the request came, as recorded.
struct RecordedPiece {
    std::int64_t afterMicros = 0;
    Bytes bytes;
};

struct RecordedExchange {
    std::size_t number = 0;  // counted from 1, in the order of the recording
    std::size_t line = 0;    // the trace line of the request, or its packet in a pcapng
    const char* lineName = "trace line";  // what `line` counts: "trace line" or "packet"
    Bytes request;
    std::vector<RecordedPiece> answer;  // empty: the sensor stayed silent
    std::string outcome;                // how the exchange ended, as the trace says it
    // The server closed the connection after it, `hangUpAfterMicros` after the request.
    std::optional<std::int64_t> hangUpAfterMicros;
};

// The sensor as the recording shows it: its answers to the handshake and what it read out.
struct RecordedSensor {
    std::optional<std::string> firmware;
    std::optional<std::uint16_t> serial;
    std::optional<std::string> name;
    std::optional<ParameterValues> ram;
    std::optional<Bytes> hwBlock;
};

struct Recording {
    std::vector<RecordedExchange> exchanges;
    RecordedSensor sensor;
    // The serial rate of the first request, from the link it names ("/dev/ttyUSB0 9600"); none
    // for a recording over TCP.
    std::optional<int> rate;
};

// The rate at the end of a serial link's name in a trace; none for "host:port" or no rate.
[[nodiscard]] std::optional<int> RateOfLink(const std::string& link);

// The exchanges of a trace: a request and what came back until the next request.
[[nodiscard]] Recording BuildRecording(const std::vector<qv::TraceLine>& lines);

// Reads FILE, refusing anything that is not a whole trace; `warning` is set for a trace cut off
// in its last line, whose lines before are played. FILE may be a text trace, a pcapng capture
// the panel or quorvane-cli wrote, or a support bundle holding either (its text trace first).
struct LoadedRecording {
    std::optional<Recording> recording;
    std::string error;
    std::string warning;
};
[[nodiscard]] LoadedRecording LoadRecording(const std::string& path);

// The simulator's options with the recorded sensor's identity, parameters and hardware block.
[[nodiscard]] Options WithRecordedSensor(Options options, const RecordedSensor& sensor);

// Walks the recording as requests come.
class Replayer {
  public:
    Replayer(Recording recording, bool strict)
        : recording_(std::move(recording)), strict_(strict) {}

    enum class Match {
        Recorded,     // play `exchange`
        NotRecorded,  // answer as the simulator would
        Differs,      // strict: the request is not the recorded one; `exchange` is it, if any
    };
    struct Step {
        Match match = Match::NotRecorded;
        const RecordedExchange* exchange = nullptr;
        std::size_t skipped = 0;  // recorded exchanges passed over to find this one
    };
    // The recorded exchange that answers `request` at this point, or why there is none.
    [[nodiscard]] Step next(const Bytes& request);

    // A fresh client after the whole recording was played hears it again from the start.
    [[nodiscard]] bool rewindIfPlayed();

    [[nodiscard]] std::size_t size() const { return recording_.exchanges.size(); }
    [[nodiscard]] const RecordedSensor& sensor() const { return recording_.sensor; }
    [[nodiscard]] std::optional<int> rate() const { return recording_.rate; }
    [[nodiscard]] bool strict() const { return strict_; }

  private:
    Recording recording_;
    bool strict_;
    std::size_t cursor_ = 0;
};

// "exchange 3 of 7 (trace line 9): ReadRam: answered after 0.4 ms, 16 bytes in 1 piece".
[[nodiscard]] std::string DescribePlayed(const RecordedExchange& exchange, std::size_t of);

}  // namespace qvsim
