#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "platform/qt/view/ViewParts.h"

namespace qv {

namespace {

// Light enough for black text, dark enough to tell from white on a grey-scale screen too; the
// program adds a sign of its own to a marked cell. Under a dark palette a dark amber carries the
// palette's light text.
const QColor kMarkedBackground(0xFF, 0xD2, 0x7A);
const QColor kMarkedBackgroundDark(0x6B, 0x4A, 0x00);

// Enter or Return on a cell takes it; Tab leaves the table instead of walking its cells. The
// columns share the width beside the row labels by their weights.
class CellTable : public QTableWidget {
  public:
    CellTable(ViewInput& view, int panel, int control, std::vector<int> weights, QWidget* parent)
        : QTableWidget(parent),
          view_(view),
          panel_(panel),
          control_(control),
          weights_(std::move(weights)) {}

  protected:
    void updateGeometries() override {
        QTableWidget::updateGeometries();
        const int total = std::accumulate(weights_.begin(), weights_.end(), 0);
        const int room = viewport()->width();
        int used = 0;
        int weightSoFar = 0;
        for (int column = 0; column < static_cast<int>(weights_.size()); ++column) {
            weightSoFar += weights_[static_cast<std::size_t>(column)];
            // Rounded at each edge, so that the last column ends where the table does.
            const int edge = total > 0 ? room * weightSoFar / total : 0;
            if (horizontalHeader()->sectionSize(column) != edge - used) {
                horizontalHeader()->resizeSection(column, edge - used);
            }
            used = edge;
        }
    }

    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentRow() >= 0 &&
            currentColumn() >= 0) {
            view_.commitCell(panel_, control_, currentRow(), currentColumn());
            return;
        }
        QTableWidget::keyPressEvent(e);
    }

  private:
    ViewInput& view_;
    int panel_;
    int control_;
    std::vector<int> weights_;
};

QTableWidgetItem* itemAt(QTableWidget* t, int row, int column) {
    QTableWidgetItem* item = t->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setTextAlignment(Qt::AlignCenter);
        t->setItem(row, column, item);
    }
    return item;
}

// The full texts of a column's header, which showTable sets and fitHeaders elides to the
// column's width.
constexpr int kHeaderLabelRole = Qt::UserRole;
constexpr int kHeaderNoteRole = Qt::UserRole + 1;

// Each column's header as its label over its note, a line too long for the column elided in the
// middle, so that a long file name keeps its start and its end and the column keeps its width.
void fitHeaders(QTableWidget* t) {
    QHeaderView* h = t->horizontalHeader();
    const QFontMetrics fm(h->font());
    const int margins = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 2;
    for (int column = 0; column < t->columnCount(); ++column) {
        QTableWidgetItem* header = t->horizontalHeaderItem(column);
        if (header == nullptr) {
            continue;
        }
        const int room = std::max(0, h->sectionSize(column) - margins);
        QStringList lines;
        for (int role : {kHeaderLabelRole, kHeaderNoteRole}) {
            lines << fm.elidedText(header->data(role).toString(), Qt::ElideMiddle, room);
        }
        // Two lines always, so that the rows do not move when a column is first read.
        const QString text = lines.join(QLatin1Char('\n'));
        if (header->text() != text) {
            header->setText(text);
        }
    }
}

}  // namespace

void createTable(const ControlSite& site, const ControlState& c, ControlWidgets& cw) {
    ViewInput& view = site.view;
    const int panel = site.panel;
    const int control = site.control;
    auto* t = new CellTable(view, panel, control, c.columnWeights, site.host);
    // One point smaller than the panel, so that a value with its marks fits a column.
    QFont font = t->font();
    font.setPointSizeF(font.pointSizeF() - 1);
    t->setFont(font);
    t->horizontalHeader()->setFont(font);
    t->verticalHeader()->setFont(font);
    t->setRowCount(static_cast<int>(c.rowLabels.size()));
    t->setColumnCount(static_cast<int>(c.columnLabels.size()));
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectItems);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setTabKeyNavigation(false);
    t->setWordWrap(false);
    t->setCornerButtonEnabled(false);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->horizontalHeader()->setMinimumSectionSize(1);
    t->horizontalHeader()->setSectionsClickable(true);
    t->horizontalHeader()->setHighlightSections(false);
    // The rows share the height below the headers, so that no empty strip is left under them.
    t->verticalHeader()->setMinimumSectionSize(t->fontMetrics().height() + 2);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->verticalHeader()->setHighlightSections(false);
    QObject::connect(t, &QTableWidget::cellDoubleClicked, site.context,
                     [&view, panel, control](int row, int column) {
                         view.commitCell(panel, control, row, column);
                     });
    QObject::connect(
        t->horizontalHeader(), &QHeaderView::sectionDoubleClicked, site.context,
        [&view, panel, control](int column) { view.commitCell(panel, control, -1, column); });
    QObject::connect(t->horizontalHeader(), &QHeaderView::sectionResized, site.context,
                     [t](int, int, int) { fitHeaders(t); });
    QObject::connect(t, &QTableWidget::currentCellChanged, site.context,
                     [&view, panel, control](int row, int column, int, int) {
                         view.selectCell(panel, control, row, column);
                     });
    cw.table = t;
    cw.body = t;
}

void showTable(const ControlState& c, ControlWidgets& cw) {
    QTableWidget* t = cw.table;
    QSignalBlocker block(t);
    for (int column = 0; column < static_cast<int>(c.columnLabels.size()); ++column) {
        const std::string& label = c.columnLabels[static_cast<std::size_t>(column)];
        const std::string& note = c.columnNotes[static_cast<std::size_t>(column)];
        const std::string& tip = c.columnTooltips[static_cast<std::size_t>(column)];
        QTableWidgetItem* header = t->horizontalHeaderItem(column);
        if (header == nullptr) {
            header = new QTableWidgetItem;
            t->setHorizontalHeaderItem(column, header);
        }
        header->setData(kHeaderLabelRole, qs(label));
        header->setData(kHeaderNoteRole, qs(note));
        header->setData(Qt::AccessibleTextRole, qs(label));
        // The note may be elided; the tooltip tells it whole, and what the column adds.
        const std::string told = note.empty() ? label : label + " " + note;
        header->setToolTip(qs(tip.empty() ? told : told + "\n" + tip));
        header->setData(Qt::AccessibleDescriptionRole, qs(tip.empty() ? note : note + "\n" + tip));
    }
    fitHeaders(t);
    for (int row = 0; row < static_cast<int>(c.rowLabels.size()); ++row) {
        QTableWidgetItem* header = t->verticalHeaderItem(row);
        if (header == nullptr) {
            header = new QTableWidgetItem;
            t->setVerticalHeaderItem(row, header);
        }
        header->setText(qs(c.rowLabels[static_cast<std::size_t>(row)]));
        header->setData(Qt::AccessibleTextRole, header->text());
        const std::vector<TableCell>& cells = c.cells[static_cast<std::size_t>(row)];
        for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
            const TableCell& cell = cells[static_cast<std::size_t>(column)];
            QTableWidgetItem* item = itemAt(t, row, column);
            item->setText(qs(cell.text));
            item->setToolTip(qs(cell.tooltip));
            // A screen reader says where the value stands, then the value and its mark.
            item->setData(Qt::AccessibleTextRole,
                          header->text() + QStringLiteral(", ") +
                              qs(c.columnLabels[static_cast<std::size_t>(column)]) +
                              QStringLiteral(": ") + qs(cell.text));
            item->setData(Qt::AccessibleDescriptionRole, qs(cell.tooltip));
            if (cell.marked) {
                const bool dark = isDarkPalette(t->palette());
                item->setBackground(dark ? kMarkedBackgroundDark : kMarkedBackground);
                item->setForeground(dark ? t->palette().color(QPalette::Text) : QColor(Qt::black));
            } else {
                item->setData(Qt::BackgroundRole, QVariant());
                item->setData(Qt::ForegroundRole, QVariant());
            }
        }
    }
}

}  // namespace qv
