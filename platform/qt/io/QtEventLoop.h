#pragma once

#include <QElapsedTimer>
#include <memory>

#include "platform/EventLoop.h"

class QEventLoop;
class QTimer;

namespace qv {

// The event loop and seconds clock of the UI thread, on QCoreApplication. Needs a
// QCoreApplication (or QApplication) to exist for its whole life.
class QtEventLoop : public EventLoop, public Clock {
  public:
    QtEventLoop();
    ~QtEventLoop() override;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    void processSystemEvents() override;
    void waitForEvents(double seconds) override;
    // Runs its own QEventLoop rather than QCoreApplication::exec, so that only
    // quitUserInterface ends it (closing the last window does not).
    int runUserInterface() override;
    void quitUserInterface(int code) override;

    double timer() override;

  private:
    QElapsedTimer elapsed_;
    // Ends a wait when nothing else does. One timer serves every wait: a caller that waits in
    // passes towards one deadline arms it once, not once per pass.
    std::unique_ptr<QTimer> wake_;
    // When wake_ fires, on elapsed_'s clock in ns.
    qint64 wakeAtNs_ = 0;
    QEventLoop* running_ = nullptr;
    bool quitPending_ = false;
    int quitCode_ = 0;
};

}  // namespace qv
