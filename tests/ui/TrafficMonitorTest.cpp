// The traffic window's logic on a fake window: rows as the operator reads them, failed
// exchanges marked, pause, clear, copy, save, the language and the place kept in the settings.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "UiFixture.h"
#include "link/OpenLink.h"
#include "parameters/Transfer.h"
#include "protocol/PcapngReader.h"
#include "protocol/Traffic.h"
#include "protocol/WireContract.h"
#include "support/TempDir.h"
#include "support/Unzipped.h"
#include "ui/ConnectionPage.h"
#include "ui/SettingsControls.h"
#include "ui/TrafficMonitor.h"

namespace qv::test {
namespace {

// Keeps what the monitor shows, as a window would.
class FakeTrafficView : public TrafficView {
  public:
    // The monitor hands over its event sink here; the tests then act as the operator by calling
    // pauseToggled, copyRequested, clearRequested and saveRequested through `events`.
    void setEvents(TrafficViewEvents* e) override { events = e; }
    void open() override { opened = true; }
    bool isOpen() const override { return opened; }
    // The texts and the paused flag are kept together, so one test can check that pausing both
    // sets the flag and switches the button's label to the resume text.
    void setTexts(const TrafficViewTexts& t, bool p) override {
        texts = t;
        paused = p;
    }
    // Rows are appended in the order the monitor sends them. After a catch-up the tests compare
    // the row count with monitor.log().entries().size() to check that the window mirrors the log.
    void appendRows(const std::vector<TrafficRow>& r) override {
        rows.insert(rows.end(), r.begin(), r.end());
    }
    // Flags rows first to first+count-1. rows.at throws std::out_of_range for an index the fake
    // never received, so a wrong index makes the test fail loudly.
    void markFailed(int first, int count) override {
        for (int i = first; i < first + count; ++i) {
            rows.at(static_cast<std::size_t>(i)).failed = true;
        }
    }
    // Drops the oldest rows from the front, so the newest rows stay at the end.
    void removeFirstRows(int count) override { rows.erase(rows.begin(), rows.begin() + count); }
    void clearRows() override { rows.clear(); }
    int rowCount() const override { return static_cast<int>(rows.size()); }
    // The tests write `place` directly to stand for the operator moving the window, and read it to
    // see where the monitor put the window.
    WindowGeometry geometry() const override { return place; }
    void setGeometry(const WindowGeometry& g) override { place = g; }
    void copyToClipboard(const std::string& text) override { clipboard = text; }

    // Turns each row into direction, a space and meaning, with " [failed]" added when marked. For
    // example, a timed-out request reads "TX ReadRam parameter=0 length=0 crc=ok [failed]". This
    // lets a whole session be compared as one list.
    std::vector<std::string> meanings() const {
        std::vector<std::string> out;
        for (const TrafficRow& r : rows) {
            out.push_back(r.direction + " " + r.meaning + (r.failed ? " [failed]" : ""));
        }
        return out;
    }

    // The tests call through this pointer directly, so the monitor must have set it before any of
    // them does.
    TrafficViewEvents* events = nullptr;
    bool opened = false;
    TrafficViewTexts texts;
    bool paused = false;
    std::vector<TrafficRow> rows;
    // Starts at all zeros, so a test can tell whether the monitor applied a stored or corrected
    // place when it opened.
    WindowGeometry place{0, 0, 0, 0};
    std::string clipboard;
};

class TrafficMonitorTest : public UiTest {
  protected:
    // The window is open: a closed one is brought up to date only when it opens.
    void connectOverTcp() {
        monitor.open();
        chooseTcp();
        (void)TryToConnect(ctx);  // LinkOk tells
        // An ASSERT in a helper only returns from the helper; the calling test goes on. The
        // failure is still recorded, though.
        ASSERT_EQ(ctx.link.LinkOk, 1);
    }

    // The view is declared before the monitor, so it is built before the monitor receives it and
    // destroyed after the monitor.
    FakeTrafficView view;
    TrafficMonitor monitor{ctx, view};
};

TEST_F(TrafficMonitorTest, RowsOfTheHandshakeAndAFailedExchangeStandOut) {
    connectOverTcp();
    // The fake sensor now ignores ReadRam. The handshake's own ReadRam was already answered, so
    // only GetPara's ReadRam times out.
    sensor.silentOrders.insert(ReadRam);
    (void)GetPara(ctx, UseLink(ctx, ctx.linkSettings), ctx.memoryTarget);

    // Each answered exchange gives four rows: the request, the reply header, the data block and a
    // "--" summary. The timed-out one gives only the request and its summary, and both are marked
    // failed.
    EXPECT_EQ(view.meanings(), (std::vector<std::string>{
                                   "-- link: connected",
                                   "TX ReadFirmwareId parameter=0 length=0 crc=ok",
                                   "RX ReadFirmwareId reply parameter=0 length=15 crc=ok",
                                   "RX data length=15 crc=ok",
                                   "-- ReadFirmwareId: answered after 10.0 ms",
                                   "TX ReadSerialNumber parameter=0 length=0 crc=ok",
                                   "RX ReadSerialNumber reply parameter=4711 length=4 crc=ok",
                                   "RX data length=4 crc=ok",
                                   "-- ReadSerialNumber: answered after 10.0 ms",
                                   "TX ReadRam parameter=0 length=0 crc=ok",
                                   "RX ReadRam reply parameter=0 length=8 crc=ok",
                                   "RX data length=8 crc=ok",
                                   "-- ReadRam: answered after 10.0 ms",
                                   "TX ReadRam parameter=0 length=0 crc=ok [failed]",
                                   "-- ReadRam: time-out after 3001.0 ms [failed]",
                               }));
    // Times are seconds from the first row, with six decimals. The three handshake exchanges end
    // at 0.010, 0.020 and 0.030 s. The ReadRam that times out after 3001.0 ms then ends at 0.030 +
    // 3.001 = 3.031 s, which is the last row's time.
    EXPECT_EQ(view.rows.front().time, "0.000000");
    // What the link did is a row of its own, without bytes; the request follows it.
    EXPECT_EQ(view.rows.front().bytes, "");
    EXPECT_EQ(view.rows[1].time, "0.000000");
    // Bytes are shown as upper-case hex pairs separated by single spaces: the ReadFirmwareId
    // request's eight bytes.
    EXPECT_EQ(view.rows[1].bytes, "55 07 00 00 00 00 AA 52");
    // The fake sensor answers each request after 10 ms.
    EXPECT_EQ(view.rows.back().time, "3.031000");
    // The link and the clock's own reading show on hovering the time.
    EXPECT_NE(view.rows.front().absoluteTime.find("sensor:5000"), std::string::npos);
}

TEST_F(TrafficMonitorTest, PauseHoldsTheRowsAndResumeCatchesUp) {
    connectOverTcp();
    const std::size_t before = view.rows.size();
    // This goes through the event sink, as the window's pause button would.
    view.events->pauseToggled(true);
    EXPECT_TRUE(view.paused);
    EXPECT_EQ(view.texts.resume, "Resume");
    (void)GetPara(ctx, UseLink(ctx, ctx.linkSettings), ctx.memoryTarget);
    // While paused, GetPara's exchange reaches the log but not the window.
    EXPECT_EQ(view.rows.size(), before);
    view.events->pauseToggled(false);
    // Resuming delivers the held exchange's four rows: request, reply header, data and summary.
    EXPECT_EQ(view.rows.size(), before + 4);
    EXPECT_EQ(view.rows.size(), monitor.log().entries().size());
}

TEST_F(TrafficMonitorTest, CopyGivesTheSelectedRowsAsLinesAndClearEmptiesBoth) {
    connectOverTcp();
    // Rows 1 and 4 are the ReadFirmwareId request and its "answered" summary. Each copied line
    // holds time, direction, bytes, meaning and link, separated by tabs and ending in a newline.
    // The summary row's bytes field is empty, hence the double tab.
    view.events->copyRequested({1, 4});
    EXPECT_EQ(view.clipboard,
              "0.000000\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 "
              "crc=ok\tsensor:5000\n"
              "0.010000\t--\t\tReadFirmwareId: answered after 10.0 ms\tsensor:5000\n");
    // Clearing empties both the window's rows and the monitor's log, not just the window.
    view.events->clearRequested();
    EXPECT_TRUE(view.rows.empty());
    EXPECT_TRUE(monitor.log().entries().empty());
}

TEST_F(TrafficMonitorTest, SaveWritesTheRecordToTheChosenFile) {
    testing::TempDir dir;
    connectOverTcp();
    const std::string path = dir.file("session.txt");
    // Scripts the next file dialog to answer with this path. Because the name ends in .txt, a text
    // trace is written.
    panel.popups.answerFile(FILE_SELECT_NEW, path);
    // The text trace written is exactly monitor.log().text().
    view.events->saveRequested();
    EXPECT_EQ(testing::readBytes(path), monitor.log().text());
    EXPECT_EQ(panel.popups.calls().back().request.title, "Traffic");
    // The capture is offered first; the name chosen decides what is written.
    EXPECT_EQ(panel.popups.calls().back().request.defaultFileName, "traffic.pcapng");
    EXPECT_EQ(panel.popups.calls().back().request.fileTypeList, "Wireshark capture (*.pcapng)");
    EXPECT_EQ(panel.popups.calls().back().request.otherFileTypeLists,
              std::vector<std::string>{"Text trace (*.txt)"});

    const std::string capture = dir.file("session.pcapng");
    // A .pcapng name, for the same request, writes a capture instead of text.
    panel.popups.answerFile(FILE_SELECT_NEW, capture);
    view.events->saveRequested();
    const std::string bytes = testing::readBytes(capture);
    // A pcapng section header, little-endian, naming the panel.
    ASSERT_GE(bytes.size(), 12u);
    // Bytes 0-3 are the block type and bytes 8-11 the byte-order magic of the pcapng section
    // header. Bytes 4-7, the block length, are not checked.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x0A\x0D\x0D\x0A", 4));
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x4D\x3C\x2B\x1A", 4));
    EXPECT_NE(bytes.find("quorvane-panel 1.0"), std::string::npos);
    // Reading the capture back shows that the first packet is the first request, tagged with its
    // link.
    const PcapngRead read = ReadPcapng(bytes);
    EXPECT_FALSE(read.problem);
    ASSERT_FALSE(read.packets.empty());
    EXPECT_EQ(read.packets[0].link, "sensor:5000");
    EXPECT_EQ(HexBytes(read.packets[0].bytes), "55 07 00 00 00 00 AA 52");
}

TEST_F(TrafficMonitorTest, AClosedWindowCatchesUpWhenItOpens) {
    chooseTcp();
    (void)TryToConnect(ctx);  // only the window's rows count here
    EXPECT_TRUE(view.rows.empty());
    // Opening replays every logged entry at once.
    monitor.open();
    EXPECT_EQ(view.rows.size(), monitor.log().entries().size());
    // The handshake's twelve rows after the link's own.
    EXPECT_EQ(view.rows.size(), 13u);
}

TEST_F(TrafficMonitorTest, TextsFollowTheLanguage) {
    EXPECT_EQ(view.texts.title, "Traffic");
    // The language is set and then committed, as the operator's choice on the connection page
    // would be. The window's texts follow after the commit.
    panel.ui.setValue(ctx.panel.connectionPage, CONNP_EDIT_LANGUAGE, LANGUAGE_GERMAN);
    panel.ui.dispatchControlEvent(ctx.panel.connectionPage, CONNP_EDIT_LANGUAGE, EVENT_COMMIT);
    EXPECT_EQ(view.texts.title, "Datenverkehr");
    EXPECT_EQ(view.texts.pause, "Anhalten");
    EXPECT_EQ(view.texts.meaningColumn, "Bedeutung");
}

TEST_F(TrafficMonitorTest, TheButtonAndItsShortcutOpenTheWindow) {
    // A commit on the Traffic button opens the window.
    panel.ui.dispatchControlEvent(ctx.panel.connectionPage, CONNP_BUTTON_TRAFFIC, EVENT_COMMIT);
    EXPECT_TRUE(view.opened);
    const ControlState* button = panel.ui.control(ctx.panel.connectionPage, CONNP_BUTTON_TRAFFIC);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->shortcutKey, "Ctrl+T");
    // The shortcut works from anywhere, not only from the connection page.
    EXPECT_TRUE(button->shortcutAnywhere);
}

TEST_F(TrafficMonitorTest, ThePlaceGoesToItsOwnSectionAndComesBack) {
    testing::TempDir dir;
    // The settings file is placed in the temporary directory, so storing writes there.
    ctx.app.settingsFilePath = dir.file("PanelSettings.cfg");
    monitor.open();
    view.place = WindowGeometry{100, 200, 640, 300};
    // StorePanelSettings returns 0 when it has written the file.
    ASSERT_EQ(StorePanelSettings(ctx), 0);
    const std::string text = testing::readBytes(ctx.app.settingsFilePath);
    // A search is used rather than an equality check, because the file holds other sections too.
    // Lines end in CRLF.
    EXPECT_NE(text.find("[TRAFFIC WINDOW]\r\nLEFT = 100\r\nTOP = 200\r\nWIDTH = 640\r\n"
                        "HEIGHT = 300\r\n"),
              std::string::npos)
        << text;
}

TEST_F(TrafficMonitorTest, AStoredPlaceOpensTheWindowThere) {
    testing::TempDir dir;
    ctx.app.settingsFilePath = dir.file("PanelSettings.cfg");
    // A minimal settings file: the header section plus a stored traffic window place.
    testing::writeBytes(ctx.app.settingsFilePath,
                        "[GENERAL INFO]\r\nFILE TYPE: = \"Panel Settings\"\r\n\r\n"
                        "[TRAFFIC WINDOW]\r\nLEFT = 100\r\nTOP = 200\r\nWIDTH = 640\r\n"
                        "HEIGHT = 300\r\n");
    LoadPanelSettings(ctx);
    // Loading the settings only records the place; it does not open the window.
    EXPECT_FALSE(view.opened);
    monitor.open();
    EXPECT_EQ(view.place.left, 100);
    EXPECT_EQ(view.place.top, 200);
    EXPECT_EQ(view.place.width, 640);
    EXPECT_EQ(view.place.height, 300);
}

TEST_F(TrafficMonitorTest, AStoredPlaceOffTheScreensOpensCentredAndIsStoredSo) {
    testing::TempDir dir;
    ctx.app.settingsFilePath = dir.file("PanelSettings.cfg");
    // A single screen of 1920x1050 at the origin.
    ctx.ui.setScreenAreas({{0, 0, 1920, 1050}});
    // LEFT -100000 lies far off the screen and HEIGHT is INT_MAX, so the stored place cannot fit
    // any screen area.
    testing::writeBytes(ctx.app.settingsFilePath,
                        "[GENERAL INFO]\r\nFILE TYPE: = \"Panel Settings\"\r\n\r\n"
                        "[TRAFFIC WINDOW]\r\nLEFT = -100000\r\nTOP = 200\r\nWIDTH = 100000\r\n"
                        "HEIGHT = 2147483647\r\n");
    LoadPanelSettings(ctx);
    // Never opened, the window's place is what was read, corrected.
    ASSERT_EQ(StorePanelSettings(ctx), 0);
    EXPECT_NE(testing::readBytes(ctx.app.settingsFilePath)
                  .find("[TRAFFIC WINDOW]\r\nLEFT = 0\r\nTOP = 0\r\nWIDTH = 1920\r\n"
                        "HEIGHT = 1050\r\n"),
              std::string::npos)
        << testing::readBytes(ctx.app.settingsFilePath);
    monitor.open();
    EXPECT_EQ(view.place.left, 0);
    EXPECT_EQ(view.place.top, 0);
    EXPECT_EQ(view.place.width, 1920);
    EXPECT_EQ(view.place.height, 1050);
}

TEST_F(TrafficMonitorTest, AHardwareInfoFileOffersTheSupportBundleBesideIt) {
    testing::TempDir dir;
    ctx.app.settingsFilePath = dir.file("PanelSettings.cfg");
    // This file is bundled verbatim as PanelSettings.cfg.
    testing::writeBytes(ctx.app.settingsFilePath, "[CONNECTION]\r\nPORT = 5000\r\n");
    connectOverTcp();
    const std::string hwInfo = dir.file("HardwareInitialFile.ini");
    testing::writeBytes(hwInfo, "[GENERAL INFO]\r\nFILE TYPE: = \"Hardware Initial File\"\r\n");
    // The bundle's status.txt must hold the status box as it was before the offer, after a "#
    // saved" line.
    const std::string statusBefore = panel.statusBox();
    // Answers yes to the confirmation that comes next.
    panel.popups.answerConfirm(1);

    OfferSupportBundleBeside(ctx, hwInfo);

    EXPECT_EQ(panel.popups.calls().back().text,
              "Save a support bundle beside it (traffic, ports, versions, settings)?");
    // The bundle takes the info file's stem plus "-bundle.zip" and sits in the same directory.
    const std::string beside = dir.file("HardwareInitialFile-bundle.zip");
    EXPECT_NE(panel.statusBox().find("Support bundle saved: " + beside), std::string::npos)
        << panel.statusBox();
    const auto files = test::Unzipped(beside);
    std::vector<std::string> names;
    for (const auto& f : files) {
        names.push_back(f.first);
    }
    // The archive's entry order is fixed; the indexes used below depend on it.
    ASSERT_EQ(names, (std::vector<std::string>{"README.txt", "HardwareInitialFile.ini",
                                               "traffic.txt", "traffic.pcapng", "versions.txt",
                                               "link.txt", "PanelSettings.cfg", "status.txt",
                                               "sensor.txt", "compare.txt"}));
    EXPECT_EQ(files[1].second, "[GENERAL INFO]\r\nFILE TYPE: = \"Hardware Initial File\"\r\n");
    // The wall clock of the trace's start, then the trace as the window holds it.
    const std::string iso = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}[+-][0-9]{2}:[0-9]{2}";
    const std::string& trace = files[2].second;
    // The first line is a wall-clock row; everything after it must equal the log text.
    const std::size_t firstEnd = trace.find('\n') + 1;
    EXPECT_TRUE(std::regex_match(trace.substr(0, firstEnd),
                                 std::regex("0\\.000000\t--\t\twall clock at 0\\.000000: " + iso +
                                            "; bundle made " + iso + "\t\n")))
        << trace;
    const std::string firstLines =
        "0.000000\t--\t\tlink: connected\tsensor:5000\n"
        "0.000000\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t";
    EXPECT_EQ(trace.substr(firstEnd, firstLines.size()), firstLines);
    EXPECT_EQ(trace.substr(firstEnd), monitor.log().text());
    const std::string program = "program = quorvane-panel 1.0 (QUORVANE V1.0)\n";
    EXPECT_EQ(files[3].second.substr(0, 4), std::string("\x0A\x0D\x0D\x0A", 4));
    EXPECT_EQ(files[4].second.substr(0, program.size()), program);
    EXPECT_TRUE(std::regex_match(
        files[5].second,
        std::regex("protocol = TCP/IP\nserver = sensor\nport = 5000\ntime = " + iso + "\n")))
        << files[5].second;
    EXPECT_EQ(files[6].second, "[CONNECTION]\r\nPORT = 5000\r\n");
    // The first line of status.txt is "# saved" with a time; the rest is the earlier status box.
    EXPECT_TRUE(std::regex_match(files[7].second.substr(0, files[7].second.find('\n') + 1),
                                 std::regex("# saved " + iso + "\n")));
    EXPECT_EQ(files[7].second.substr(files[7].second.find('\n') + 1), statusBefore);
    EXPECT_TRUE(std::regex_match(files[8].second,
                                 std::regex("firmware = QUORVANE V1\\.0\\.0\nname = QV-1\nserial "
                                            "number = 4711\nlink = sensor:5000\ntime = " +
                                            iso + "\n")))
        << files[8].second;
    // compare.txt is a table with page, RAM, EEPROM and file columns and a CONTROL MODE row.
    EXPECT_NE(files[9].second.find("\tpage\tRAM\tEEPROM\tfile\nCONTROL MODE\t"), std::string::npos)
        << files[9].second;

    // Declined: nothing is written. The question is in the operator's language.
    std::filesystem::remove(beside);
    ctx.app.language = LANGUAGE_GERMAN;
    // Answers no this time; the question's text is checked in German.
    panel.popups.answerConfirm(0);
    OfferSupportBundleBeside(ctx, hwInfo);
    EXPECT_EQ(panel.popups.calls().back().text,
              "Ein Support-Paket daneben speichern (Datenverkehr, Schnittstellen, Versionen, "
              "Einstellungen)?");
    EXPECT_FALSE(std::filesystem::exists(beside));
}

}  // namespace
}  // namespace qv::test
