/*
 * Turns a recorded session into something the simulator can answer from, and walks it as requests
 * arrive. LoadRecording reads the file under a size cap and unwraps a zip bundle through
 * libarchive. It hands the text to the pcapng or text-trace reader and passes the resulting trace
 * lines to BuildRecording. BuildRecording groups received bytes into timed answer pieces under
 * each request, then fills a RecordedSensor from the first well-formed answer of each kind.
 * WithRecordedSensor copies that sensor into Options. Replayer keeps one cursor into the exchanges
 * and matches incoming requests byte for byte, and DescribePlayed renders a played exchange for
 * the log.
 */
#include "Replay.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "ini/Number.h"
#include "protocol/Crc8.h"
#include "protocol/WireContract.h"

namespace qvsim {

namespace {

// Parts of an answer recorded closer together than this came in one piece from the sensor: the
// reader notes the header and the data of one read a few microseconds apart.
constexpr std::int64_t kSamePieceMicros = 2000;
// Used both as the block size handed to libarchive and as the size of the read buffers below; each
// buffer is a 64 KiB array on the stack.
constexpr std::size_t kReadChunk = std::size_t{64} * 1024;

// A support bundle is a zip with the trace under these names (files/SupportBundle.h): the text
// trace, which keeps how an answer came in pieces, and the pcapng capture.
constexpr const char* kBundleTraceEntry = "traffic.txt";
constexpr const char* kBundlePcapngEntry = "traffic.pcapng";
// Four bytes are compared, since the string holds no NUL before its end; a file whose first bytes
// match is read again as a zip rather than as a trace.
constexpr const char* kZipStart = "PK\x03\x04";

// rfind from position 0 can only match at the start, so this never scans the rest of the text.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Low byte first: the bytes 0x34, 0x12 give 0x1234.
std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Joins the pieces in recorded order, so an answer is judged as the client received it in total,
// whatever way it was split.
Bytes answerBytes(const RecordedExchange& exchange) {
    Bytes all;
    for (const RecordedPiece& piece : exchange.answer) {
        all.insert(all.end(), piece.bytes.begin(), piece.bytes.end());
    }
    return all;
}

// The answer's header and data when they hold together: a frame of the request's order with
// both CRCs right. Anything else tells nothing certain about the sensor.
struct GoodAnswer {
    std::uint16_t parameter = 0;
    Bytes data;
};

// Returns the parameter and data only when the whole answer checks out; any failing check yields
// nullopt, and learnSensor then ignores the exchange.
std::optional<GoodAnswer> goodAnswer(const RecordedExchange& exchange) {
    const Bytes all = answerBytes(exchange);
    const auto header = static_cast<std::size_t>(qv::kHeaderSize);
    // The request must also hold a full header because its order byte is read. An answer whose
    // order is not the request's is rejected, and the header CRC covers only the bytes before its
    // own offset.
    if (all.size() < header || exchange.request.size() < header || all[0] != qv::kFrameStart ||
        all[qv::kHeaderOrderOffset] != exchange.request[qv::kHeaderOrderOffset] ||
        crc8(all.data(), qv::kHeaderCrcOffset) != all[qv::kHeaderCrcOffset]) {
        return std::nullopt;
    }
    // Bytes after header plus length are ignored. With length 8, an answer of 12 bytes is too
    // short, since 16 are needed, and is rejected.
    const std::size_t length = le16(all.data() + qv::kHeaderLengthOffset);
    if (all.size() < header + length) {
        return std::nullopt;
    }
    const Bytes data(all.begin() + static_cast<std::ptrdiff_t>(header),
                     all.begin() + static_cast<std::ptrdiff_t>(header + length));
    // Empty data is checked against kCrc8Start, the same value encodeFrame writes when there is no
    // data.
    const std::uint8_t dataCrc = data.empty() ? qv::kCrc8Start : crc8(data.data(), data.size());
    if (dataCrc != all[qv::kHeaderDataCrcOffset]) {
        return std::nullopt;
    }
    return GoodAnswer{le16(all.data() + qv::kHeaderParameterOffset), data};
}

// Every field is filled only while it is still empty, so the first good answer of each kind wins
// and later ones are ignored; learnSensor is called in recording order.
void learnSensor(RecordedSensor& sensor, const RecordedExchange& exchange) {
    const std::optional<GoodAnswer> answer = goodAnswer(exchange);
    if (!answer) {
        return;
    }
    const Bytes& data = answer->data;
    switch (exchange.request[qv::kHeaderOrderOffset]) {
        case qv::ReadFirmwareId:
            if (!sensor.firmware) {
                sensor.firmware = std::string(data.begin(), data.end());
            }
            break;
        case qv::ReadSerialNumber:
            // Serial and name come from the same answer, the serial from the header parameter and
            // the name from the data.
            if (!sensor.serial) {
                sensor.serial = answer->parameter;
                sensor.name = std::string(data.begin(), data.end());
            }
            break;
        case qv::ReadRam:
            // The first read is the sensor as it was found; later ones follow the session's
            // writes, which the simulator repeats for itself.
            if (!sensor.ram && data.size() == 8) {
                // Four little-endian words in the order encodeParameters writes them; any other
                // data length leaves ram unset.
                sensor.ram =
                    ParameterValues{le16(&data[0]), le16(&data[2]), le16(&data[4]), le16(&data[6])};
            }
            break;
        case qv::ReadHwInfo:
            if (!sensor.hwBlock && !data.empty()) {
                sensor.hwBlock = data;
            }
            break;
        default:
            break;
    }
}

// The trace a support bundle holds, or why there is none.
struct BundledTrace {
    // Holds the entry's contents on success; otherwise error says why, prefixed with the path.
    std::optional<std::string> text;
    std::string error;
};

// Any return frees the archive through the ReadFree deleter. traffic.txt is returned as soon as it
// is met, while a traffic.pcapng is kept and used only if the walk reaches the end without a text
// trace.
BundledTrace traceFromBundle(const std::string& path) {
    struct ReadFree {
        void operator()(struct archive* a) const { archive_read_free(a); }
    };
    const std::unique_ptr<struct archive, ReadFree> a(archive_read_new());
    if (!a || archive_read_support_format_zip(a.get()) != ARCHIVE_OK ||
        archive_read_open_filename(a.get(), path.c_str(), kReadChunk) != ARCHIVE_OK) {
        // The error string is asked for only when the archive object was created.
        const char* why = a ? archive_error_string(a.get()) : nullptr;
        return {std::nullopt, path + ": not a zip that can be read" +
                                  (why != nullptr ? std::string(" (") + why + ")" : "")};
    }
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    std::optional<std::string> pcapng;
    while ((status = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        const char* name = archive_entry_pathname(entry);
        // An entry without a name counts as "" and so never matches either wanted name.
        const std::string entryName = name != nullptr ? name : "";
        if (entryName != kBundleTraceEntry && entryName != kBundlePcapngEntry) {
            continue;
        }
        // One byte beyond the cap is enough to tell a trace that is too large; memory grows
        // with what the entry holds, not with the cap.
        std::string text;
        std::array<char, kReadChunk> chunk{};
        // The loop stops once the text passes the cap, so it reads at most one chunk beyond it.
        while (text.size() <= qv::kMaxTraceBytes) {
            const la_ssize_t n = archive_read_data(a.get(), chunk.data(), chunk.size());
            if (n < 0) {
                return {std::nullopt, path + ": " + entryName + " cannot be read from the zip"};
            }
            if (n == 0) {
                break;
            }
            text.append(chunk.data(), static_cast<std::size_t>(n));
        }
        if (entryName == kBundleTraceEntry) {
            return {std::move(text), ""};
        }
        // A later traffic.txt still takes precedence; a second pcapng entry replaces the first.
        pcapng = std::move(text);
    }
    // The walk ends on any status other than ARCHIVE_OK, and everything but ARCHIVE_EOF, a warning
    // included, is reported as damage.
    if (status != ARCHIVE_EOF) {
        return {std::nullopt, path + ": the zip is damaged"};
    }
    if (pcapng) {
        return {std::move(pcapng), ""};
    }
    return {std::nullopt, path + ": a zip without " + kBundleTraceEntry + " or " +
                              kBundlePcapngEntry + "; not a support bundle"};
}

}  // namespace

// Takes the word after the last blank and parses it as a decimal in 1..INT32_MAX that must also be
// a listed baud rate. "/dev/ttyUSB0 9600" gives 9600; "host:5000" has no blank and gives none;
// "/dev/x 1234" is no listed rate and gives none.
std::optional<int> RateOfLink(const std::string& link) {
    const std::size_t blank = link.rfind(' ');
    if (blank == std::string::npos) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> rate = qv::ParseBoundedNumber(
        std::string_view(link).substr(blank + 1), 1, INT32_MAX, qv::NumberForm::Decimal);
    if (!rate ||
        std::find(qv::kBaudRates.begin(), qv::kBaudRates.end(), *rate) == qv::kBaudRates.end()) {
        return std::nullopt;
    }
    return static_cast<int>(*rate);
}

// A single pass. current points into exchanges and is reset right after each push_back, because
// push_back may move the vector's elements.
Recording BuildRecording(const std::vector<qv::TraceLine>& lines) {
    Recording recording;
    RecordedExchange* current = nullptr;
    std::int64_t requestAt = 0;
    std::int64_t lastReceivedAt = 0;
    for (const qv::TraceLine& line : lines) {
        switch (line.direction) {
            case qv::TraceDirection::Sent: {
                // Only the first request's link decides the rate.
                if (recording.exchanges.empty()) {
                    recording.rate = RateOfLink(line.link);
                }
                RecordedExchange exchange;
                exchange.number = recording.exchanges.size() + 1;
                exchange.line = line.line;
                exchange.request = line.bytes;
                recording.exchanges.push_back(std::move(exchange));
                current = &recording.exchanges.back();
                // Piece delays and hang-up times are measured from this request's time stamp.
                requestAt = line.micros;
                break;
            }
            case qv::TraceDirection::Received: {
                // Bytes before the first request answer nothing that can be asked again.
                if (current == nullptr) {
                    break;
                }
                // Clamped at zero, so a time stamp earlier than the request gives no negative
                // delay.
                const std::int64_t after = std::max<std::int64_t>(0, line.micros - requestAt);
                // Bytes found waiting at the next request came late for this one; they go out
                // with the last piece, not where the next request would overtake them.
                const bool late = startsWith(line.meaning, "stray bytes, left from");
                // A line within 2000 µs of the previous received line joins the last piece. Gaps
                // of 1100 µs merge, while a gap of 2500 µs starts a new piece with its own delay.
                // lastReceivedAt carries over between exchanges, but an exchange's first received
                // line always starts a piece.
                if (!current->answer.empty() &&
                    (late || line.micros - lastReceivedAt < kSamePieceMicros)) {
                    Bytes& bytes = current->answer.back().bytes;
                    bytes.insert(bytes.end(), line.bytes.begin(), line.bytes.end());
                } else {
                    current->answer.push_back(RecordedPiece{after, line.bytes});
                }
                lastReceivedAt = line.micros;
                break;
            }
            case qv::TraceDirection::Note:
                if (current == nullptr) {
                    break;
                }
                // What the link did is not how the exchange ended.
                if (startsWith(line.meaning, "link: ")) {
                    break;
                }
                // A hang-up is recorded even after an outcome; only the first other note becomes
                // the outcome.
                if (line.meaning == "connection closed by the server") {
                    current->hangUpAfterMicros = std::max<std::int64_t>(0, line.micros - requestAt);
                } else if (current->outcome.empty()) {
                    current->outcome = line.meaning;
                }
                break;
        }
    }
    // Runs after every exchange is built, in order, so each sensor field comes from the earliest
    // exchange that answers it well.
    for (const RecordedExchange& exchange : recording.exchanges) {
        learnSensor(recording.sensor, exchange);
    }
    return recording;
}

// Read errors, refused files and empty recordings set error and leave recording empty. A trace cut
// off in its last line still yields a recording together with a warning.
LoadedRecording LoadRecording(const std::string& path) {
    LoadedRecording loaded;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        loaded.error = path + ": cannot be opened";
        return loaded;
    }
    // One byte beyond the cap is enough to tell a file that is too large; memory grows with
    // what the file holds, not with the cap.
    std::string text;
    std::array<char, kReadChunk> chunk{};
    // Ends at end of file, when the stream fails, or once the text passes the cap.
    while (text.size() <= qv::kMaxTraceBytes && file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // gcount also counts the short last chunk read before end of file.
        text.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
    }
    // Reaching end of file sets failbit, not badbit, so only a real read error stops the load
    // here.
    if (file.bad()) {
        loaded.error = path + ": cannot be read";
        return loaded;
    }
    // The bytes read so far are dropped, and the zip is opened again by path; text is replaced by
    // the entry found.
    if (text.rfind(kZipStart, 0) == 0) {
        BundledTrace bundled = traceFromBundle(path);
        if (!bundled.text) {
            loaded.error = bundled.error;
            return loaded;
        }
        text = std::move(*bundled.text);
    }
    // Checked after unwrapping, so a pcapng taken from a bundle goes through this branch too.
    if (qv::LooksLikePcapng(text)) {
        const qv::PcapngRead read = qv::ReadPcapng(text);
        if (read.problem) {
            loaded.error = path + ": " + qv::PcapngProblemText(*read.problem);
            return loaded;
        }
        Recording recording = BuildRecording(qv::TraceLinesOfPackets(read.packets));
        if (recording.exchanges.empty()) {
            loaded.error = path + ": the capture holds no request to answer";
            return loaded;
        }
        for (RecordedExchange& exchange : recording.exchanges) {
            // The capture path numbers exchanges by packet, and DescribePlayed prints this name
            // beside the number.
            exchange.lineName = "packet";
        }
        loaded.recording = std::move(recording);
        return loaded;
    }
    const qv::TraceRead read = qv::ReadTrace(text);
    if (read.problem) {
        const std::string why = path + ": " + qv::TraceProblemText(*read.problem);
        // Only a trace cut off at its end is played; every other fault refuses the file.
        if (read.problem->fault != qv::TraceFault::CutOff) {
            loaded.error = why;
            return loaded;
        }
        loaded.warning =
            why + "; playing the " + std::to_string(read.entries.size()) + " entries before it";
    }
    Recording recording = BuildRecording(read.entries);
    if (recording.exchanges.empty()) {
        loaded.error = path + ": the trace holds no request to answer";
        return loaded;
    }
    loaded.recording = std::move(recording);
    return loaded;
}

// Only the recorded fields replace options; the rest keep their command-line values.
Options WithRecordedSensor(Options options, const RecordedSensor& sensor) {
    if (sensor.firmware) {
        options.firmware = *sensor.firmware;
    }
    if (sensor.serial) {
        options.serial = *sensor.serial;
    }
    if (sensor.name) {
        options.name = *sensor.name;
    }
    if (sensor.ram) {
        options.ram = *sensor.ram;
        // The recorded parameters serve as both RAM and EEPROM, so a LoadEeprom answered by the
        // simulator gives back what was recorded.
        options.eeprom = *sensor.ram;
    }
    if (sensor.hwBlock) {
        options.hwBlock = *sensor.hwBlock;
    }
    return options;
}

// Requests match only on identical bytes.
Replayer::Step Replayer::next(const Bytes& request) {
    const auto& all = recording_.exchanges;
    if (strict_) {
        // Strict mode accepts only the exchange at the cursor, and the cursor advances only on a
        // match.
        if (cursor_ < all.size() && all[cursor_].request == request) {
            return {Match::Recorded, &all[cursor_++], 0};
        }
        // Differs leaves the cursor in place and points at the expected exchange; past the end it
        // points at nothing.
        return {Match::Differs, cursor_ < all.size() ? &all[cursor_] : nullptr, 0};
    }
    // A request the session left out does not hold up the rest: the next recorded one that
    // matches is played, and those before it are passed over.
    for (std::size_t i = cursor_; i < all.size(); ++i) {
        if (all[i].request == request) {
            const std::size_t skipped = i - cursor_;
            cursor_ = i + 1;
            return {Match::Recorded, &all[i], skipped};
        }
    }
    return {Match::NotRecorded, nullptr, 0};
}

// Rewinds only when every exchange has been played. For an empty recording the cursor is already
// 0, so it returns false.
bool Replayer::rewindIfPlayed() {
    if (cursor_ < recording_.exchanges.size() || cursor_ == 0) {
        return false;
    }
    cursor_ = 0;
    return true;
}

// of is the total count, taken from the caller.
std::string DescribePlayed(const RecordedExchange& exchange, std::size_t of) {
    std::string text = "exchange " + std::to_string(exchange.number) + " of " + std::to_string(of) +
                       " (" + exchange.lineName + " " + std::to_string(exchange.line) + "): " +
                       (exchange.outcome.empty() ? "no outcome recorded" : exchange.outcome);
    if (exchange.answer.empty()) {
        text += ", silent as recorded";
    } else {
        std::size_t bytes = 0;
        for (const RecordedPiece& piece : exchange.answer) {
            bytes += piece.bytes.size();
        }
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.1f",
                      static_cast<double>(exchange.answer.front().afterMicros) / 1000.0);
        text += ", " + std::to_string(bytes) + " bytes in " +
                std::to_string(exchange.answer.size()) +
                (exchange.answer.size() == 1 ? " piece" : " pieces") + " from " + ms + " ms";
    }
    if (exchange.hangUpAfterMicros) {
        text += ", then the connection is closed";
    }
    return text;
}

}  // namespace qvsim
