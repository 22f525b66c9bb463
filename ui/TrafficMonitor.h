#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/BilingualText.h"
#include "platform/TrafficView.h"
#include "protocol/Traffic.h"
#include "ui/PanelContext.h"

namespace qv {

inline constexpr BilingualText kSaveBundleQuestion{
    "Ein Support-Paket daneben speichern (Datenverkehr, Schnittstellen, Versionen, "
    "Einstellungen)?",
    "Save a support bundle beside it (traffic, ports, versions, settings)?"};
inline constexpr BilingualText kBundleSavedText{"Support-Paket gespeichert: ",
                                                "Support bundle saved: "};
inline constexpr BilingualText kBundleNotMadeText{"Das Support-Paket konnte nicht erstellt werden!",
                                                  "The support bundle could not be made!"};

// The traffic window's logic: it keeps the record of the exchange attached to the context for
// the whole run (so the window shows what came before it was opened), turns each entry into a
// row of the window, marks the rows of failed exchanges, and pauses, clears, copies and saves
// for the operator. The window itself is the platform's TrafficView.
class TrafficMonitor : public TrafficViewEvents {
  public:
    // Attaches itself to `ctx` (its record and ctx.trafficMonitor) until it goes.
    TrafficMonitor(PanelContext& ctx, TrafficView& view);
    ~TrafficMonitor() override;
    TrafficMonitor(const TrafficMonitor&) = delete;
    TrafficMonitor& operator=(const TrafficMonitor&) = delete;

    TrafficLog& log() { return log_; }
    [[nodiscard]] const TrafficLog& log() const { return log_; }

    // Opens the window, or brings it to the front.
    void open();
    // The window's texts in `language`.
    void applyLanguage(int language);
    // Where the window was last (this run or, before it was opened, the settings file's).
    [[nodiscard]] std::optional<WindowGeometry> geometry() const;
    void restoreGeometry(const WindowGeometry& geometry);
    // The record as a file: a pcapng capture when `path` ends in ".pcapng", the text format
    // otherwise; the INI layer's result (0 written).
    [[nodiscard]] int saveTo(const std::string& path) const;
    // The record as a pcapng capture, its times on the wall clock of now; with `home`, the
    // links' names below it start with ~.
    [[nodiscard]] std::string pcapng(const std::string& home = {}) const;

    void pauseToggled(bool paused) override;
    void clearRequested() override;
    void copyRequested(const std::vector<int>& rows) override;
    void saveRequested() override;

  private:
    void show(const TrafficEntry& entry);
    void rebuild();

    PanelContext& ctx_;
    TrafficView& view_;
    TrafficLog log_;
    int listener_ = 0;
    bool paused_ = false;
    bool opened_ = false;
    int language_ = LANGUAGE_ENGLISH;
    // Beside each row of the window: its exchange and its line of the text format.
    std::deque<std::uint64_t> rowExchanges_;
    std::deque<std::string> rowLines_;
    std::optional<WindowGeometry> geometry_;
    std::string savePath_;
};

// After a hardware info file was saved at `hwInfoPath`: offers the support bundle beside it
// (files/SupportBundle.h: that file as written, the session's traffic, the ports, the
// versions, the link, the settings file and the status box) and saves it when the operator
// agrees. Does nothing without a monitor or traffic.
void OfferSupportBundleBeside(PanelContext& ctx, const std::string& hwInfoPath);

}  // namespace qv
