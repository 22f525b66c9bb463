#include "platform/qt/io/QtEventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <climits>
#include <cmath>

namespace qv {

namespace {

// A timer resolves milliseconds: an armed wake-up up to this much later than asked for still
// serves a wait.
constexpr qint64 kWakeSlackNs = 1'000'000;

}  // namespace

QtEventLoop::QtEventLoop() : wake_(std::make_unique<QTimer>()) {
    elapsed_.start();
    wake_->setSingleShot(true);
    // A precise timer keeps callers' deadlines from slipping by the coarse timer's 5 %.
    wake_->setTimerType(Qt::PreciseTimer);
}

QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::processSystemEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventLoop::waitForEvents(double seconds) {
    // The negated test also sends NaN down the non-blocking path.
    if (!(seconds > 0.0)) {
        processSystemEvents();
        return;
    }
    const double ms = std::ceil(seconds * 1000.0);
    const qint64 now = elapsed_.nsecsElapsed();
    const double dueNs = static_cast<double>(now) + seconds * 1e9;
    // The timer's own event is what ends the wait when nothing else happens. One that fires
    // earlier than asked ends this wait early, which a caller waiting towards a deadline
    // takes as a pass with nothing new; one that fires later must be armed anew.
    if (!wake_->isActive() || static_cast<double>(wakeAtNs_) > dueNs + kWakeSlackNs) {
        const int armedMs = ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
        wake_->start(armedMs);
        wakeAtNs_ = now + static_cast<qint64>(armedMs) * 1'000'000;
    }
    // processEvents rather than a nested QEventLoop::exec: exec returns at once for good once
    // QCoreApplication::exit has been called, which would turn every later wait into a spin.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

int QtEventLoop::runUserInterface() {
    if (quitPending_) {
        quitPending_ = false;
        return quitCode_;
    }
    QEventLoop loop;
    QEventLoop* outer = running_;
    running_ = &loop;
    const int code = loop.exec();
    running_ = outer;
    return code;
}

void QtEventLoop::quitUserInterface(int code) {
    if (running_ != nullptr) {
        running_->exit(code);
        return;
    }
    // Asked before the loop runs (a close choice during start-up): the next run ends at once.
    quitPending_ = true;
    quitCode_ = code;
}

double QtEventLoop::timer() {
    return static_cast<double>(elapsed_.nsecsElapsed()) / 1e9;
}

}  // namespace qv
