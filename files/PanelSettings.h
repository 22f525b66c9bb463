#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/State.h"

namespace qv {

// "PanelSettings.cfg": the operator's choices from one run to the next, as a record. The window
// applies it to its controls at start-up and gathers it from them on close and accept.

inline constexpr const char* kPanelSettingsFileType = "Panel Settings";
// The server-address history keeps this many entries, the most recent first.
inline constexpr int kAddressHistorySize = 10;

// The main window's place: maximised, or where it was and how large.
struct PanelGeometry {
    bool zoomed = false;
    std::int32_t left = 10;
    std::int32_t top = 40;
    std::int32_t width = 386;
    std::int32_t height = 690;
};

// Where a window of its own was: the traffic window.
struct WindowPlace {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct PanelSettingsRecord {
    std::string panelId;  // the sensor ID the operator typed
    std::int32_t language = LANGUAGE_ENGLISH;
    // Absent when the file has no zoom item: the panel file's geometry then stands.
    std::optional<PanelGeometry> geometry;
    // The remembered file paths; absent when the file holds none.
    std::optional<std::string> parameterFilePath;
    std::optional<std::string> hwInfoFilePath;
    std::vector<std::string> addresses;  // at most kAddressHistorySize, most recent first
    // Protocol, port number, rate index, server name and port text; the rest is not stored.
    LinkSettings link;
    // Whether a serial port that went away is watched for the same sensor. Stored only when
    // off, so that files of earlier versions, which never have it, mean on.
    bool reconnectSameSensor = true;
    // Absent until the traffic window has been open once; a section of its own.
    std::optional<WindowPlace> trafficWindow;
};

// Reads the file at `path` into `record`. A missing, unreadable or foreign file gives false and
// the defaults, and then none of its values may be used.
bool ReadPanelSettings(const std::string& path, PanelSettingsRecord& record);

// Replaces the file at `path` whole with `record`; the INI layer's result (0 written, else why
// not, for WriteFailureText). A failed write leaves the older file as it was.
int WritePanelSettings(const std::string& path, const PanelSettingsRecord& record);

}  // namespace qv
