#pragma once

#include "core/Operator.h"

namespace qv {

struct PanelContext;

// The window as the operator: reports go to the status box of the connection page, the link's
// states dim and undim the buttons, questions are the modal pop-ups. Attached to its context
// when that is made.
class PanelOperator : public Operator {
  public:
    void attach(PanelContext& ctx) { ctx_ = &ctx; }

    void showStatus(const std::string& text) override;
    void showLinkError(const std::string& message) override;
    void explainFailure(const std::string& line) override;
    void bringStatusToFront() override;
    void beginOperation() override;
    void endOperation() override;
    void linkEstablished() override;
    void offerReconnect() override;
    void showOffline() override;
    void showParameters(const ParameterSet& set) override;
    void readShownParameters(ParameterSet& set) override;
    void message(const std::string& title, const std::string& text) override;
    bool confirm(const std::string& title, const std::string& question) override;
    int selectFile(const FileSelectRequest& request, std::string& path) override;
    void showBusy(bool busy) override;

  private:
    PanelContext* ctx_ = nullptr;
};

}  // namespace qv
