#pragma once

#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "core/State.h"
#include "core/TrafficEntry.h"

namespace qv {

// The support bundle: one zip file for the supplier, in place of loose files without context. It
// holds the hardware info file as written, the session's traffic as a trace (which
// quorvane-sensor-sim --replay plays back, from the bundle itself), the serial ports, the
// versions and the time, the link settings in use, the settings file, what the operator was
// told, and a README.txt that says what each file is.

inline constexpr const char* kBundleHwInfoName = "HardwareInitialFile.ini";
inline constexpr const char* kBundleTraceName = "traffic.txt";
inline constexpr const char* kBundlePcapngName = "traffic.pcapng";
inline constexpr const char* kBundlePortsName = "ports.txt";
inline constexpr const char* kBundleVersionsName = "versions.txt";
inline constexpr const char* kBundleLinkName = "link.txt";
inline constexpr const char* kBundleSettingsName = "PanelSettings.cfg";
inline constexpr const char* kBundleStatusName = "status.txt";
inline constexpr const char* kBundleSensorName = "sensor.txt";
inline constexpr const char* kBundleCompareName = "compare.txt";
inline constexpr const char* kBundleReadmeName = "README.txt";
inline constexpr const char* kBundleSuffix = "-bundle.zip";

// What goes in; an empty text leaves its file out, and the README says so.
struct SupportBundleContents {
    std::string hwInfoFile;  // the hardware info file's bytes
    std::string trace;       // the traffic in the trace format
    std::string pcapng;      // the same traffic as a pcapng capture (protocol/Pcapng.h)
    std::string ports;       // the serial ports, as quorvane-cli ports lists them
    std::string versions;    // program, platform, kernel, distribution and the time
    std::string link;        // the link settings in use
    std::string settings;    // the settings file's bytes
    std::string status;      // what the operator was told
    std::string sensor;      // the sensor's identity in one place (SensorIdentityText)
    std::string compare;     // the compare table's columns when the bundle was made

    // Who made the bundle where, when the front end knows it; README.txt names them.
    std::string station;
    std::string operatorName;
    // The user's home directory: written as ~ in every text of the bundle, so that no login
    // name goes out through a path.
    std::string home;
    // The wall-clock time the bundle was made and the one the trace's 0.000000 stands for, ISO
    // 8601 with the offset (LocalIsoTime); each file the bundle makes carries them.
    std::string madeAt;
    std::string traceStartedAt;
};

struct BundleFile {
    std::string name;
    std::string bytes;
};

// The files of the bundle in the order they are stored, README.txt first.
[[nodiscard]] std::vector<BundleFile> SupportBundleFiles(const SupportBundleContents& contents);

// The sensor's identity, a "key = value" line each: firmware, name, serial number, link, rate.
struct BundleSensor {
    std::string firmware;
    std::string name;
    int serialNumber = -1;  // negative: not known
    std::string link;       // "host:port" or the serial device
    long rate = 0;          // 0: none (TCP)
};
[[nodiscard]] std::string SensorIdentityText(const BundleSensor& identity);

// `time` as ISO 8601 in local time with its offset from UTC, "2026-12-13T20:41:07+01:00".
[[nodiscard]] std::string LocalIsoTime(std::time_t time);

// `text` with every path below `home` written from ~ ("/home/anna/x.ini" -> "~/x.ini").
[[nodiscard]] std::string WithHomeAsTilde(std::string text, const std::string& home);

// `entries` with the links' names as WithHomeAsTilde writes them, for the bundle's capture.
[[nodiscard]] std::deque<TrafficEntry> WithHomeAsTilde(const std::deque<TrafficEntry>& entries,
                                                       const std::string& home);

// "protocol = TCP/IP" and the address, or "protocol = RS232", the port and its rate.
[[nodiscard]] std::string LinkSettingsText(const LinkSettings& link);

// The program's line, the platform's lines (which may be empty) and the time, in UTC.
[[nodiscard]] std::string VersionsText(const std::string& program, const std::string& platform);

enum class BundleWriteResult {
    Written,
    ArchiveFailed,  // the zip could not be made (no memory, a refused entry)
    WriteFailed,    // the file could not be written; `iniResult` says why
};
struct [[nodiscard]] BundleWritten {
    BundleWriteResult result = BundleWriteResult::Written;
    int iniResult = 0;  // WriteFailed: the INI layer's code, for WriteFailureText
};

// Writes `files` as a zip at `path`, replacing it atomically and durably (ini/AtomicFile.h): a
// failure leaves an older file whole.
[[nodiscard]] BundleWritten WriteSupportBundle(const std::string& path,
                                               const std::vector<BundleFile>& files);

}  // namespace qv
