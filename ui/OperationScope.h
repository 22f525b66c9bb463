#pragma once

#include "core/Context.h"

namespace qv {

// Marks the span of an operation that talks to the sensor. The buttons that start one are dimmed
// meanwhile; this also keeps a click that reaches a callback anyway (a queued key press) from
// starting a second operation inside the first.
class OperationScope {
  public:
    explicit OperationScope(Context& ctx) : ctx_(ctx), outer_(ctx.app.operationRunning) {
        ctx_.app.operationRunning = true;
    }
    ~OperationScope() { ctx_.app.operationRunning = outer_; }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

  private:
    Context& ctx_;
    bool outer_;
};

}  // namespace qv
