#include "platform/qt/view/QtTrafficWindow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QColor>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <deque>

#include "platform/qt/view/FocusRing.h"

namespace qv {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Light red behind the rows of an exchange that ended without an answer.
const QColor kFailedBackground(0xFF, 0xDD, 0xDD);

}  // namespace

// The rows as Qt's table reads them; a deque, so dropping the oldest costs nothing.
class TrafficTableModel : public QAbstractTableModel {
  public:
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 4;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        const TrafficRow& row = rows_[static_cast<std::size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return qs(field(row, index.column()));
            case Qt::ToolTipRole:
                return index.column() == 0 ? qs(row.absoluteTime) : QVariant();
            case Qt::BackgroundRole:
                return row.failed ? QBrush(kFailedBackground) : QVariant();
            case Qt::TextAlignmentRole:
                return index.column() == 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                           : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
            default:
                return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= 4) {
            return {};
        }
        return headers_[section];
    }

    void setHeaders(const TrafficViewTexts& t) {
        headers_[0] = qs(t.timeColumn);
        headers_[1] = qs(t.directionColumn);
        headers_[2] = qs(t.bytesColumn);
        headers_[3] = qs(t.meaningColumn);
        emit headerDataChanged(Qt::Horizontal, 0, 3);
    }

    // The rows change at once; the table hears of it in one go with refresh(), so that a
    // busy link does not make the table lay itself out for every frame.
    void append(const std::vector<TrafficRow>& rows) {
        rows_.insert(rows_.end(), rows.begin(), rows.end());
    }

    void markFailed(int first, int count) {
        const int last = std::min(first + count, static_cast<int>(rows_.size())) - 1;
        for (int i = std::max(first, 0); i <= last; ++i) {
            rows_[static_cast<std::size_t>(i)].failed = true;
        }
    }

    void removeFirst(int count) {
        count = std::min(count, static_cast<int>(rows_.size()));
        if (count > 0) {
            rows_.erase(rows_.begin(), rows_.begin() + count);
        }
    }

    void clear() { rows_.clear(); }

    void refresh() {
        beginResetModel();
        endResetModel();
    }

  private:
    static const std::string& field(const TrafficRow& row, int column) {
        switch (column) {
            case 0:
                return row.time;
            case 1:
                return row.direction;
            case 2:
                return row.bytes;
            default:
                return row.meaning;
        }
    }

    std::deque<TrafficRow> rows_;
    QString headers_[4];
};

QtTrafficWindow::QtTrafficWindow() : model_(std::make_unique<TrafficTableModel>()) {
    // At most ten times a second: enough to watch, little for the exchange to carry.
    refresh_.setSingleShot(true);
    refresh_.setInterval(100);
    QObject::connect(&refresh_, &QTimer::timeout, [this] { refreshNow(); });
}

QtTrafficWindow::~QtTrafficWindow() {
    // The table reads the model: the window goes first.
    delete window_.data();
}

void QtTrafficWindow::makeWindow() {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("TrafficWindow"));
    window->resize(geometry_.width, geometry_.height);
    window->setMinimumSize(480, 240);
    if (placed_) {
        window->setGeometry(geometry_.left, geometry_.top, geometry_.width, geometry_.height);
    }

    table_ = new QTableView(window);
    table_->setModel(model_.get());
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setColumnWidth(0, 110);
    table_->setColumnWidth(1, 90);
    table_->setColumnWidth(2, 300);

    pause_ = new QPushButton(window);
    pause_->setCheckable(true);
    clear_ = new QPushButton(window);
    copy_ = new QPushButton(window);
    save_ = new QPushButton(window);
    for (QPushButton* b : {pause_, clear_, copy_, save_}) {
        b->setAutoDefault(false);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pause_);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    buttons->addWidget(copy_);
    buttons->addWidget(save_);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);

    QObject::connect(pause_, &QPushButton::toggled, window, [this](bool paused) {
        if (events_ != nullptr) {
            events_->pauseToggled(paused);
        }
    });
    QObject::connect(clear_, &QPushButton::clicked, window, [this] {
        if (events_ != nullptr) {
            events_->clearRequested();
        }
    });
    QObject::connect(copy_, &QPushButton::clicked, window, [this] { copySelection(); });
    QObject::connect(save_, &QPushButton::clicked, window, [this] {
        if (events_ != nullptr) {
            events_->saveRequested();
        }
    });
    auto* copyKey = new QShortcut(QKeySequence::Copy, table_);
    copyKey->setContext(Qt::WidgetShortcut);
    QObject::connect(copyKey, &QShortcut::activated, window, [this] { copySelection(); });
    new FocusRing(window);
    window_ = window;
    applyTexts();
}

void QtTrafficWindow::open() {
    if (!window_) {
        makeWindow();
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    model_->refresh();
    table_->scrollToBottom();
}

bool QtTrafficWindow::isOpen() const {
    return window_ && window_->isVisible();
}

void QtTrafficWindow::setTexts(const TrafficViewTexts& texts, bool paused) {
    texts_ = texts;
    paused_ = paused;
    model_->setHeaders(texts);
    if (window_) {
        applyTexts();
    }
}

void QtTrafficWindow::applyTexts() {
    window_->setWindowTitle(qs(texts_.title));
    {
        const QSignalBlocker block(pause_);
        pause_->setChecked(paused_);
    }
    pause_->setText(qs(paused_ ? texts_.resume : texts_.pause));
    clear_->setText(qs(texts_.clear));
    copy_->setText(qs(texts_.copy));
    save_->setText(qs(texts_.save));
    // Screen readers and outside tests find each part by what it says.
    window_->setAccessibleName(qs(texts_.title));
    table_->setAccessibleName(qs(texts_.title));
    for (QPushButton* b : {pause_, clear_, copy_, save_}) {
        b->setAccessibleName(b->text());
    }
}

void QtTrafficWindow::appendRows(const std::vector<TrafficRow>& rows) {
    model_->append(rows);
    scheduleRefresh();
}

void QtTrafficWindow::markFailed(int firstRow, int count) {
    model_->markFailed(firstRow, count);
    scheduleRefresh();
}

void QtTrafficWindow::removeFirstRows(int count) {
    model_->removeFirst(count);
    scheduleRefresh();
}

void QtTrafficWindow::clearRows() {
    model_->clear();
    scheduleRefresh();
}

void QtTrafficWindow::scheduleRefresh() {
    if (!refresh_.isActive()) {
        refresh_.start();
    }
}

void QtTrafficWindow::refreshNow() {
    refresh_.stop();
    if (!window_) {
        return;
    }
    // Follow the newest row unless the operator scrolled up to read.
    QScrollBar* bar = table_->verticalScrollBar();
    const bool follow = bar->value() == bar->maximum();
    model_->refresh();
    if (follow) {
        table_->scrollToBottom();
    }
}

int QtTrafficWindow::rowCount() const {
    return model_->rowCount();
}

WindowGeometry QtTrafficWindow::geometry() const {
    if (!window_) {
        return geometry_;
    }
    const QRect r = window_->geometry();
    return WindowGeometry{r.left(), r.top(), r.width(), r.height()};
}

void QtTrafficWindow::setGeometry(const WindowGeometry& g) {
    if (g.width <= 0 || g.height <= 0) {
        return;
    }
    geometry_ = g;
    placed_ = true;
    if (window_) {
        window_->setGeometry(g.left, g.top, g.width, g.height);
    }
}

void QtTrafficWindow::copyToClipboard(const std::string& text) {
    QApplication::clipboard()->setText(qs(text));
}

void QtTrafficWindow::copySelection() {
    if (events_ == nullptr || table_ == nullptr) {
        return;
    }
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    events_->copyRequested(rows);
}

}  // namespace qv
