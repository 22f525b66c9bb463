#pragma once

// The operator as plain state, for the tests of the subsystems below the window: what the panel
// would show (the status box, whether the actions that need a working link are usable, whether
// the status is in front, the parameter set on display) is kept as values, and every question
// is answered from a script.
//
// Questions: confirm answers the next answerConfirm (Yes when none is left, as the scripted
// pop-ups do); selectFile the next answerFile (cancelled when none is left, path untouched).
// An answer of the wrong kind for the question asked fails the test.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/Operator.h"

namespace qv::test {

class RecordingOperator : public Operator {
  public:
    struct Message {
        std::string title;
        std::string text;
    };

    // The script of answers.
    void answerConfirm(bool yes) { script_.push_back({Kind::Confirm, yes ? 1 : 0, {}}); }
    void answerFile(int answer, const std::string& path) {
        script_.push_back({Kind::File, answer, path});
    }
    int unusedAnswers() const { return static_cast<int>(script_.size()); }
    // What the operator has changed on display since the last showParameters: readShownParameters
    // hands it out. Without it the display only shows, and the set is left as it is.
    void editShownParameters(const ParameterSet& set) { edited_ = set; }

    // Puts the state where a test wants to start from.
    void resetStatusBox(const std::string& text = "") { statusBox_ = text; }
    void setLinkActionsUsable(bool usable) { linkActionsUsable_ = usable; }
    void setStatusInFront(bool inFront) { statusInFront_ = inFront; }

    const std::string& statusBox() const { return statusBox_; }
    bool linkActionsUsable() const { return linkActionsUsable_; }
    bool statusInFront() const { return statusInFront_; }
    const std::optional<ParameterSet>& shownParameters() const { return shown_; }
    int parametersShownCount() const { return shownCount_; }
    int operationsBegun() const { return begun_; }
    int operationsEnded() const { return ended_; }
    bool operationRunning() const { return begun_ > ended_; }
    int linkEstablishedCount() const { return established_; }
    int reconnectOffers() const { return reconnectOffers_; }
    int offlineCount() const { return offline_; }
    const std::vector<Message>& messages() const { return messages_; }
    const std::vector<Message>& confirmations() const { return confirmations_; }
    const std::vector<FileSelectRequest>& fileRequests() const { return fileRequests_; }
    const std::vector<bool>& busyChanges() const { return busy_; }
    const std::vector<std::string>& explanations() const { return explanations_; }

    void showStatus(const std::string& text) override { statusBox_ += text; }
    void showLinkError(const std::string& message) override;
    // Kept apart from the status box, so that a test of a report sees the report alone.
    void explainFailure(const std::string& line) override { explanations_.push_back(line); }
    void bringStatusToFront() override { statusInFront_ = true; }
    void beginOperation() override { ++begun_; }
    void endOperation() override { ++ended_; }
    void linkEstablished() override;
    void offerReconnect() override { ++reconnectOffers_; }
    void showOffline() override { ++offline_; }
    void showParameters(const ParameterSet& set) override;
    void readShownParameters(ParameterSet& set) override;
    void message(const std::string& title, const std::string& text) override {
        messages_.push_back({title, text});
    }
    bool confirm(const std::string& title, const std::string& question) override;
    int selectFile(const FileSelectRequest& request, std::string& path) override;
    void showBusy(bool busy) override { busy_.push_back(busy); }

  private:
    enum class Kind { Confirm, File };
    struct Answer {
        Kind kind;
        int value;
        std::string path;
    };
    Answer take(Kind kind, int defaultValue);

    std::string statusBox_;
    bool linkActionsUsable_ = false;
    bool statusInFront_ = false;
    std::optional<ParameterSet> shown_;
    std::optional<ParameterSet> edited_;
    int shownCount_ = 0;
    int begun_ = 0;
    int ended_ = 0;
    int established_ = 0;
    int reconnectOffers_ = 0;
    int offline_ = 0;
    std::vector<Message> messages_;
    std::vector<Message> confirmations_;
    std::vector<FileSelectRequest> fileRequests_;
    std::vector<bool> busy_;
    std::vector<std::string> explanations_;
    std::deque<Answer> script_;
};

}  // namespace qv::test
