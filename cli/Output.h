#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Json.h"

namespace qv::cli {

// `text` with its control characters (C0, DEL and C1) written \uXXXX, so that a text from a file
// cannot move the cursor, clear the screen or end the line it is shown in.
[[nodiscard]] std::string PrintableText(std::string_view text);

// How a command's result is written on stdout.
enum class OutputMode {
    Text,        // a line or more for each result
    JsonObject,  // one JSON object when the command ends
    Quiet,       // nothing
};

// One row of a listing, a port or a sensor found: a line of tab-separated cells in the text and
// an object in the JSON.
class OutputRow {
  public:
    // A cell of the line and a member of the object.
    void field(const std::string& key, Json value, const std::string& cell);
    // A member of the object only, for a value the line shows in another member's cell.
    void value(const std::string& key, Json value);

    [[nodiscard]] const std::string& line() const { return line_; }
    [[nodiscard]] const Json& object() const { return object_; }

  private:
    std::string line_;
    int cells_ = 0;
    Json object_ = Json::object();
};

// The results of one command. A command reports each result once, with its JSON value and the
// lines the text shows for it; the mode decides which of the two reaches stdout. Text lines go
// out as they are reported, the JSON object when the command ends.
class Output {
  public:
    Output(OutputMode mode, std::ostream& out) : mode_(mode), out_(out) {}

    // A result with its lines of text; a key reported again keeps its place in the object.
    void field(const std::string& key, Json value, const std::vector<std::string>& lines);
    void field(const std::string& key, Json value, const std::string& line);
    // A result the text does not show.
    void value(const std::string& key, Json value);
    // A result the text does not show, given as its JSON text (JsonText of it): a listing too
    // long to hold as a Json value while the object around it is written.
    void jsonText(const std::string& key, std::string text);
    // A line of text that stands for no value of its own (a verdict, a heading).
    void line(const std::string& text);
    // A listing under `key`, empty until rows are added; the JSON holds it even when empty.
    void list(const std::string& key);
    // A row of the listing under `key`: its line at once, its object appended to the array.
    void row(const std::string& key, const OutputRow& row);

    [[nodiscard]] OutputMode mode() const { return mode_; }

    // What was reported under `key`; null when nothing was.
    [[nodiscard]] Json reported(const std::string& key) const;

    // Ends the command: with --json the object, the command's name, the outcome and the report
    // around the results.
    void finish(const std::string& command, int exitCode, const std::vector<std::string>& report);

  private:
    OutputMode mode_;
    std::ostream& out_;
    Json results_ = Json::object();
    std::map<std::string, std::string> texts_;  // results given as JSON text, by key
};

}  // namespace qv::cli
