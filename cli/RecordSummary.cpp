#include "cli/RecordSummary.h"

#include <algorithm>
#include <functional>

namespace qv::cli {

namespace {

// A link's name is kept up to this length; longer ones are told apart by their hash as well.
constexpr std::size_t kKeptLink = 256;

struct Tally {
    std::uint64_t records = 0;
    std::array<std::uint64_t, kRecordResultCount> results{};
    std::string link;
    std::size_t linkHash = 0;
    bool otherLinks = false;
    RecordResult latest = RecordResult::Ok;  // of the record that began last
    std::int64_t latestStartMs = 0;
};

// What a record of a sensor that told its serial number adds to its tally.
struct TalliedRecord {
    std::uint16_t serialNumber = 0;
    std::string link;  // the adapter, whatever number the system gave it this time
    RecordResult result = RecordResult::Ok;
    std::int64_t startMs = 0;

    // Takes what is needed of a record, whose texts last only until the next line is read.
    void take(const RecordLine& record) {
        serialNumber = *record.serialNumber;
        link.assign(record.stableName && !record.stableName->empty() ? *record.stableName
                                                                     : record.link);
        result = record.result;
        startMs = record.startMs;
    }
};

// Asks for a tally to be brought into the cache: tallies are touched at random, one per record.
void prefetch(const Tally& tally) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(&tally, 1);
#else
    (void)tally;
#endif
}

void tallyRecord(const TalliedRecord& record, Tally& tally) {
    const std::string_view link = record.link;
    const std::size_t hash = std::hash<std::string_view>{}(link);
    if (tally.records == 0) {
        tally.link = std::string(link.substr(0, kKeptLink));
        tally.linkHash = hash;
    } else if (hash != tally.linkHash || link.substr(0, kKeptLink) != tally.link) {
        tally.otherLinks = true;
    }
    // Of two records that began at the same time, the later line is the later run.
    if (tally.records == 0 || record.startMs >= tally.latestStartMs) {
        tally.latest = record.result;
        tally.latestStartMs = record.startMs;
    }
    ++tally.records;
    ++tally.results[static_cast<std::size_t>(record.result)];
}

// The sensors with a serial number, by their tallies.
void countSensors(std::vector<Tally>& bySerial, RecordSummary& summary) {
    for (std::size_t serial = 0; serial < bySerial.size(); ++serial) {
        Tally& tally = bySerial[serial];
        if (tally.records == 0) {
            continue;
        }
        ++summary.sensors;
        ++summary.results[static_cast<std::size_t>(tally.latest)];
        if (tally.records < 2) {
            continue;
        }
        int results = 0;
        for (const std::uint64_t count : tally.results) {
            results += count > 0 ? 1 : 0;
        }
        summary.withOtherResults += results > 1 ? 1 : 0;
        summary.onOtherLinks += tally.otherLinks ? 1 : 0;
        summary.repeated.push_back({static_cast<std::uint16_t>(serial), tally.records,
                                    tally.results, std::move(tally.link), tally.otherLinks});
    }
}

void keepRefusal(const RecordRefusal& refusal, RecordSummary& summary) {
    // A blank line holds no record and loses nothing.
    if (refusal.fault == RecordFault::Empty) {
        return;
    }
    ++summary.refused;
    if (summary.refusals.size() < kKeptRefusals) {
        summary.refusals.push_back(refusal);
    }
}

// The tallies of the sensors that told their serial number. A record is tallied once the next
// line has been read, its sensor's tally fetched into the cache meanwhile; the order of the
// tallies stays that of the lines.
class Tallies {
  public:
    void add(const RecordLine& record) {
        prefetch(bySerial_[*record.serialNumber]);
        if (hasPending_) {
            tallyRecord(pending_, bySerial_[pending_.serialNumber]);
        }
        pending_.take(record);
        hasPending_ = true;
    }

    // Every record tallied, by serial number.
    std::vector<Tally>& finish() {
        if (hasPending_) {
            tallyRecord(pending_, bySerial_[pending_.serialNumber]);
            hasPending_ = false;
        }
        return bySerial_;
    }

  private:
    // Serial numbers are 16 bits: one slot each, whatever the record's length.
    std::vector<Tally> bySerial_ =
        std::vector<Tally>(static_cast<std::size_t>(kMaxSerialNumber) + 1);
    TalliedRecord pending_;
    bool hasPending_ = false;
};

// From the first start to the last end.
struct Span {
    std::optional<std::int64_t> first, last;

    void add(const RecordLine& record) {
        // Durations are at most a day and times within years 0 to 9999: no overflow.
        const std::int64_t end = record.startMs + record.durationMs;
        first = first ? std::min(*first, record.startMs) : record.startMs;
        last = last ? std::max(*last, end) : end;
    }
};

}  // namespace

RecordSummary SummarizeRecord(RecordReader& reader) {
    RecordSummary summary;
    Tallies tallies;
    Span span;
    for (RecordRead read = reader.next(); read.kind != RecordReadKind::End; read = reader.next()) {
        if (read.kind == RecordReadKind::Failed) {
            summary.readFailed = true;
            break;
        }
        if (read.kind == RecordReadKind::Refused) {
            keepRefusal(read.refusal, summary);
            continue;
        }
        const RecordLine& record = read.record;
        ++summary.records;
        if (record.serialNumber) {
            tallies.add(record);
        } else {
            // A sensor that never told its serial number is one of its own.
            ++summary.sensors;
            ++summary.results[static_cast<std::size_t>(record.result)];
        }
        span.add(record);
    }
    countSensors(tallies.finish(), summary);
    // Over less than a minute a rate says nothing: one run of 3 s would be 1,200 an hour.
    if (span.first && span.last && *span.last - *span.first >= kShortestRatedSpanMs) {
        summary.sensorsPerHour = static_cast<double>(summary.sensors) * 3'600'000.0 /
                                 static_cast<double>(*span.last - *span.first);
    }
    return summary;
}

}  // namespace qv::cli
