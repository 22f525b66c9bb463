#pragma once

#include <string>

#include "core/State.h"
#include "platform/Popups.h"

namespace qv {

// Everything the system tells the operator, and every question it asks, goes through here. The
// subsystems below the user interface never address a control: the panel implements this on its
// status box, buttons, pages and pop-ups; quorvane-cli as its transcript with answers given in
// advance. Texts arrive in the current language, ready to show.
class Operator {
  public:
    virtual ~Operator() = default;

    // The status box: `text` is appended as it is, with no line break of its own; nothing ever
    // replaces what is there.
    virtual void showStatus(const std::string& text) = 0;

    // The link-error report (LinkOk has just been cleared): the message and an empty line, the
    // actions that need a working link made unusable and the status brought to the front,
    // whatever the operator was looking at.
    virtual void showLinkError(const std::string& message) = 0;
    // After a report of a failure of the link or the exchange: one line with what was tried, why
    // it failed and what to do next. The window shows it in the status box below the report.
    virtual void explainFailure(const std::string& line) = 0;

    // Brings the status to the front before a report that must not go unseen.
    virtual void bringStatusToFront() = 0;

    // The bracket of an operation that waits for the sensor: the actions that would start a
    // second one are made unusable, and with `endOperation` usable again. `beginOperation` also
    // makes the baud-rate change and the hardware-info file unusable; `endOperation` leaves them
    // as they are (only a handshake makes them usable).
    virtual void beginOperation() = 0;
    virtual void endOperation() = 0;

    // The handshake passed and the parameters were read: the actions that need a working link
    // become usable.
    virtual void linkEstablished() = 0;
    // The handshake passed but the parameter read did not: connecting again and going offline
    // stay open to the operator.
    virtual void offerReconnect() = 0;
    // The link is closed: FILE becomes the memory target; connecting, sending, getting and the
    // baud-rate choice stay usable.
    virtual void showOffline() = 0;

    // A parameter set that came from the sensor or a file is shown. A display that cannot hold
    // every control mode shows the nearest it has, and keeps that as what it was given.
    virtual void showParameters(const ParameterSet& set) = 0;
    // "What the operator sees wins": a display that holds parameters the operator may have
    // changed puts them into `set`; one that only shows leaves it as it is.
    virtual void readShownParameters(ParameterSet& set) = 0;

    // A message with one button.
    virtual void message(const std::string& title, const std::string& text) = 0;
    // A Yes/No question: true for Yes.
    virtual bool confirm(const std::string& title, const std::string& question) = 0;
    // The file dialog, with the results of Popups::fileSelectPopup.
    virtual int selectFile(const FileSelectRequest& request, std::string& path) = 0;
    // A wait that blocks the operator's input (a TCP connect) is shown as busy.
    virtual void showBusy(bool busy) = 0;
};

// An operator who is not there: every report is dropped, every question declined, the file
// dialog cancelled. A front end without a display
// builds on it and overrides what it keeps.
class AbsentOperator : public Operator {
  public:
    void showStatus(const std::string&) override {}
    void showLinkError(const std::string&) override {}
    void explainFailure(const std::string&) override {}
    void bringStatusToFront() override {}
    void beginOperation() override {}
    void endOperation() override {}
    void linkEstablished() override {}
    void offerReconnect() override {}
    void showOffline() override {}
    void showParameters(const ParameterSet&) override {}
    void readShownParameters(ParameterSet&) override {}
    void message(const std::string&, const std::string&) override {}
    bool confirm(const std::string&, const std::string&) override { return false; }
    int selectFile(const FileSelectRequest&, std::string&) override {
        return FILE_SELECT_CANCELLED;
    }
    void showBusy(bool) override {}
};

}  // namespace qv
