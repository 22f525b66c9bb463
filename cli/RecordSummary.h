#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/RecordLine.h"
#include "cli/RecordReader.h"

namespace qv::cli {

// A sensor with more than one record.
struct RepeatedSensor {
    std::uint16_t serialNumber = 0;
    std::uint64_t records = 0;
    std::array<std::uint64_t, kRecordResultCount> results{};  // by RecordResult
    std::string link;         // of its first record: the by-id name when it had one
    bool otherLinks = false;  // recorded on another link too
};

struct [[nodiscard]] RecordSummary {
    std::uint64_t records = 0;
    std::uint64_t sensors = 0;  // serial numbers, each once, and every record without one
    // The sensors by the result of their latest record (the one that began last), by
    // RecordResult: whether a sensor passed is what its last run left it at.
    std::array<std::uint64_t, kRecordResultCount> results{};
    std::uint64_t withOtherResults = 0;    // repeated sensors whose records differ in result
    std::uint64_t onOtherLinks = 0;        // repeated sensors recorded on more than one link
    std::vector<RepeatedSensor> repeated;  // by serial number
    // Sensors, from the first start to the last end; none over less than kShortestRatedSpanMs.
    std::optional<double> sensorsPerHour;
    std::uint64_t refused = 0;            // lines that are no record; empty ones not counted
    std::vector<RecordRefusal> refusals;  // the first kKeptRefusals of them
    bool readFailed = false;              // the reader's error() says why
};
inline constexpr std::size_t kKeptRefusals = 100;
inline constexpr std::int64_t kShortestRatedSpanMs = 60'000;

// Reads `reader` to its end. What it keeps grows with the sensors, not with the records.
RecordSummary SummarizeRecord(RecordReader& reader);

}  // namespace qv::cli
