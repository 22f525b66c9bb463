/*
 * Stands in for the panel's pop-ups and status box when there is no window. HeadlessPopups keeps
 * every text a pop-up would show and returns answers fixed in advance. StatusTranscript observes
 * one control of a PanelModel and turns each addition to its text into separate lines. Callers
 * collect both with takeMessages and takeLines.
 */
#include "cli/Headless.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace qv::cli {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop runs while start ≤ size, so a text without a final newline still gives its last
    // line. For example, "a \r\n\nb\t" gives {"a", "b"}, and an empty text gives none.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        while (!line.empty() &&
               (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
        start = end + 1;
    }
    return lines;
}

void HeadlessPopups::messagePopup(const std::string& /*title*/, const std::string& text) {
    messages_.push_back(text);
}

int HeadlessPopups::confirmPopup(const std::string& /*title*/, const std::string& text) {
    messages_.push_back(text);
    // Gives 1 only after answerQuestionsYes(true), and 0 otherwise.
    return answerYes_ ? 1 : 0;
}

int HeadlessPopups::twoButtonPopup(const std::string& /*title*/, const std::string& text,
                                   const std::string& /*button1*/, const std::string& /*button2*/) {
    messages_.push_back(text);
    // Always 1, the first button, whatever the buttons say.
    return 1;
}

int HeadlessPopups::fileSelectPopup(const FileSelectRequest& /*request*/, std::string& path) {
    if (file_.empty()) {
        return FILE_SELECT_CANCELLED;
    }
    path = file_;
    // What the dialog says of the choice; the file's own readability shows when it is opened.
    // Only looked at, never opened: opening a FIFO would wait for a writer.
    std::error_code error;
    return std::filesystem::exists(file_, error) ? FILE_SELECT_EXISTING : FILE_SELECT_NEW;
}

std::vector<std::string> HeadlessPopups::takeMessages() {
    return std::exchange(messages_, {});
}

StatusTranscript::StatusTranscript(PanelModel& model, int panel, int control)
    : model_(model), panel_(panel), control_(control) {
    // Text already in the box at construction counts as seen, so only later additions are
    // reported.
    seen_ = model_.text(panel_, control_).size();
    model_.addObserver(this);
}

StatusTranscript::~StatusTranscript() {
    model_.removeObserver(this);
}

void StatusTranscript::controlChanged(int panel, int control) {
    if (panel != panel_ || control != control_) {
        return;
    }
    const std::string text = model_.text(panel_, control_);
    // A shorter text counts as a clear and is read again from the start. For example, with seen_
    // 40 and a new text of 12 bytes, all 12 are split.
    if (text.size() < seen_) {  // cleared
        seen_ = 0;
    }
    // Only the bytes after seen_ are split, so each change adds just what is new. A report that
    // arrives in pieces without newlines is split into separate lines as the pieces come.
    for (std::string& line : SplitLines(text.substr(seen_))) {
        lines_.push_back(std::move(line));
    }
    seen_ = text.size();
}

std::vector<std::string> StatusTranscript::takeLines() {
    return std::exchange(lines_, {});
}

}  // namespace qv::cli
