#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTableWidget>

#include "platform/qt/view/ViewParts.h"

namespace qv {

namespace {

// Light enough for black text, dark enough to tell from white on a grey-scale screen too; the
// program adds a sign of its own to a marked cell. Under a dark palette a dark amber carries the
// palette's light text.
const QColor kMarkedBackground(0xFF, 0xD2, 0x7A);
const QColor kMarkedBackgroundDark(0x6B, 0x4A, 0x00);

// Enter or Return on a cell takes it; Tab leaves the table instead of walking its cells.
class CellTable : public QTableWidget {
  public:
    CellTable(ViewInput& view, int panel, int control, QWidget* parent)
        : QTableWidget(parent), view_(view), panel_(panel), control_(control) {}

  protected:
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

}  // namespace

void createTable(const ControlSite& site, const ControlState& c, ControlWidgets& cw) {
    ViewInput& view = site.view;
    const int panel = site.panel;
    const int control = site.control;
    auto* t = new CellTable(view, panel, control, site.host);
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
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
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
        QTableWidgetItem* header = t->horizontalHeaderItem(column);
        if (header == nullptr) {
            header = new QTableWidgetItem;
            t->setHorizontalHeaderItem(column, header);
        }
        // Two lines always, so that the rows do not move when a column is first read.
        header->setText(qs(label) + QStringLiteral("\n") + qs(note));
        header->setData(Qt::AccessibleTextRole, qs(label));
        header->setToolTip(note.empty() ? qs(label) : qs(label + " " + note));
    }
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
