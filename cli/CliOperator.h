#pragma once

#include <string>
#include <vector>

#include "core/Operator.h"

namespace qv::cli {

// The operator of a program without a window: a transcript of what the system reported. A
// question is never answered Yes (the tool's options decide before one would be asked), and the
// file dialog returns the file named on the command line.
class CliOperator : public AbsentOperator {
  public:
    void showStatus(const std::string& text) override;
    void showLinkError(const std::string& message) override;
    void explainFailure(const std::string& line) override;
    void message(const std::string& title, const std::string& text) override;
    bool confirm(const std::string& title, const std::string& question) override;
    int selectFile(const FileSelectRequest& request, std::string& path) override;

    // The file the next dialogs choose; empty: they are cancelled.
    void chooseFile(const std::string& path) { file_ = path; }

    // The status lines reported since the last call, oldest first, without empty ones. The
    // window's status box runs the reports together; a terminal shows each on a line of its own.
    std::vector<std::string> takeStatusLines();
    // Those lines without taking them.
    [[nodiscard]] const std::vector<std::string>& statusLines() const { return status_; }
    // What the pop-ups would have said since the last call, a line each, oldest first.
    std::vector<std::string> takeMessageLines();
    // The lines that explained failures since the last call, oldest first. They follow the
    // panel's report and its pop-ups.
    std::vector<std::string> takeExplanations();

  private:
    std::string file_;
    std::vector<std::string> status_;
    std::vector<std::string> messages_;
    std::vector<std::string> explanations_;
};

// `text` split at line breaks, each line without trailing blanks, empty lines left out.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace qv::cli
