// The traffic window's table on the offscreen platform: columns, rows, failed rows, the time's
// tooltip, dropping old rows, the buttons and what they tell, and accessible names.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <string>
#include <vector>

#include "platform/qt/view/QtTrafficWindow.h"

namespace qv {
namespace {

// Records what the window tells its events object: each Pause toggle in order, how many times
// Clear and Save were asked for, and the row indexes of the last Copy. The tests compare these
// against the clicks they make.
struct Heard : TrafficViewEvents {
    void pauseToggled(bool p) override { paused.push_back(p); }
    void clearRequested() override { ++clears; }
    void copyRequested(const std::vector<int>& r) override { copied = r; }
    void saveRequested() override { ++saves; }
    std::vector<bool> paused;
    int clears = 0;
    std::vector<int> copied;
    int saves = 0;
};

// The texts are listed in the order the TrafficViewTexts aggregate takes them. button() looks
// buttons up by these same strings, so a text changed here also changes what the lookups must
// search for.
TrafficViewTexts englishTexts() {
    return {"Traffic", "Time (s)", "Direction", "Bytes", "Meaning", "Pause",
            "Resume",  "Clear",    "Copy",      "Save…", "Close"};
}

// Every row made here gets the tooltip text "at <time> s, sensor:5000" and false as its last
// field. The time column's tooltip check expects exactly this text.
TrafficRow row(const char* time, const char* direction, const char* bytes, const char* meaning) {
    return TrafficRow{
        time, std::string("at ") + time + " s, sensor:5000", direction, bytes, meaning, false};
}

// Searches all descendant push buttons and returns the first whose text matches exactly, or
// nullptr when none does. After setTexts, a button is found only under its new text.
QPushButton* button(QWidget* window, const char* text) {
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (b->text() == QString::fromUtf8(text)) {
            return b;
        }
    }
    return nullptr;
}

// Reads one cell in the given role as a string. The default role is the text the cell shows.
QString cell(QAbstractItemModel* m, int r, int c, int role = Qt::DisplayRole) {
    return m->data(m->index(r, c), role).toString();
}

TEST(TrafficWindowTest, ShowsRowsMarksFailuresAndTellsWhatTheOperatorDoes) {
    QtTrafficWindow window;
    Heard heard;
    window.setEvents(&heard);
    window.setTexts(englishTexts(), false);
    // Rows kept before the window is first opened show when it opens.
    window.appendRows({row("0.000000", "TX", "55 02 00 00 00 00 AA B9", "ReadRam parameter=0")});
    // No widget exists before the first open(), yet the appended row is kept and shows once the
    // window opens.
    EXPECT_EQ(window.window(), nullptr);
    window.open();
    ASSERT_NE(window.window(), nullptr);
    window.appendRows({row("3.001000", "--", "", "ReadRam: time-out after 3001.0 ms")});
    window.markFailed(0, 2);
    // flush() brings the appended rows and the failure mark into the table's model. Every check on
    // the model below comes after it.
    window.flush();

    // The model is taken once and still holds the rows after removeFirstRows and the second flush.
    QAbstractItemModel* m = window.table()->model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), "Meaning");
    EXPECT_EQ(cell(m, 0, 2), "55 02 00 00 00 00 AA B9");
    EXPECT_EQ(cell(m, 1, 3), "ReadRam: time-out after 3001.0 ms");
    EXPECT_EQ(cell(m, 0, 0, Qt::ToolTipRole), "at 0.000000 s, sensor:5000");
    // A default QBrush means no background was set, so any other brush shows that this cell is
    // marked.
    EXPECT_TRUE(m->data(m->index(1, 1), Qt::BackgroundRole).value<QBrush>() != QBrush());
    EXPECT_EQ(window.window()->windowTitle(), "Traffic");
    EXPECT_EQ(window.table()->accessibleName(), "Traffic");

    // Removing the first row shifts the rest up, so the time-out row becomes row 0.
    window.removeFirstRows(1);
    window.flush();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(cell(m, 0, 0), "3.001000");

    QPushButton* pause = button(window.window(), "Pause");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->accessibleName(), "Pause");
    QTest::mouseClick(pause, Qt::LeftButton);
    // The first click on Pause reports true. The vector records the order of the reports, so a
    // second click would append its own value.
    EXPECT_EQ(heard.paused, std::vector<bool>{true});
    QTest::mouseClick(button(window.window(), "Clear"), Qt::LeftButton);
    EXPECT_EQ(heard.clears, 1);
    window.table()->selectRow(0);
    QTest::mouseClick(button(window.window(), "Copy"), Qt::LeftButton);
    // Copy reports the indexes of the selected rows, here only row 0.
    EXPECT_EQ(heard.copied, std::vector<int>{0});
    QTest::mouseClick(button(window.window(), "Save…"), Qt::LeftButton);
    EXPECT_EQ(heard.saves, 1);

    // copyToClipboard writes the system clipboard directly; it does not go through the events
    // object.
    window.copyToClipboard("line\n");
    EXPECT_EQ(QApplication::clipboard()->text(), "line\n");
}

TEST(TrafficWindowTest, TextsSwitchWithTheLanguageAndThePlaceIsKept) {
    QtTrafficWindow window;
    // A geometry set before open() is the one the window opens with. Width and height are checked
    // after the texts change; left and top are not.
    window.setGeometry(WindowGeometry{30, 40, 700, 300});
    window.open();
    TrafficViewTexts german = {"Datenverkehr", "Zeit (s)",   "Richtung",   "Bytes",
                               "Bedeutung",    "Anhalten",   "Fortsetzen", "Leeren",
                               "Kopieren",     "Speichern…", "Schließen"};
    window.setTexts(german, true);
    EXPECT_EQ(window.window()->windowTitle(), "Datenverkehr");
    // After setTexts with true, a button carries the Resume text rather than the Pause one.
    EXPECT_NE(button(window.window(), "Fortsetzen"), nullptr);
    EXPECT_NE(button(window.window(), "Speichern…"), nullptr);
    EXPECT_NE(button(window.window(), "Schließen"), nullptr);
    EXPECT_EQ(window.table()->model()->headerData(1, Qt::Horizontal).toString(), "Richtung");
    EXPECT_EQ(window.geometry().width, 700);
    EXPECT_EQ(window.geometry().height, 300);
}

// Esc and the Close button close the window, as a dialog would; the rows stay for the next time.
TEST(TrafficWindowTest, EscAndCloseCloseTheWindow) {
    QtTrafficWindow window;
    window.setTexts(englishTexts(), false);
    window.appendRows({row("0.000000", "TX", "55 02 00 00 00 00 AA B9", "ReadRam")});
    const struct {
        const char* name;
        // Each case's lambda captures nothing, so it converts to this plain function pointer.
        void (*close)(QWidget*);
    } cases[] = {
        {"Esc",
         [](QWidget* w) {
             // The key goes to the widget holding the focus when there is one, else to the window
             // itself.
             QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
         }},
        {"Close", [](QWidget* w) { button(w, "Close")->click(); }},
    };
    for (const auto& c : cases) {
        window.open();
        // The window must be active before a key sent to it can arrive. It is reopened for every
        // case, after the previous case closed it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.window())) << c.name;
        ASSERT_TRUE(window.isOpen()) << c.name;
        QPushButton* close = button(window.window(), "Close");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->accessibleName(), "Close");
        c.close(window.window());
        EXPECT_FALSE(window.isOpen()) << c.name;
        // The single row appended before the first open survives both ways of closing.
        EXPECT_EQ(window.rowCount(), 1) << c.name;
    }
}

// Long frames do not push the Meaning column, where a bad CRC shows, out of a narrow window; the
// whole frame is in the tooltip.
TEST(TrafficWindowTest, TheMeaningColumnKeepsRoomBesideLongFrames) {
    QtTrafficWindow window;
    window.setTexts(englishTexts(), false);
    // A window 800 wide, which is narrow beside a frame of 40 bytes.
    window.setGeometry(WindowGeometry{30, 40, 800, 300});
    window.open();
    const char* meaning = "data length=40 crc=bad";
    window.appendRows({row("0.200000", "RX",
                           "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "
                           "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F "
                           "20 21 22 23 24 25 26 27",
                           meaning)});
    window.flush();
    QTableView* table = window.table();
    // The viewport's width minus column 3's start position is how much of the Meaning column can
    // be seen without scrolling.
    const int meaningShown = table->viewport()->width() - table->columnViewportPosition(3);
    EXPECT_GE(meaningShown, table->fontMetrics().horizontalAdvance(meaning));
    // The bytes column is still given at least 300 pixels.
    EXPECT_GE(table->columnWidth(2), 300);
}

// The room a cell leaves for its text: the column less the style's margin on either side.
int textRoom(QTableView* table, int column) {
    // The margin on each side is the style's focus-frame margin plus one. For example, a metric of
    // 2 gives a margin of 3, and a 300-pixel column then leaves 294 for text.
    const int margin =
        table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    return table->columnWidth(column) - 2 * margin;
}

TEST(TrafficWindowTest, BytesColumnShowsWholeFramesAndTheTooltipAnyFrameWhole) {
    QtTrafficWindow window;
    window.setTexts(englishTexts(), false);
    window.open();
    const char* firmware = "51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30";
    const char* bytes32 =
        "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "
        "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F";
    const char* bytes40 =
        "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "
        "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F "
        "20 21 22 23 24 25 26 27";
    window.appendRows({row("0.004447", "RX", firmware, "data length=15 crc=ok"),
                       row("0.004453", "--", "", "ReadFirmwareId: answered after 4.6 ms")});
    window.flush();
    QTableView* table = window.table();
    const QFontMetrics metrics = table->fontMetrics();
    // A 15-byte frame fits whole in the column the first flush gave it.
    EXPECT_GE(textRoom(table, 2), metrics.horizontalAdvance(firmware));

    window.appendRows({row("0.100000", "RX", bytes32, "data length=32 crc=ok"),
                       row("0.200000", "RX", bytes40, "data length=40 crc=ok")});
    window.flush();
    // Up to 32 bytes show whole; the column stops growing there.
    EXPECT_GE(textRoom(table, 2), metrics.horizontalAdvance(bytes32));
    // After the 32- and 40-byte frames, the column fits the 32-byte text but not the 40-byte one:
    // its width is capped at 32 bytes.
    EXPECT_LT(textRoom(table, 2), metrics.horizontalAdvance(bytes40));

    QAbstractItemModel* m = table->model();
    struct Case {
        int row;
        const char* tooltip;
    };
    // The tooltip breaks the frame into lines of 16 bytes each. A 15-byte frame stays on one line,
    // and a row without bytes has an empty tooltip.
    const Case cases[] = {
        {0, "51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30"},
        {1, ""},
        {2,
         "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
         "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"},
        {3,
         "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
         "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\n"
         "20 21 22 23 24 25 26 27"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cell(m, c.row, 2, Qt::ToolTipRole), c.tooltip) << "row " << c.row;
    }
    // The operator's wider column stays.
    table->setColumnWidth(2, 900);
    window.appendRows({row("0.300000", "TX", "55 02 00 00 00 00 AA B9", "ReadRam")});
    window.flush();
    EXPECT_EQ(table->columnWidth(2), 900);
}

}  // namespace
}  // namespace qv
