// One record line taken apart. simdjson reads the lines that are records, nlohmann-json's SAX
// interface the lines that are not. simdjson validates a whole line at more than a gigabyte a
// second but says only that a line is no JSON, not where; a refusal names the byte, the field
// and the fault, and nlohmann-json's parser, which wrote the record, tells them apart. So a
// line goes to nlohmann-json only when simdjson cannot take it as a record, and whatever
// nlohmann-json decides is the answer: the two parsers never disagree in what the operator is
// told.

#include "cli/RecordLine.h"

#include "cli/RecordFields.h"
#include "cli/RecordQuickRead.h"
#include "cli/RecordSaxRead.h"

namespace qv::cli {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

struct RecordLineParser::Impl {
    simdjson::dom::parser parser;
    RecordTexts texts;
};

RecordLineParser::RecordLineParser() : impl_(std::make_unique<Impl>()) {
    // Grown to the longest line as lines come; a deeper line is left to the closer look. Should
    // this fail, the parser keeps its own depth and the quick reading leaves every line to the
    // close one.
    if (impl_->parser.allocate(4096, kMaxRecordDepth) != simdjson::SUCCESS) {
        return;
    }
}

RecordLineParser::~RecordLineParser() = default;

RecordLineRead RecordLineParser::parse(std::string_view text, std::uint64_t number) {
    RecordLineRead read;
    read.refusal.line = number;
    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first])) {
        ++first;
    }
    if (first == text.size()) {
        read.refusal.fault = RecordFault::Empty;
        return read;
    }
    // nlohmann-json passes over a byte order mark at the start; a record has none.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        read.refusal.fault = RecordFault::NotJson;
        read.refusal.column = 1;
        return read;
    }
    read.record = ReadRecordQuickly(impl_->parser, text, number);
    if (read.record) {
        return read;
    }
    return ReadRecordClosely(text, number, impl_->texts);
}

}  // namespace qv::cli