/*
 * Collects one command's results and writes them in one of two forms. In text mode each reported
 * line goes to the stream at once. In JSON mode the values gather in `results_`, or in `texts_`
 * when given as ready-made JSON text, and `finish` writes them all as a single object. `OutputRow`
 * builds a listing row's tab-separated line and its object side by side, and `Output::row` hands
 * on both. `PrintableText` escapes the control characters in text taken from files.
 */
#include "cli/Output.h"

#include <cstdio>
#include <utility>

namespace qv::cli {

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // 0x100 lies outside the byte range, so it can mark the absence of a control character.
        unsigned control = 0x100;  // none
        if (c < 0x20 || c == 0x7F) {
            control = c;
        } else if (c == 0xC2 && i + 1 < text.size()) {
            // U+0080 to U+009F, among them the single-byte CSI of some terminals.
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                control = next;
                ++i;
            }
        }
        if (control == 0x100) {
            out += static_cast<char>(c);
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", control);
        out += escape;
    }
    return out;
}

void OutputRow::field(const std::string& key, Json value, const std::string& cell) {
    // Tabs go only between cells, so the first cell has none before it.
    line_ += (cells_ == 0 ? "" : "\t") + cell;
    ++cells_;
    object_[key] = std::move(value);
}

void OutputRow::value(const std::string& key, Json value) {
    object_[key] = std::move(value);
}

void Output::field(const std::string& key, Json value, const std::vector<std::string>& lines) {
    results_[key] = std::move(value);
    // Dropping any earlier JSON text under this key lets the new value replace it.
    texts_.erase(key);
    for (const std::string& text : lines) {
        line(text);
    }
}

void Output::field(const std::string& key, Json value, const std::string& line) {
    field(key, std::move(value), std::vector<std::string>{line});
}

void Output::value(const std::string& key, Json value) {
    results_[key] = std::move(value);
    texts_.erase(key);
}

void Output::jsonText(const std::string& key, std::string text) {
    // The null holds the key's place in `results_`; `finish` writes the stored text in that place
    // instead.
    results_[key] = nullptr;  // its place among the results
    texts_[key] = std::move(text);
}

void Output::line(const std::string& text) {
    if (mode_ == OutputMode::Text) {
        out_ << text << '\n';
    }
}

void Output::list(const std::string& key) {
    results_[key] = Json::array();
}

void Output::row(const std::string& key, const OutputRow& row) {
    line(row.line());
    Json& list = results_[key];
    // A key not yet reported reads as null, and one reported as a non-array is replaced, so the
    // first row starts a fresh array.
    if (!list.is_array()) {
        list = Json::array();
    }
    list.push_back(row.object());
}

Json Output::reported(const std::string& key) const {
    return results_.contains(key) ? results_[key] : Json();
}

void Output::finish(const std::string& command, int exitCode,
                    const std::vector<std::string>& report) {
    // In text and quiet modes every line has already been written, or dropped, as it was reported.
    if (mode_ != OutputMode::JsonObject) {
        out_.flush();
        return;
    }
    // The fixed members come first and the results are copied in after them, so a result under one
    // of those names takes its value.
    Json object = Json::object();
    object["schemaVersion"] = kSchemaVersion;
    object["command"] = command;
    object["ok"] = exitCode == 0;
    object["exitCode"] = exitCode;
    // The results are written once; moving them keeps a long listing from being held twice.
    for (auto& [key, value] : results_.items()) {
        object[key] = std::move(value);
    }
    results_ = Json::object();
    // The report is set last, after the results.
    object["report"] = report;
    // Member by member, as JsonText writes the whole, so a result given as text goes in as it is.
    out_ << '{';
    const char* separator = "";
    for (const auto& [key, value] : object.items()) {
        // A key found in `texts_` is written as its stored JSON text; any other key is serialized
        // from its value.
        const auto text = texts_.find(key);
        out_ << separator << JsonString(key) << ':'
             << (text != texts_.end() ? text->second : JsonText(value));
        separator = ",";
    }
    out_ << "}\n";
    out_.flush();
}

}  // namespace qv::cli
