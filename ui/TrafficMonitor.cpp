/*
 * Keeps a traffic record (log_) and its window in step. The constructor publishes the log and the
 * monitor through the context and listens to the log, so each new entry reaches show. While the
 * window is open and not paused, entries become rows as they arrive. Otherwise nothing is drawn,
 * and rebuild redraws every row from the record when the window opens or resumes. rowExchanges_
 * and rowLines_ run parallel to the window's rows: they give each row's exchange for failure
 * marking and its text line for copying. The record can be saved as pcapng or text, and
 * OfferSupportBundleBeside packs it with files and state into a bundle.
 */
#include "ui/TrafficMonitor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "core/SerialPortName.h"
#include "core/Version.h"
#include "files/FileCommon.h"
#include "files/SupportBundle.h"
#include "ini/AtomicFile.h"
#include "link/PortListing.h"
#include "link/SerialLink.h"
#include "protocol/FailureLine.h"
#include "protocol/Pcapng.h"
#include "ui/CompareTable.h"
#include "ui/Controls.h"

namespace qv {

namespace {

constexpr BilingualText kTitle{"Datenverkehr", "Traffic"};
constexpr BilingualText kTimeColumn{"Zeit (s)", "Time (s)"};
constexpr BilingualText kDirectionColumn{"Richtung", "Direction"};
constexpr BilingualText kBytesColumn{"Bytes", "Bytes"};
constexpr BilingualText kMeaningColumn{"Bedeutung", "Meaning"};
constexpr BilingualText kPause{"Anhalten", "Pause"};
constexpr BilingualText kResume{"Fortsetzen", "Resume"};
constexpr BilingualText kClear{"Leeren", "Clear"};
constexpr BilingualText kCopy{"Kopieren", "Copy"};
constexpr BilingualText kSave{"Speichern…", "Save…"};
constexpr BilingualText kClose{"Schließen", "Close"};
// Wireshark's capture first: it is what a protocol engineer opens; the text trace second.
constexpr const char* kDefaultTrafficFile = "traffic.pcapng";
constexpr BilingualText kPcapngFileType{"Wireshark-Mitschnitt (*.pcapng)",
                                        "Wireshark capture (*.pcapng)"};
constexpr BilingualText kTextFileType{"Text-Mitschnitt (*.txt)", "Text trace (*.txt)"};

// Six decimals, so 1.5 becomes "1.500000".
std::string secondsText(double seconds) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

// The line's fields in the window's columns: time, direction, bytes, meaning.
TrafficRow rowOf(const TrafficEntry& entry, const std::string& line) {
    TrafficRow row;
    std::size_t start = 0;
    std::string* fields[] = {&row.time, &row.direction, &row.bytes, &row.meaning};
    for (std::string* field : fields) {
        // Each field takes the text up to the next tab. Once no tab is left, start moves to the
        // end, so later fields are empty. "0.5\tTX\t01 02" gives time "0.5", direction "TX", bytes
        // "01 02" and an empty meaning.
        const std::size_t tab = line.find('\t', start);
        *field = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        start = tab == std::string::npos ? line.size() : tab + 1;
    }
    // The entry's own time, not relative to the first entry, followed by its link.
    row.absoluteTime = secondsText(entry.time) + " s, " + TrafficLink(entry);
    row.failed = entry.failed;
    return row;
}

}  // namespace

TrafficMonitor::TrafficMonitor(PanelContext& ctx, TrafficView& view) : ctx_(ctx), view_(view) {
    ctx_.traffic = &log_;
    ctx_.trafficMonitor = this;
    // Every entry added to the log is passed to show from here on.
    listener_ = log_.addListener([this](const TrafficEntry& entry) { show(entry); });
    view_.setEvents(this);
    applyLanguage(ctx_.app.language);
}

TrafficMonitor::~TrafficMonitor() {
    view_.setEvents(nullptr);
    log_.removeListener(listener_);
    // Each pointer is cleared only if it still names this monitor, so a registration made by
    // another monitor survives.
    if (ctx_.traffic == &log_) {
        ctx_.traffic = nullptr;
    }
    if (ctx_.trafficMonitor == this) {
        ctx_.trafficMonitor = nullptr;
    }
}

void TrafficMonitor::open() {
    // The restored geometry applies only on the first open; after that the view keeps its own
    // place.
    if (!opened_ && geometry_) {
        view_.setGeometry(*geometry_);
    }
    opened_ = true;
    // An open window is already current through show. A paused one keeps its rows as they were.
    if (!view_.isOpen() && !paused_) {
        // A closed window is not kept up to date: nobody reads it, and the exchange must not
        // pay for it. It catches up when it opens.
        rebuild();
    }
    view_.open();
}

void TrafficMonitor::applyLanguage(int language) {
    language_ = language;
    TrafficViewTexts texts;
    texts.title = kTitle.in(language);
    texts.timeColumn = kTimeColumn.in(language);
    texts.directionColumn = kDirectionColumn.in(language);
    texts.bytesColumn = kBytesColumn.in(language);
    texts.meaningColumn = kMeaningColumn.in(language);
    texts.pause = kPause.in(language);
    texts.resume = kResume.in(language);
    texts.clear = kClear.in(language);
    texts.copy = kCopy.in(language);
    texts.save = kSave.in(language);
    texts.close = kClose.in(language);
    // Rerun on each pause toggle, so the view receives paused_ together with the texts.
    view_.setTexts(texts, paused_);
}

std::optional<WindowGeometry> TrafficMonitor::geometry() const {
    // Once opened, the window knows best, also after it was closed again.
    if (opened_) {
        return view_.geometry();
    }
    // Before the first open, this is whatever restoreGeometry gave, or nullopt if it was never
    // called.
    return geometry_;
}

void TrafficMonitor::restoreGeometry(const WindowGeometry& geometry) {
    geometry_ = geometry;
}

int TrafficMonitor::saveTo(const std::string& path) const {
    // The path decides the format: a pcapng path gets the capture, any other path the text trace.
    // The result is the write's, and saveRequested treats nonzero as failure.
    return writeFileAtomically(path, IsPcapngPath(path) ? pcapng() : log_.text());
}

std::string TrafficMonitor::pcapng(const std::string& home) const {
    const PcapngSection section{std::string("quorvane-panel ") + QV_VERSION, ctx_.system.osText(),
                                ctx_.system.machineText()};
    // With a non-empty home, the entries pass through WithHomeAsTilde first; an empty home leaves
    // them as recorded.
    return PcapngFile(home.empty() ? log_.entries() : WithHomeAsTilde(log_.entries(), home),
                      section, PcapngClockNow(ctx_.clock.timer()));
}

void TrafficMonitor::show(const TrafficEntry& entry) {
    if (paused_ || !view_.isOpen()) {
        return;
    }
    const std::string line = FormatTrafficLine(entry, log_.firstTime());
    view_.appendRows({rowOf(entry, line)});
    rowExchanges_.push_back(entry.exchange);
    rowLines_.push_back(line);
    // The window holds what the record holds, no more.
    if (rowLines_.size() > log_.entries().size()) {
        view_.removeFirstRows(1);
        rowExchanges_.pop_front();
        rowLines_.pop_front();
    }
    // Entries with exchange 0 are never marked as a group.
    if (entry.failed && entry.exchange != 0) {
        // The rows of the exchange are the last ones, up to this one.
        int first = static_cast<int>(rowExchanges_.size()) - 1;
        // With rowExchanges_ [3,4,4,4] and a failed entry of exchange 4, first steps from 3 down
        // to 1 and stops at exchange 3, so markFailed(1, 3) marks the last three rows.
        while (first > 0 && rowExchanges_[static_cast<std::size_t>(first - 1)] == entry.exchange) {
            --first;
        }
        view_.markFailed(first, static_cast<int>(rowExchanges_.size()) - first);
    }
}

void TrafficMonitor::rebuild() {
    view_.clearRows();
    rowExchanges_.clear();
    rowLines_.clear();
    std::vector<TrafficRow> rows;
    rows.reserve(log_.entries().size());
    std::vector<std::uint64_t> failedExchanges;
    for (const TrafficEntry& entry : log_.entries()) {
        const std::string line = FormatTrafficLine(entry, log_.firstTime());
        rows.push_back(rowOf(entry, line));
        rowExchanges_.push_back(entry.exchange);
        rowLines_.push_back(line);
        // Marking all of an exchange's rows here covers rows both before and after its failed
        // entry.
        if (entry.failed && entry.exchange != 0) {
            failedExchanges.push_back(entry.exchange);
        }
    }
    // A failed exchange's earlier rows stand out too.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (const std::uint64_t failed : failedExchanges) {
            if (rowExchanges_[i] == failed) {
                rows[i].failed = true;
            }
        }
    }
    // All rows go to the view in one call.
    view_.appendRows(rows);
}

void TrafficMonitor::pauseToggled(bool paused) {
    // Reporting the state it already has changes nothing.
    if (paused_ == paused) {
        return;
    }
    paused_ = paused;
    applyLanguage(language_);
    if (!paused_ && view_.isOpen()) {
        // What came meanwhile was recorded; the window catches up.
        rebuild();
    }
}

void TrafficMonitor::clearRequested() {
    // The record, the rows and both parallel lists are emptied together, so row indexes stay
    // aligned for copying.
    log_.clear();
    view_.clearRows();
    rowExchanges_.clear();
    rowLines_.clear();
}

void TrafficMonitor::copyRequested(const std::vector<int>& rows) {
    std::string text;
    for (const int row : rows) {
        // Indexes outside the current rows are skipped. Each copied line ends in a newline, and
        // nothing reaches the clipboard if no index was valid.
        if (row >= 0 && static_cast<std::size_t>(row) < rowLines_.size()) {
            text += rowLines_[static_cast<std::size_t>(row)];
            text += '\n';
        }
    }
    if (!text.empty()) {
        view_.copyToClipboard(text);
    }
}

void TrafficMonitor::saveRequested() {
    if (savePath_.empty()) {
        // The first save starts at traffic.pcapng in the hardware-info file's directory; later
        // saves start from the last chosen path.
        savePath_ = JoinPath(DirectoryOf(ctx_.app.hwInfoFilePath), kDefaultTrafficFile);
    }
    FileSelectRequest request;
    request.directory = DirectoryOf(savePath_);
    request.defaultFileName = kDefaultTrafficFile;
    request.fileTypeList = kPcapngFileType.in(language_);
    request.otherFileTypeLists = {kTextFileType.in(language_)};
    request.title = kTitle.in(language_);
    std::string chosen = savePath_;
    // On a result of zero or less, the remembered path stays as it was.
    if (ctx_.popups.fileSelectPopup(request, chosen) <= 0) {
        return;
    }
    // Remembered before writing, so a failed write still keeps the choice for next time.
    savePath_ = chosen;
    const int written = saveTo(chosen);
    if (written != 0) {
        ctx_.popups.messagePopup(ctx_.text(kPopupTitle),
                                 WriteFailureText(language_, chosen, written));
    }
}

namespace {

// A file of the operator's as it is on disk, for the bundle; one larger than any the panel
// writes, or one that cannot be read, is left out.
std::string fileBytes(const std::string& path) {
    constexpr std::streamsize kMaxBytes = std::streamsize{4} * 1024 * 1024;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(kMaxBytes) + 1, '\0');
    // At most the limit plus one byte is read, so anything over 4 MiB shows as gcount above the
    // limit. A missing file reads nothing and also gives an empty string.
    in.read(bytes.data(), kMaxBytes + 1);
    if (in.bad() || in.gcount() > kMaxBytes) {
        return {};
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace

void OfferSupportBundleBeside(PanelContext& ctx, const std::string& hwInfoPath) {
    // With no monitor or an empty record, the operator is not asked.
    if (ctx.trafficMonitor == nullptr || ctx.trafficMonitor->log().empty()) {
        return;
    }
    // Anything but 1 counts as No.
    if (ctx.popups.confirmPopup(ctx.text(kPopupTitle), ctx.text(kSaveBundleQuestion)) != 1) {
        return;
    }
    std::string path = hwInfoPath;
    // "/x/hw.ini" becomes "/x/hw" plus the bundle suffix. A path that is only ".ini" is kept
    // whole.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ini") == 0) {
        path.resize(path.size() - 4);
    }
    path += kBundleSuffix;

    SupportBundleContents contents;
    contents.hwInfoFile = fileBytes(hwInfoPath);
    contents.trace = ctx.trafficMonitor->log().text();
    contents.ports = PortListingText(ctx.serial);
    contents.versions =
        VersionsText(std::string("quorvane-panel ") + QV_VERSION + " (" + kPanelVersion + ")",
                     ctx.system.versionsText());
    contents.link = LinkSettingsText(ctx.linkSettings);
    contents.settings = fileBytes(ctx.app.settingsFilePath);
    // What the operator saw, in the panel's language.
    contents.status = getText(ctx, CONNP_TEXTBOX_STATUS);
    contents.compare = CompareTableText(ctx);
    BundleSensor identity{ctx.link.FirmwareId, ctx.link.SensorName, -1, {}, 0};
    // The serial number goes in only alongside a firmware ID.
    if (!ctx.link.FirmwareId.empty()) {
        identity.serialNumber = ctx.link.SerialNumber;
    }
    const LinkSettings& link = ctx.linkSettings;
    if (link.protocol == LINK_TCPIP) {
        identity.link = TcpPlace(link.serverName, link.tcpPort);
    } else {
        // The serial device is, in order: the configured device, the device found for the port
        // number, then a name built from the number.
        identity.link =
            link.comDevice.empty() ? ctx.serial.describeCom(link.comPort).device : link.comDevice;
        if (identity.link.empty()) {
            identity.link = SerialPortName(link.comPort);
        }
        identity.rate = BaudRateForIndex(link.baudIndex);
    }
    contents.sensor = SensorIdentityText(identity);
    // HOME is also passed to pcapng, which rewrites that directory as a tilde in the capture.
    if (const char* home = std::getenv("HOME")) {
        contents.home = home;
    }
    contents.pcapng = ctx.trafficMonitor->pcapng(contents.home);
    const std::time_t now = std::time(nullptr);
    contents.madeAt = LocalIsoTime(now);
    const TrafficLog& log = ctx.trafficMonitor->log();
    if (!log.empty()) {
        // Start time estimate: now minus the timer's elapsed seconds since the first entry,
        // rounded; 90.4 s elapsed gives now minus 90.
        const double since = ctx.clock.timer() - log.firstTime();
        contents.traceStartedAt = LocalIsoTime(now - static_cast<std::time_t>(std::lround(since)));
    }

    const BundleWritten written = WriteSupportBundle(path, SupportBundleFiles(contents));
    // Each outcome ends up in the status box with a trailing blank line; a write failure names the
    // path and the write's result.
    switch (written.result) {
        case BundleWriteResult::Written:
            ctx.op.showStatus(std::string(ctx.text(kBundleSavedText)) + path + "\n\n");
            return;
        case BundleWriteResult::ArchiveFailed:
            ctx.op.showStatus(std::string(ctx.text(kBundleNotMadeText)) + "\n\n");
            return;
        case BundleWriteResult::WriteFailed:
            ctx.op.showStatus(WriteFailureText(ctx.app.language, path, written.iniResult) + "\n\n");
            return;
    }
}

}  // namespace qv
