#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/TrafficView.h"

class QPushButton;
class QTableView;

namespace qv {

class TrafficTableModel;

// The traffic window: a table of time, direction, bytes and meaning, with pause, clear, copy,
// save and close (also Esc). Non-modal and resizable; rows of failed exchanges stand out, and the
// clock's own reading shows on hovering a row's time. The rows are kept from the start; the window
// itself is made when it is first opened, so a run that never opens it makes no widget for it.
class QtTrafficWindow : public TrafficView {
  public:
    QtTrafficWindow();
    ~QtTrafficWindow() override;

    void setEvents(TrafficViewEvents* events) override { events_ = events; }
    void open() override;
    [[nodiscard]] bool isOpen() const override;
    void setTexts(const TrafficViewTexts& texts, bool paused) override;
    void appendRows(const std::vector<TrafficRow>& rows) override;
    void markFailed(int firstRow, int count) override;
    void removeFirstRows(int count) override;
    void clearRows() override;
    [[nodiscard]] int rowCount() const override;
    [[nodiscard]] WindowGeometry geometry() const override;
    void setGeometry(const WindowGeometry& geometry) override;
    void copyToClipboard(const std::string& text) override;

    // Makes the table show the rows now rather than at the next refresh (tests).
    void flush() { refreshNow(); }
    // The window once opened, else null.
    [[nodiscard]] QWidget* window() const { return window_; }
    [[nodiscard]] QTableView* table() const { return table_; }

  private:
    void makeWindow();
    void scheduleRefresh();
    // Tells the table what changed since the last time, and follows the newest row.
    void refreshNow();
    // Widens the Bytes column to the longest frame shown, up to a limit.
    void fitBytesColumn();
    void applyTexts();
    void copySelection();

    TrafficViewEvents* events_ = nullptr;
    QTimer refresh_;
    std::unique_ptr<TrafficTableModel> model_;
    QPointer<QWidget> window_;
    QTableView* table_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
    TrafficViewTexts texts_;
    bool paused_ = false;
    // Wide enough for the Time and Direction columns, a 32-byte frame whole and its meaning.
    WindowGeometry geometry_{0, 0, 1200, 420};
    bool placed_ = false;
};

}  // namespace qv
