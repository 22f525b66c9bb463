#include "cli/CliOperator.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace qv::cli {

namespace {

void appendLines(std::vector<std::string>& to, const std::string& text) {
    for (std::string& line : SplitLines(text)) {
        to.push_back(std::move(line));
    }
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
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

void CliOperator::showStatus(const std::string& text) {
    appendLines(status_, text);
}

void CliOperator::showLinkError(const std::string& message) {
    appendLines(status_, message);
}

void CliOperator::explainFailure(const std::string& line) {
    explanations_.push_back(line);
}

void CliOperator::message(const std::string& /*title*/, const std::string& text) {
    appendLines(messages_, text);
}

bool CliOperator::confirm(const std::string& /*title*/, const std::string& question) {
    // Nobody is there to answer: the question is part of the transcript and goes unanswered.
    // The tool's own options decide before a question would be asked.
    appendLines(messages_, question);
    return false;
}

int CliOperator::selectFile(const FileSelectRequest& /*request*/, std::string& path) {
    if (file_.empty()) {
        return FILE_SELECT_CANCELLED;
    }
    path = file_;
    // What the dialog says of the choice; the file's own readability shows when it is opened.
    // Only looked at, never opened: opening a FIFO would wait for a writer.
    std::error_code error;
    return std::filesystem::exists(file_, error) ? FILE_SELECT_EXISTING : FILE_SELECT_NEW;
}

std::vector<std::string> CliOperator::takeStatusLines() {
    return std::exchange(status_, {});
}

std::vector<std::string> CliOperator::takeMessageLines() {
    return std::exchange(messages_, {});
}

std::vector<std::string> CliOperator::takeExplanations() {
    return std::exchange(explanations_, {});
}

}  // namespace qv::cli
