#include "files/SupportBundle.h"

#include <archive.h>
#include <archive_entry.h>

#include <ctime>
#include <iterator>
#include <memory>
#include <new>

#include "core/Version.h"
#include "ini/AtomicFile.h"
#include "protocol/WireContract.h"

namespace qv {

namespace {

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
};

std::string readme(const SupportBundleContents& c) {
    const std::string* texts[] = {&c.hwInfoFile, &c.trace, &c.pcapng,   &c.ports,
                                  &c.versions,   &c.link,  &c.settings, &c.status};
    std::string text = std::string(kPanelVersion) +
                       " support bundle\n"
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
    try {
        static_cast<std::string*>(into)->append(static_cast<const char*>(buffer), length);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<la_ssize_t>(length);
}

struct ArchiveFree {
    void operator()(struct archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

bool zip(const std::vector<BundleFile>& files, std::string& out) {
    const std::unique_ptr<struct archive, ArchiveFree> a(archive_write_new());
    if (!a || archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
        archive_write_open(a.get(), &out, nullptr, collect, nullptr) != ARCHIVE_OK) {
        return false;
    }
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
        if (!file.bytes.empty() &&
            archive_write_data(a.get(), file.bytes.data(), file.bytes.size()) !=
                static_cast<la_ssize_t>(file.bytes.size())) {
            return false;
        }
    }
    return archive_write_close(a.get()) == ARCHIVE_OK;
}

}  // namespace

std::vector<BundleFile> SupportBundleFiles(const SupportBundleContents& contents) {
    std::vector<BundleFile> files{{kBundleReadmeName, readme(contents)}};
    const std::pair<const char*, const std::string*> parts[] = {
        {kBundleHwInfoName, &contents.hwInfoFile}, {kBundleTraceName, &contents.trace},
        {kBundlePcapngName, &contents.pcapng},     {kBundlePortsName, &contents.ports},
        {kBundleVersionsName, &contents.versions}, {kBundleLinkName, &contents.link},
        {kBundleSettingsName, &contents.settings}, {kBundleStatusName, &contents.status},
    };
    for (const auto& [name, text] : parts) {
        if (!text->empty()) {
            files.push_back({name, *text});
        }
    }
    return files;
}

std::string LinkSettingsText(const LinkSettings& link) {
    if (link.protocol == LINK_TCPIP) {
        return "protocol = TCP/IP\nserver = " + link.serverName + "\nport = " + link.portText +
               "\n";
    }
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
    return "program = " + program + "\n" + platform + "time = " + time + "\n";
}

BundleWritten WriteSupportBundle(const std::string& path, const std::vector<BundleFile>& files) {
    std::string bytes;
    try {
        if (!zip(files, bytes)) {
            return {BundleWriteResult::ArchiveFailed, 0};
        }
    } catch (const std::bad_alloc&) {
        return {BundleWriteResult::ArchiveFailed, 0};
    }
    if (const int written = writeFileAtomically(path, bytes); written != 0) {
        return {BundleWriteResult::WriteFailed, written};
    }
    return {BundleWriteResult::Written, 0};
}

}  // namespace qv
