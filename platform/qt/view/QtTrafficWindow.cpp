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
#include <QStyle>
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

// Light red behind the rows of an exchange that ended without an answer; dark red under a dark
// palette, whose light text stays readable on it.
const QColor kFailedBackground(0xFF, 0xDD, 0xDD);
const QColor kFailedBackgroundDark(0x6E, 0x1A, 0x1A);

bool darkPalette() {
    const QPalette palette = QApplication::palette();
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

// The Bytes column grows to show frames of up to this many bytes whole (a header, the
// firmware's name, the parameters); a longer one shows whole in its tooltip.
constexpr std::size_t kBytesShownInFull = 32;
// The Bytes column never narrows the Meaning column below this many characters, nor itself
// below this width.
constexpr int kMeaningCharactersKept = 36;
constexpr int kBytesColumnSmallest = 300;
// A frame's bytes per line in its tooltip.
constexpr std::size_t kBytesPerTooltipLine = 16;

// "55 02 ...", at most kBytesPerTooltipLine bytes a line.
QString wrappedBytes(const std::string& bytes) {
    QString text;
    std::size_t count = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find(' ', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        if (count > 0) {
            text += count % kBytesPerTooltipLine == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
        }
        text += QString::fromStdString(bytes.substr(start, end - start));
        ++count;
        start = end + 1;
    }
    return text;
}

}  // namespace

// The rows as Qt's table reads them; a deque, so dropping the oldest costs nothing.
class TrafficTableModel : public QAbstractTableModel {
  public:
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 4;
    }

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        const TrafficRow& row = rows_[static_cast<std::size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return qs(field(row, index.column()));
            case Qt::ToolTipRole:
                if (index.column() == 0) {
                    return qs(row.absoluteTime);
                }
                // The whole frame, also where the column cuts it short.
                if (index.column() == 2 && !row.bytes.empty()) {
                    return wrappedBytes(row.bytes);
                }
                return {};
            case Qt::BackgroundRole:
                if (!row.failed) {
                    return {};
                }
                return QBrush(darkPalette() ? kFailedBackgroundDark : kFailedBackground);
            case Qt::TextAlignmentRole:
                return index.column() == 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                           : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
            default:
                return {};
        }
    }

    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override {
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
        for (const TrafficRow& row : rows) {
            widestBytes_ = std::max(widestBytes_, row.bytes.size());
        }
    }

    // The length of the longest bytes text appended so far, in characters.
    [[nodiscard]] std::size_t widestBytes() const { return widestBytes_; }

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
    std::size_t widestBytes_ = 0;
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
    window->setMinimumSize(kTrafficWindowMinimumSize.width, kTrafficWindowMinimumSize.height);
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
    table_->setColumnWidth(2, kBytesColumnSmallest);

    pause_ = new QPushButton(window);
    pause_->setCheckable(true);
    clear_ = new QPushButton(window);
    copy_ = new QPushButton(window);
    save_ = new QPushButton(window);
    close_ = new QPushButton(window);
    for (QPushButton* b : {pause_, clear_, copy_, save_, close_}) {
        b->setAutoDefault(false);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pause_);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    buttons->addWidget(copy_);
    buttons->addWidget(save_);
    buttons->addWidget(close_);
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
    QObject::connect(close_, &QPushButton::clicked, window, [window] { window->close(); });
    // A plain window has no Esc of its own, unlike a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, [window] { window->close(); });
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
    fitBytesColumn();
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
    close_->setText(qs(texts_.close));
    // Screen readers and outside tests find each part by what it says.
    window_->setAccessibleName(qs(texts_.title));
    table_->setAccessibleName(qs(texts_.title));
    for (QPushButton* b : {pause_, clear_, copy_, save_, close_}) {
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
    fitBytesColumn();
    if (follow) {
        table_->scrollToBottom();
    }
}

void QtTrafficWindow::fitBytesColumn() {
    // Hex digits and blanks in a fixed font: every character is as wide as a digit. The column
    // only grows, so that a width the operator chose stays while the frames fit into it.
    const std::size_t shown = std::min(model_->widestBytes(), kBytesShownInFull * 3 - 1);
    const int margin =
        table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1;
    const int wanted = table_->fontMetrics().horizontalAdvance(
                           QString(static_cast<qsizetype>(shown), QLatin1Char('0'))) +
                       2 * margin + 1;
    // The Meaning column, where a failure shows, keeps room for a line of its own; a frame
    // longer than the rest shows whole in its tooltip.
    const int meaningRoom =
        table_->fontMetrics().horizontalAdvance(QString(kMeaningCharactersKept, QLatin1Char('0')));
    const int room =
        table_->viewport()->width() - table_->columnWidth(0) - table_->columnWidth(1) - meaningRoom;
    const int limit = std::max(room, kBytesColumnSmallest);
    const int width = std::min(wanted, limit);
    if (table_->columnWidth(2) < width) {
        table_->setColumnWidth(2, width);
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
