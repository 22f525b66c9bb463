/*
 * Implements the operator for the window. Status text goes to the connection page's status box,
 * and link errors also dim the link-dependent buttons and bring that page forward. Questions, file
 * choices and the busy cursor go to the pop-up service. Every method reaches the window through
 * the pointer that attach sets, which the PanelContext constructor calls, so no method may run
 * before that context exists.
 */
#include "ui/PanelOperator.h"

#include "ui/CompareTable.h"
#include "ui/ConnectionControls.h"
#include "ui/Controls.h"
#include "ui/MainPanel.h"
#include "ui/PanelMapping.h"

namespace qv {

PanelContext::PanelContext(const Platform& platform, PanelModel& model, Popups& popupService,
                           PanelOperator& reporter)
    : Context(platform, reporter), ui(model), popups(popupService) {
    reporter.attach(*this);
}

void PanelOperator::showStatus(const std::string& text) {
    appendToStatusBox(*ctx_, text);
}

void PanelOperator::showLinkError(const std::string& message) {
    appendToStatusBox(*ctx_, message);
    // The two line breaks separate this error from the next entry, the same spacing explainFailure
    // uses.
    appendToStatusBox(*ctx_, "\n\n");
    dimLinkDependentButtons(*ctx_);
    showConnectionPage(*ctx_);
}

void PanelOperator::explainFailure(const std::string& line) {
    appendToStatusBox(*ctx_, line + "\n\n");
}

void PanelOperator::bringStatusToFront() {
    showConnectionPage(*ctx_);
}

void PanelOperator::beginOperation() {
    SetButtonsDimmed(*ctx_, 1);
}

void PanelOperator::endOperation() {
    SetButtonsDimmed(*ctx_, 0);
}

void PanelOperator::linkEstablished() {
    undimLinkDependentButtons(*ctx_);
}

void PanelOperator::offerReconnect() {
    setDimmed(*ctx_, CONNP_BUTTON_TRY_TO_CONNECT, false);
    setDimmed(*ctx_, CONNP_BUTTON_DISCONNECT, false);
}

void PanelOperator::showOffline() {
    // Going offline forces the FILE target, so send and get work with a file; connect, send, get
    // and the baud-rate control are made usable for that.
    ctx_->memoryTarget = MemoryTarget::File;
    setValue(*ctx_, MAINP_BUTTON_FILE, 1);
    setValue(*ctx_, MAINP_BUTTON_RAM, 0);
    setValue(*ctx_, MAINP_BUTTON_EEPROM, 0);
    setDimmed(*ctx_, CONNP_BUTTON_TRY_TO_CONNECT, false);
    setDimmed(*ctx_, MAINP_BUTTON_SEND, false);
    setDimmed(*ctx_, MAINP_BUTTON_GET, false);
    setDimmed(*ctx_, CONNP_EDIT_BAUDRATE, false);
    ShowCompare(*ctx_);
}

void PanelOperator::showParameters(const ParameterSet& set) {
    // The page's record of what it was last given; showing it may change its control mode.
    ctx_->parameterSet = set;
    ShowParameterSet(*ctx_);
}

void PanelOperator::readShownParameters(ParameterSet& set) {
    set = ShownParameterSet(*ctx_);
}

void PanelOperator::message(const std::string& title, const std::string& text) {
    ctx_->popups.messagePopup(title, text);
}

bool PanelOperator::confirm(const std::string& title, const std::string& question) {
    // Only a pop-up result of 1 counts as yes; any other value counts as no.
    return ctx_->popups.confirmPopup(title, question) == 1;
}

int PanelOperator::selectFile(const FileSelectRequest& request, std::string& path) {
    return ctx_->popups.fileSelectPopup(request, path);
}

void PanelOperator::showBusy(bool busy) {
    ctx_->popups.setWaitCursor(busy);
}

}  // namespace qv
