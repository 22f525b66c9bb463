#pragma once

#include <string>
#include <vector>

#include "platform/PanelModel.h"
#include "platform/Popups.h"

namespace qv::cli {

// The pop-ups of a program without a window. Nobody is there to answer, so every answer is
// given in advance: a question is answered Yes only when the caller allowed it, the choice
// after a failed connection is Close (the program ends anyway), and the file dialog returns
// the file named on the command line. What the pop-ups would have said is kept for the report.
class HeadlessPopups : public Popups {
  public:
    void messagePopup(const std::string& title, const std::string& text) override;
    int confirmPopup(const std::string& title, const std::string& text) override;
    int twoButtonPopup(const std::string& title, const std::string& text,
                       const std::string& button1, const std::string& button2) override;
    int fileSelectPopup(const FileSelectRequest& request, std::string& path) override;
    void setWaitCursor(bool) override {}

    void answerQuestionsYes(bool yes) { answerYes_ = yes; }
    // The file the next dialogs choose; empty: they are cancelled.
    void chooseFile(const std::string& path) { file_ = path; }

    // Texts shown since the last call, oldest first.
    std::vector<std::string> takeMessages();

  private:
    bool answerYes_ = false;
    std::string file_;
    std::vector<std::string> messages_;
};

// The status box as a list of reports: each text appended to it, in order. The panel's status
// box runs them together; a terminal shows each on a line of its own.
class StatusTranscript : public PanelObserver {
  public:
    StatusTranscript(PanelModel& model, int panel, int control);
    ~StatusTranscript() override;
    StatusTranscript(const StatusTranscript&) = delete;
    StatusTranscript& operator=(const StatusTranscript&) = delete;

    // The lines appended since the last call, without empty ones.
    std::vector<std::string> takeLines();

    void controlChanged(int panel, int control) override;
    void controlCreated(int, int) override {}
    void panelChanged(int) override {}
    void panelDiscarded(int) override {}

  private:
    PanelModel& model_;
    int panel_;
    int control_;
    std::size_t seen_ = 0;
    std::vector<std::string> lines_;
};

// `text` split at line breaks, each line without trailing blanks, empty lines left out.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace qv::cli
