/*
 * Keeps what the operator would show as plain values and answers its questions from a queued
 * script, so tests can read back what was reported.
 */
#include "support/RecordingOperator.h"

#include <gtest/gtest.h>

namespace qv::test {

void RecordingOperator::showLinkError(const std::string& message) {
    statusBox_ += message;
    statusBox_ += "\n\n";
    linkActionsUsable_ = false;
    statusInFront_ = true;
}

void RecordingOperator::linkEstablished() {
    ++established_;
    linkActionsUsable_ = true;
}

void RecordingOperator::showParameters(const ParameterSet& set) {
    shown_ = set;
    // A new display discards earlier edits, so readShownParameters leaves the set unchanged until
    // edits are given again.
    edited_.reset();
    ++shownCount_;
}

void RecordingOperator::readShownParameters(ParameterSet& set) {
    if (edited_) {
        set = *edited_;
    }
}

// The front answer is consumed even when it is of the wrong kind, so one mismatch fails the test
// and the default is used; an empty script also yields the default.
RecordingOperator::Answer RecordingOperator::take(Kind kind, int defaultValue) {
    if (script_.empty()) {
        return {kind, defaultValue, {}};
    }
    Answer answer = script_.front();
    script_.pop_front();
    if (answer.kind != kind) {
        ADD_FAILURE() << "RecordingOperator: the next scripted answer is for another question";
        return {kind, defaultValue, {}};
    }
    return answer;
}

bool RecordingOperator::confirm(const std::string& title, const std::string& question) {
    confirmations_.push_back({title, question});
    return take(Kind::Confirm, 1).value == 1;
}

int RecordingOperator::selectFile(const FileSelectRequest& request, std::string& path) {
    fileRequests_.push_back(request);
    const Answer answer = take(Kind::File, FILE_SELECT_CANCELLED);
    // Only a positive answer sets path; otherwise the caller's path stays untouched.
    if (answer.value > 0) {
        path = answer.path;
    }
    return answer.value;
}

}  // namespace qv::test
