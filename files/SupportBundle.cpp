/*
 * Assembles and writes the support bundle. SupportBundleFiles turns the gathered texts in
 * SupportBundleContents into named files: README.txt first, then each non-empty part in
 * kDescriptions order. The texts the bundle makes itself are stamped with its time, and every text
 * but the capture has the home directory written as ~. WriteSupportBundle zips those files in
 * memory through libarchive and only then replaces the target with writeFileAtomically. The other
 * functions make texts that feed the contents: the sensor's identity, the link settings, the
 * versions and a local ISO time.
 */
#include "files/SupportBundle.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <new>

#include "core/Version.h"
#include "ini/AtomicFile.h"
#include "protocol/WireContract.h"

namespace qv {

namespace {

// kDescriptions, the texts array in readme and the parts array in SupportBundleFiles must keep one
// order, because readme pairs a description with a text by index alone.
struct Described {
    const char* name;
    const char* what;
};

// What README.txt says of each file, in the order they are stored.
constexpr Described kDescriptions[] = {
    {kBundleHwInfoName,
     "the hardware info file, byte for byte as the program wrote it: the firmware identity, the "
     "sensor's 512-byte hardware block and its RAM parameters"},
    {kBundleTraceName,
     "every request and every part of an answer on the link since the program started, a line "
     "an entry: time, TX/RX/--, the bytes in hex, what they mean, the link"},
    {kBundlePcapngName,
     "the same traffic as a capture for Wireshark and tshark, a packet a frame, decoded by the "
     "quorvane dissector that the package installs"},
    {kBundlePortsName, "the serial ports present, as \"quorvane-cli ports\" lists them"},
    {kBundleVersionsName, "the program's, the platform's and the system's versions, and the time"},
    {kBundleLinkName, "the link settings in use"},
    {kBundleSettingsName, "the panel's settings file"},
    {kBundleStatusName, "what the operator was told, as the status box showed it"},
    {kBundleSensorName, "the sensor's identity: firmware, name, serial number, link and rate"},
    {kBundleCompareName, "the compare table's columns (page, RAM, EEPROM, file) when saved"},
};

// The personal data a bundle may hold, for the sender to judge before sending it.
std::string personalData(const SupportBundleContents& c) {
    // An empty station or operator is written as "none" rather than left blank.
    std::string text = "\nPersonal data in this bundle (check before sending it):\n";
    text += "  station: " + (c.station.empty() ? std::string("none") : c.station) + "\n";
    text += "  operator: " + (c.operatorName.empty() ? std::string("none") : c.operatorName) + "\n";
    // The second field of each line of the listing is the port's device.
    std::string ports;
    // Walks the listing line by line, skipping lines that are empty, start with '#' or have no
    // tab. For "1\t/dev/ttyUSB0\tmaker" the device between the first and second tab is taken; with
    // no second tab, the rest of the line is taken.
    std::size_t start = 0;
    while (start < c.ports.size()) {
        // A last line without a newline ends at the text's end instead of at npos.
        const std::size_t end = std::min(c.ports.find('\n', start), c.ports.size());
        const std::string line = c.ports.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        if (!line.empty() && line[0] != '#' && tab != std::string::npos) {
            const std::size_t next = line.find('\t', tab + 1);
            ports += (ports.empty() ? "" : ", ") + line.substr(tab + 1, next - tab - 1);
        }
        // Steps past the newline; after the last line start exceeds the size and the loop ends.
        start = end + 1;
    }
    text += "  port names: " + (ports.empty() ? std::string("none") : ports) +
            " (with the adapters' makers and serial numbers in ports.txt)\n";
    text +=
        "  the home directory is written as ~; the traffic holds the link's name (a host or a "
        "device) on each line\n";
    return text;
}

// A "time = ..." line for the files the bundle makes itself.
std::string timeLine(const std::string& key, const std::string& at) {
    // With no time known the line is left out, not written empty.
    return at.empty() ? std::string() : key + " = " + at + "\n";
}

std::string readme(const SupportBundleContents& c) {
    const std::string* texts[] = {&c.hwInfoFile, &c.trace,    &c.pcapng, &c.ports,  &c.versions,
                                  &c.link,       &c.settings, &c.status, &c.sensor, &c.compare};
    std::string text = std::string(kPanelVersion) + " support bundle\n" +
                       (c.madeAt.empty() ? "" : "made " + c.madeAt + "\n") +
                       "\n"
                       "Files:\n";
    std::string missing;
    for (std::size_t i = 0; i < std::size(kDescriptions); ++i) {
        const std::string line =
            std::string("  ") + kDescriptions[i].name + ": " + kDescriptions[i].what + "\n";
        (texts[i]->empty() ? missing : text) += line;
    }
    if (!missing.empty()) {
        text += "\nNot in this bundle (nothing to tell when it was made):\n" + missing;
    }
    text += personalData(c);
    text +=
        "\n"
        "To play the sensor's answers back, as it gave them, to the panel or quorvane-cli:\n"
        "  quorvane-sensor-sim --tcp 5000 --replay THIS.zip\n"
        "  quorvane-sensor-sim --pty /tmp/sensor --replay THIS.zip\n"
        "and connect to 127.0.0.1:5000, or to the serial device /tmp/sensor. --strict ends the\n"
        "replay at the first request that differs from the recorded ones.\n";
    return text;
}

// libarchive's callbacks, collecting the zip in memory for the atomic write.
// No exception may cross libarchive's C frames: running out of memory is a failed write.
la_ssize_t collect(struct archive*, void* into, const void* buffer, size_t length) {
    // Returning the length tells libarchive that every byte was taken; -1 makes its write fail.
    try {
        static_cast<std::string*>(into)->append(static_cast<const char*>(buffer), length);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<la_ssize_t>(length);
}

// Deleters, so that every early return below frees the archive and the entry.
struct ArchiveFree {
    void operator()(struct archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// `out` is handed to libarchive as the client data that collect appends to.
bool zip(const std::vector<BundleFile>& files, std::string& out) {
    const std::unique_ptr<struct archive, ArchiveFree> a(archive_write_new());
    // libarchive pads the last block with zeros to 10 KiB unless told that a block may end
    // anywhere; a zip needs no padding.
    if (!a || archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK ||
        archive_write_open(a.get(), &out, nullptr, collect, nullptr) != ARCHIVE_OK) {
        return false;
    }
    // Every entry carries this one modification time, taken once.
    const std::time_t now = std::time(nullptr);
    for (const BundleFile& file : files) {
        const std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        if (!entry) {
            return false;
        }
        archive_entry_set_pathname(entry.get(), file.name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(file.bytes.size()));
        archive_entry_set_mtime(entry.get(), now, 0);
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK) {
            return false;
        }
        // An empty file gets its header with size 0 and no data call.
        if (!file.bytes.empty() &&
            archive_write_data(a.get(), file.bytes.data(), file.bytes.size()) !=
                static_cast<la_ssize_t>(file.bytes.size())) {
            return false;
        }
    }
    // Closing finishes the archive; a failure there means `out` does not hold a whole zip.
    return archive_write_close(a.get()) == ARCHIVE_OK;
}

}  // namespace

std::vector<BundleFile> SupportBundleFiles(const SupportBundleContents& contents) {
    // Each text the bundle makes itself says when; the operator's own files stay as written.
    const std::string& at = contents.madeAt;
    // Puts the stamp before a non-empty text and leaves an empty one empty, so an empty part still
    // stays out of the bundle.
    const auto made = [&](const std::string& text, const std::string& line) {
        return text.empty() ? text : line + text;
    };
    std::string trace = contents.trace;
    if (!trace.empty() && !contents.traceStartedAt.empty()) {
        // A note of its own before the first entry, which every reader of a trace passes over.
        trace = "0.000000\t--\t\twall clock at 0.000000: " + contents.traceStartedAt +
                "; bundle made " + at + "\t\n" + trace;
    }
    // The ports, status and compare texts get a leading '#' line; versions, link and sensor get a
    // trailing "key = value" line. With no time known, each text is left as it is.
    const std::string ports = made(contents.ports, at.empty() ? "" : "# listed " + at + "\n");
    const std::string versions = contents.versions.empty()
                                     ? contents.versions
                                     : contents.versions + timeLine("local time", at);
    const std::string link =
        contents.link.empty() ? contents.link : contents.link + timeLine("time", at);
    const std::string status = made(contents.status, at.empty() ? "" : "# saved " + at + "\n");
    const std::string sensor =
        contents.sensor.empty() ? contents.sensor : contents.sensor + timeLine("time", at);
    const std::string compare = made(contents.compare, at.empty() ? "" : "# saved " + at + "\n");
    // README comes first and is made from the raw contents, not from the stamped texts.
    std::vector<BundleFile> files{{kBundleReadmeName, readme(contents)}};
    const std::pair<const char*, const std::string*> parts[] = {
        {kBundleHwInfoName, &contents.hwInfoFile},
        {kBundleTraceName, &trace},
        {kBundlePcapngName, &contents.pcapng},
        {kBundlePortsName, &ports},
        {kBundleVersionsName, &versions},
        {kBundleLinkName, &link},
        {kBundleSettingsName, &contents.settings},
        {kBundleStatusName, &status},
        {kBundleSensorName, &sensor},
        {kBundleCompareName, &compare},
    };
    for (const auto& [name, text] : parts) {
        if (text->empty()) {
            continue;
        }
        // The capture is binary, its lengths counted: it is kept as written.
        const bool binary = text == &contents.pcapng;
        files.push_back({name, binary ? *text : WithHomeAsTilde(*text, contents.home)});
    }
    // README quotes the station, the operator and the port devices from the raw contents, so it
    // gets the same rewrite here.
    files.front().bytes = WithHomeAsTilde(files.front().bytes, contents.home);
    return files;
}

std::string SensorIdentityText(const BundleSensor& identity) {
    // A negative serial number leaves its value blank but keeps the line; the rate line appears
    // only for a rate above zero.
    std::string text =
        "firmware = " + identity.firmware + "\nname = " + identity.name + "\nserial number = " +
        (identity.serialNumber < 0 ? std::string() : std::to_string(identity.serialNumber)) +
        "\nlink = " + identity.link + "\n";
    if (identity.rate > 0) {
        text += "baud rate = " + std::to_string(identity.rate) + "\n";
    }
    return text;
}

std::string LocalIsoTime(std::time_t time) {
    std::tm local{};
    // A failed conversion gives an empty text, which timeLine and the stamps treat as no time.
    if (localtime_r(&time, &local) == nullptr) {
        return {};
    }
    char text[40] = "";
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string iso = text;
    // strftime gives +0100; ISO 8601's extended form, as the date and time have, is +01:00.
    if (iso.size() >= 5) {
        iso.insert(iso.size() - 2, ":");
    }
    return iso;
}

std::string WithHomeAsTilde(std::string text, const std::string& home) {
    std::string base = home;
    // Trailing slashes go, so "/home/u/" matches as "/home/u". A home of "/", or an empty one,
    // leaves the text as it is.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    if (base.size() <= 1) {
        return text;
    }
    // With home "/home/u", the text "/home/u/a and /home/u" becomes "~/a and ~". After a
    // replacement the search resumes just past the "~"; after a rejected match, it resumes past
    // that match.
    for (std::size_t at = text.find(base); at != std::string::npos; at = text.find(base, at)) {
        const std::size_t end = at + base.size();
        // "/home/anna" in "/home/annabel" is another directory.
        const bool whole = end == text.size() || text[end] == '/' || text[end] == '"' ||
                           text[end] == '\n' || text[end] == '\r' || text[end] == '\t' ||
                           text[end] == ' ';
        if (whole) {
            text.replace(at, base.size(), "~");
            at += 1;
        } else {
            at = end;
        }
    }
    return text;
}

std::deque<TrafficEntry> WithHomeAsTilde(const std::deque<TrafficEntry>& entries,
                                         const std::string& home) {
    std::deque<TrafficEntry> out = entries;
    // Entries of one link share its name; so do their rewritten ones.
    std::map<const std::string*, std::shared_ptr<const std::string>> renamed;
    for (TrafficEntry& entry : out) {
        // Entries without a link are copied unchanged.
        if (!entry.link) {
            continue;
        }
        auto [it, added] = renamed.emplace(entry.link.get(), nullptr);
        if (added) {
            it->second = std::make_shared<const std::string>(WithHomeAsTilde(*entry.link, home));
        }
        entry.link = it->second;
    }
    return out;
}

std::string LinkSettingsText(const LinkSettings& link) {
    // Every protocol other than LINK_TCPIP is written as RS232.
    if (link.protocol == LINK_TCPIP) {
        return "protocol = TCP/IP\nserver = " + link.serverName + "\nport = " + link.portText +
               "\n";
    }
    // A rate index outside kBaudRates reports the default rate instead of reading past the table.
    const bool known = link.baudIndex < kBaudRates.size();
    std::string text = "protocol = RS232\nport = COM" + std::to_string(link.comPort) + "\n";
    if (!link.comDevice.empty()) {
        text += "device = " + link.comDevice + "\n";
    }
    return text + "baud rate = " +
           std::to_string(known ? kBaudRates[link.baudIndex] : kBaudRates[kDefaultBaudIndex]) +
           "\n";
}

std::string VersionsText(const std::string& program, const std::string& platform) {
    char time[32] = "";
    const std::time_t now = std::time(nullptr);
    if (const std::tm* utc = std::gmtime(&now)) {
        std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", utc);
    }
    // `platform` is placed as it is, just before the time line, so it needs its own trailing
    // newline. The time is UTC with a Z, and empty if gmtime fails.
    return "program = " + program + "\n" + platform + "time = " + time + "\n";
}

BundleWritten WriteSupportBundle(const std::string& path, const std::vector<BundleFile>& files) {
    std::string bytes;
    // Any allocation failure while zipping is a failed archive; the target file is touched only
    // once the whole zip is in memory.
    try {
        if (!zip(files, bytes)) {
            return {BundleWriteResult::ArchiveFailed, 0};
        }
    } catch (const std::bad_alloc&) {
        return {BundleWriteResult::ArchiveFailed, 0};
    }
    if (const int written = writeFileAtomically(path, bytes); written != 0) {
        // The second field carries writeFileAtomically's non-zero result; it is 0 in every other
        // case.
        return {BundleWriteResult::WriteFailed, written};
    }
    return {BundleWriteResult::Written, 0};
}

}  // namespace qv
