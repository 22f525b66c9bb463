#pragma once

#include <string>
#include <vector>

#include "platform/WindowPlacement.h"

namespace qv {

// One line of the traffic window, ready to show.
struct TrafficRow {
    std::string time;          // seconds since the first entry
    std::string absoluteTime;  // the clock's own reading, shown on hover
    std::string direction;
    std::string bytes;
    std::string meaning;
    bool failed = false;  // belongs to an exchange that ended without an answer
};

// The window's texts in the current language.
struct TrafficViewTexts {
    std::string title;
    std::string timeColumn;
    std::string directionColumn;
    std::string bytesColumn;
    std::string meaningColumn;
    std::string pause;
    std::string resume;
    std::string clear;
    std::string copy;
    std::string save;
    std::string close;
};

// The smallest the window becomes: its table and buttons still show.
inline constexpr WindowSize kTrafficWindowMinimumSize{480, 240};

// What the operator does in the traffic window.
class TrafficViewEvents {
  public:
    virtual ~TrafficViewEvents() = default;
    virtual void pauseToggled(bool paused) = 0;
    virtual void clearRequested() = 0;
    // The rows selected, in the order shown.
    virtual void copyRequested(const std::vector<int>& rows) = 0;
    virtual void saveRequested() = 0;
};

// A non-modal window with a table of the traffic. Rows are only ever appended at the end,
// marked, or dropped from the front.
class TrafficView {
  public:
    virtual ~TrafficView() = default;
    virtual void setEvents(TrafficViewEvents* events) = 0;
    // Shows the window, or brings it to the front.
    virtual void open() = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    virtual void setTexts(const TrafficViewTexts& texts, bool paused) = 0;
    virtual void appendRows(const std::vector<TrafficRow>& rows) = 0;
    virtual void markFailed(int firstRow, int count) = 0;
    virtual void removeFirstRows(int count) = 0;
    virtual void clearRows() = 0;
    [[nodiscard]] virtual int rowCount() const = 0;
    [[nodiscard]] virtual WindowGeometry geometry() const = 0;
    virtual void setGeometry(const WindowGeometry& geometry) = 0;
    virtual void copyToClipboard(const std::string& text) = 0;
};

}  // namespace qv
