/*
 * Parses the tab-separated text trace line by line into TraceLine entries, stopping at the first
 * bad line and returning what came before it with that problem. ReadTrace splits the text at LF,
 * strips a trailing CR, and skips blank lines. It passes each remaining line to ParseTraceLine,
 * which checks the five fields in order (time, direction, bytes, meaning, link) and reports the
 * first fault it finds. A bad last line without a line break, after good ones, is reported as cut
 * off. TraceProblemText renders a problem as an English sentence.
 */
#include "protocol/TraceReader.h"

#include <array>

namespace qv {

namespace {

constexpr std::size_t kFields = 5;
// Twelve digits of seconds are over thirty thousand years: more is no time the panel wrote,
// and fewer keeps the microseconds far from overflowing.
constexpr std::size_t kMaxSecondDigits = 12;
// Six decimals give microseconds.
constexpr std::size_t kMaxDecimals = 6;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool hasControl(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            return true;
        }
    }
    return false;
}

// For example, "0.000412" gives 412, and "12.5" has its fraction 5 padded to 500000, giving
// 12500000. A thirteenth digit of seconds, a seventh decimal, "1.", ".5" and any sign are all
// refused.
std::optional<std::int64_t> parseTime(std::string_view text) {
    std::size_t at = 0;
    std::int64_t seconds = 0;
    while (at < text.size() && isDigit(text[at])) {
        if (at == kMaxSecondDigits) {
            return std::nullopt;
        }
        seconds = seconds * 10 + (text[at] - '0');
        ++at;
    }
    if (at == 0) {
        return std::nullopt;
    }
    std::int64_t fraction = 0;
    std::size_t decimals = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        // The seventh decimal is left unread, so the check below sees text left over and refuses
        // it.
        while (at < text.size() && isDigit(text[at]) && decimals < kMaxDecimals) {
            fraction = fraction * 10 + (text[at] - '0');
            ++decimals;
            ++at;
        }
        if (decimals == 0) {
            return std::nullopt;
        }
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    for (std::size_t d = decimals; d < kMaxDecimals; ++d) {
        fraction *= 10;
    }
    // At most 999999999999 * 1000000 + 999999, which stays well within int64_t.
    return seconds * 1000000 + fraction;
}

// Two hex digits a byte, one blank between bytes: what HexBytes writes, in either case.
std::optional<std::vector<std::uint8_t>> parseBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    if (text.empty()) {
        return bytes;
    }
    if (text.size() % 3 != 2) {
        return std::nullopt;
    }
    bytes.reserve((text.size() + 1) / 3);
    for (std::size_t at = 0; at < text.size(); at += 3) {
        const int high = hexValue(text[at]);
        const int low = hexValue(text[at + 1]);
        // The blank separator is checked after every byte except the last.
        if (high < 0 || low < 0 || (at + 2 < text.size() && text[at + 2] != ' ')) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

TraceLineRead refuse(TraceFault fault, std::size_t line, std::size_t fields = 0) {
    return {std::nullopt, TraceProblem{fault, line, fields}};
}

}  // namespace

// The fields are split at every tab and all of them are counted, so FieldCount reports the true
// number; only the first five are kept. An empty text is one field. The checks run in field order,
// so the first bad field decides the fault.
TraceLineRead ParseTraceLine(std::string_view text, std::size_t number) {
    if (text.size() > kMaxTraceLineBytes) {
        return refuse(TraceFault::LineTooLong, number);
    }
    std::array<std::string_view, kFields> fields;
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = text.find('\t', start);
        const std::size_t end = tab == std::string_view::npos ? text.size() : tab;
        if (count < kFields) {
            fields[count] = text.substr(start, end - start);
        }
        ++count;
        if (tab == std::string_view::npos) {
            break;
        }
        start = tab + 1;
    }
    if (count != kFields) {
        return refuse(TraceFault::FieldCount, number, count);
    }
    TraceLine entry;
    entry.line = number;
    const std::optional<std::int64_t> micros = parseTime(fields[0]);
    if (!micros) {
        return refuse(TraceFault::BadTime, number);
    }
    entry.micros = *micros;
    // The direction must match exactly, in upper case.
    if (fields[1] == "TX") {
        entry.direction = TraceDirection::Sent;
    } else if (fields[1] == "RX") {
        entry.direction = TraceDirection::Received;
    } else if (fields[1] == "--") {
        entry.direction = TraceDirection::Note;
    } else {
        return refuse(TraceFault::BadDirection, number);
    }
    std::optional<std::vector<std::uint8_t>> bytes = parseBytes(fields[2]);
    if (!bytes) {
        return refuse(TraceFault::BadBytes, number);
    }
    if (entry.direction == TraceDirection::Note && !bytes->empty()) {
        return refuse(TraceFault::BytesOnNote, number);
    }
    if (entry.direction != TraceDirection::Note && bytes->empty()) {
        return refuse(TraceFault::MissingBytes, number);
    }
    // Tabs cannot appear in these fields since they split the line; DEL counts as a control
    // character too.
    if (hasControl(fields[3]) || hasControl(fields[4])) {
        return refuse(TraceFault::ControlCharacter, number);
    }
    entry.bytes = std::move(*bytes);
    entry.meaning = fields[3];
    entry.link = fields[4];
    return {std::move(entry), std::nullopt};
}

// Line numbers also count blank lines, so they match what an editor shows.
TraceRead ReadTrace(std::string_view text) {
    TraceRead read;
    if (text.size() > kMaxTraceBytes) {
        read.problem = TraceProblem{TraceFault::TooLarge, 0, 0};
        return read;
    }
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        ++number;
        const std::size_t newline = text.find('\n', at);
        const bool ended = newline != std::string_view::npos;
        std::string_view line = text.substr(at, (ended ? newline : text.size()) - at);
        at = ended ? newline + 1 : text.size();
        // Only one CR before the LF is removed.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        TraceLineRead parsed = ParseTraceLine(line, number);
        if (parsed.problem) {
            // An unfinished last line after good ones is a trace cut short, whatever part of
            // it is missing; a file whose only line is bad is no trace at all.
            if (!ended && !read.entries.empty() &&
                parsed.problem->fault != TraceFault::LineTooLong) {
                parsed.problem->fault = TraceFault::CutOff;
            }
            read.problem = parsed.problem;
            return read;
        }
        read.entries.push_back(std::move(*parsed.entry));
    }
    // An empty text, or one of blank lines only, has no entries and gets Empty.
    if (read.entries.empty()) {
        read.problem = TraceProblem{TraceFault::Empty, 0, 0};
    }
    return read;
}

std::string TraceProblemText(const TraceProblem& problem) {
    const std::string where = "line " + std::to_string(problem.line) + ": ";
    switch (problem.fault) {
        case TraceFault::TooLarge:
            return "the trace is larger than " +
                   std::to_string(kMaxTraceBytes / (std::size_t{1024} * 1024)) +
                   " MiB; no trace the program writes is that large";
        case TraceFault::Empty:
            return "the trace holds no entry";
        case TraceFault::LineTooLong:
            return where + "longer than " + std::to_string(kMaxTraceLineBytes) +
                   " bytes; not a trace line";
        case TraceFault::CutOff:
            return where + "the trace ends in the middle of this line; it was cut off";
        case TraceFault::FieldCount:
            return where + std::to_string(problem.fields) +
                   (problem.fields == 1 ? " field" : " fields") +
                   " where a trace line has 5 (time, direction, bytes, meaning, link), separated "
                   "by tabs; not a trace, or one of another version";
        case TraceFault::BadTime:
            return where + "the time is not seconds with up to six decimals (\"0.000412\")";
        case TraceFault::BadDirection:
            return where + "the direction is not TX, RX or --";
        case TraceFault::BadBytes:
            return where +
                   "the bytes are not two-digit hex numbers, one blank apart "
                   "(\"55 02 00\")";
        case TraceFault::MissingBytes:
            return where + "TX or RX without bytes";
        case TraceFault::BytesOnNote:
            return where + "bytes on a -- line, which tells an outcome and has none";
        case TraceFault::ControlCharacter:
            return where + "a control character in the meaning or the link";
    }
    // This return is reached only for a fault value outside the named cases.
    return where + "not a trace line";
}

}  // namespace qv
