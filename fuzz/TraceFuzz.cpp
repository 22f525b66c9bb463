// The trace's reader on arbitrary text: what a support engineer is sent is anything at all.
//
// What is checked is what the reader promises:
//  - it never throws or crashes, and ends;
//  - the entries come in the order of their lines, each on a line of its own, all before the
//    line of a problem;
//  - without a problem, every line that is not blank is an entry;
//  - an entry written out again in the format reads back as the same entry;
//  - a problem's text holds no control character.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "Check.h"
#include "protocol/TraceReader.h"
#include "protocol/Traffic.h"

namespace {

using qv::TraceDirection;
using qv::TraceLine;

std::string formatAgain(const TraceLine& entry) {
    char time[40];
    std::snprintf(time, sizeof time, "%lld.%06lld", static_cast<long long>(entry.micros / 1000000),
                  static_cast<long long>(entry.micros % 1000000));
    const char* direction = entry.direction == TraceDirection::Sent       ? "TX"
                            : entry.direction == TraceDirection::Received ? "RX"
                                                                          : "--";
    return std::string(time) + "\t" + direction + "\t" + qv::HexBytes(entry.bytes) + "\t" +
           entry.meaning + "\t" + entry.link;
}

std::size_t nonBlankLines(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t newline = text.find('\n', at);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        count += line.empty() ? 0 : 1;
        at = end + 1;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qv::TraceRead read = qv::ReadTrace(text);

    std::size_t previous = 0;
    for (const TraceLine& entry : read.entries) {
        QV_FUZZ_CHECK(entry.line > previous, "line %zu after line %zu", entry.line, previous);
        previous = entry.line;
        QV_FUZZ_CHECK(entry.micros >= 0, "a negative time on line %zu", entry.line);
        const std::string again = formatAgain(entry);
        const qv::TraceLineRead reread = qv::ParseTraceLine(again, entry.line);
        QV_FUZZ_CHECK(reread.entry && !reread.problem, "line %zu does not read back", entry.line);
        QV_FUZZ_CHECK(
            reread.entry->micros == entry.micros && reread.entry->direction == entry.direction &&
                reread.entry->bytes == entry.bytes && reread.entry->meaning == entry.meaning &&
                reread.entry->link == entry.link,
            "line %zu reads back otherwise", entry.line);
    }
    if (read.problem) {
        QV_FUZZ_CHECK(read.problem->line == 0 || read.problem->line > previous,
                      "a problem on line %zu before the entry of line %zu", read.problem->line,
                      previous);
        const std::string message = qv::TraceProblemText(*read.problem);
        for (const char c : message) {
            QV_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                          "control character in \"%s\"", message.c_str());
        }
    } else {
        QV_FUZZ_CHECK(read.entries.size() == nonBlankLines(text), "%zu entries for %zu lines",
                      read.entries.size(), nonBlankLines(text));
    }
    return 0;
}
