// The record reader on arbitrary text, handed over in arbitrary pieces.
//
// Input layout: a byte for the longest line the reader keeps (64 + 16 * byte), a byte for the
// size of the pieces the text arrives in (1 to 97 bytes), then the text.
//
// What is checked is what the reader promises:
//  - it never throws or crashes, and ends;
//  - it answers once per line, numbered from 1 without a gap, the last line counted also
//    without its line end;
//  - a line longer than the longest is refused as such, whatever it holds;
//  - a line it calls no JSON, or cut off, nlohmann-json does not parse either (but for a NUL
//    byte, where nlohmann-json stops reading as at the end); a line it refuses
//    for a field, or takes, nlohmann-json parses (nesting deeper than a record aside);
//  - a record it takes has every field as nlohmann-json reads it, within its range;
//  - a refusal's text holds no control character, in either language.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "Check.h"
#include "cli/Record.h"
#include "core/BilingualText.h"

namespace {

using qv::cli::RecordFault;
using qv::cli::RecordRead;
using qv::cli::RecordReader;
using qv::cli::RecordReadKind;

bool hasControl(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F ||
            (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
             static_cast<unsigned char>(text[i + 1]) <= 0x9F)) {
            return true;
        }
    }
    return false;
}

// Deeper than the reader follows: nlohmann-json takes it, the reader refuses it unread.
int depthOf(std::string_view line) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

void checkLine(std::string_view line, const RecordRead& read, std::size_t maxLine) {
    for (const int language : {qv::LANGUAGE_GERMAN, qv::LANGUAGE_ENGLISH}) {
        if (read.kind == RecordReadKind::Refused) {
            const std::string text = qv::cli::RefusalText(read.refusal, language);
            QV_FUZZ_CHECK(!hasControl(text), "control character in \"%s\"", text.c_str());
        }
    }
    if (line.size() > maxLine) {
        QV_FUZZ_CHECK(
            read.kind == RecordReadKind::Refused && read.refusal.fault == RecordFault::TooLong,
            "a line of %zu bytes, longest %zu, not refused as too long", line.size(), maxLine);
        return;
    }
    QV_FUZZ_CHECK(read.kind == RecordReadKind::Record || read.refusal.fault != RecordFault::TooLong,
                  "a line of %zu bytes refused as too long", line.size());
    // nlohmann-json passes over a byte order mark at the start; a record has none.
    if (line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") {
        return;
    }
    // The grammar alone: parse() also refuses a number too large for a double (1e999), which
    // JSON allows and a record has no use for.
    const bool isJson = nlohmann::json::accept(line.begin(), line.end());
    const nlohmann::json parsed = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (read.kind == RecordReadKind::Refused) {
        const RecordFault fault = read.refusal.fault;
        // nlohmann-json takes a NUL byte outside a string for the end of its input, and so
        // parses what stands before it; JSON allows no NUL there.
        const std::size_t column = read.refusal.column;
        const bool stopsAtNul = fault == RecordFault::NotJson && column >= 1 &&
                                column <= line.size() && line[column - 1] == '\0';
        if (stopsAtNul) {
            return;
        }
        if (fault == RecordFault::NotJson || fault == RecordFault::CutOff ||
            fault == RecordFault::Empty) {
            QV_FUZZ_CHECK(!isJson, "refused as no JSON (%d), but nlohmann-json parses it",
                          static_cast<int>(fault));
        } else if (fault == RecordFault::NestedTooDeep) {
            QV_FUZZ_CHECK(depthOf(line) > 32, "refused as too deep at depth %d", depthOf(line));
        } else {
            QV_FUZZ_CHECK(isJson, "refused for a field (%d), but nlohmann-json cannot parse it",
                          static_cast<int>(fault));
            if (fault == RecordFault::NotAnObject) {
                QV_FUZZ_CHECK(parsed.is_discarded() || !parsed.is_object(),
                              "an object refused as none");
            }
        }
        return;
    }
    QV_FUZZ_CHECK(isJson, "taken, but nlohmann-json does not parse it");
    if (parsed.is_discarded()) {
        return;  // a number beyond a double in a field the record does not know
    }
    QV_FUZZ_CHECK(parsed.is_object(), "taken, but not an object");
    const qv::cli::RecordLine& r = read.record;
    QV_FUZZ_CHECK(parsed["result"] == qv::cli::RecordResultName(r.result), "result differs");
    QV_FUZZ_CHECK(parsed["link"].is_string() && parsed["link"].get<std::string>() == r.link,
                  "link differs");
    const nlohmann::json& stable = parsed.value("stableName", nlohmann::json());
    QV_FUZZ_CHECK(stable.is_null() == !r.stableName, "stableName null differs");
    QV_FUZZ_CHECK(!r.stableName || stable.get<std::string>() == *r.stableName,
                  "stableName differs");
    const nlohmann::json& serial = parsed["serialNumber"];
    QV_FUZZ_CHECK(serial.is_null() == !r.serialNumber, "serialNumber null differs");
    QV_FUZZ_CHECK(!r.serialNumber ||
                      (serial.is_number_integer() && serial.get<std::int64_t>() == *r.serialNumber),
                  "serialNumber differs");
    const nlohmann::json& duration = parsed["durationMs"];
    QV_FUZZ_CHECK(duration.is_number_integer() && duration.get<std::int64_t>() == r.durationMs &&
                      r.durationMs >= 0 && r.durationMs <= qv::cli::kMaxDurationMs,
                  "durationMs differs or is out of range");
    const std::string time = parsed["time"].get<std::string>();
    QV_FUZZ_CHECK(qv::cli::ParseIsoUtc(time) == r.startMs, "time differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t maxLine = 64 + std::size_t{16} * data[0];
    const std::size_t piece = 1 + data[1] % 97;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(std::string_view(text).substr(at, end - at));
        at = end + 1;
    }

    std::size_t offset = 0;
    RecordReader reader(
        [&](char* into, std::size_t room) {
            const std::size_t n = std::min({piece, room, text.size() - offset});
            std::memcpy(into, text.data() + offset, n);
            offset += n;
            return static_cast<std::ptrdiff_t>(n);
        },
        maxLine);
    std::size_t answered = 0;
    while (true) {
        const RecordRead read = reader.next();
        QV_FUZZ_CHECK(read.kind != RecordReadKind::Failed, "reading failed");
        if (read.kind == RecordReadKind::End) {
            break;
        }
        const std::uint64_t number =
            read.kind == RecordReadKind::Record ? read.record.line : read.refusal.line;
        QV_FUZZ_CHECK(number == answered + 1, "line %llu after line %zu",
                      static_cast<unsigned long long>(number), answered);
        QV_FUZZ_CHECK(answered < lines.size(), "more answers than the %zu lines", lines.size());
        checkLine(lines[answered], read, maxLine);
        ++answered;
    }
    QV_FUZZ_CHECK(answered == lines.size(), "%zu answers for %zu lines", answered, lines.size());
    return 0;
}
