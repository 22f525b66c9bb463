/*
 * Turns a PanelSettingsRecord into an INI document and back. ReadPanelSettings first resets the
 * record to its defaults, refuses a file it cannot read or whose type item is not
 * kPanelSettingsFileType, then fills each part through the helpers below; each helper leaves a
 * default, or an absent optional, where its items are missing. WritePanelSettings builds a fresh
 * document from the record alone and hands it to the INI layer's writeToFile. Both sides go
 * through the same section and tag constants, so what one writes the other reads.
 */
#include "files/PanelSettings.h"

#include <algorithm>

#include "core/Version.h"
#include "files/FileCommon.h"
#include "ini/IniDocument.h"

namespace qv {

namespace {

// These strings are the file's format and files already on disk are read by them, so each must
// stay spelled as it is, "IP ADRESS" and "PANEL ID:" included.
constexpr const char* kPositionSection = "PANEL POSITION";
constexpr const char* kDirectoriesSection = "DIRECTORIES";
constexpr const char* kAddressesSection = "IP ADDRESSES";
constexpr const char* kLinkSection = "COMMUNICATION SETTINGS";
constexpr const char* kTrafficSection = "TRAFFIC WINDOW";

constexpr const char* kPanelIdTag = "PANEL ID:";
constexpr const char* kLanguageTag = "LANGUAGE";
constexpr const char* kFullscreenTag = "MAINPANEL FULLSCREEN";
constexpr const char* kLeftTag = "MAINPANEL LEFT";
constexpr const char* kTopTag = "MAINPANEL TOP";
constexpr const char* kWidthTag = "MAINPANEL WIDTH";
constexpr const char* kHeightTag = "MAINPANEL HEIGHT";
constexpr const char* kParameterFileTag = "PARAMETER FILE";
constexpr const char* kHwInfoFileTag = "HARDWARE INI FILE";
constexpr const char* kListItemsTag = "LIST ITEMS";
constexpr const char* kAddressTagPrefix = "IP ADDR ";
constexpr const char* kProtocolTag = "COMPROTOCOL";
constexpr const char* kComPortTag = "COMPORT";
constexpr const char* kBaudRateTag = "BAUDRATE";
constexpr const char* kServerNameTag = "IP ADRESS";
constexpr const char* kPortNumberTag = "PORT NUMBER";
constexpr const char* kReconnectTag = "RECONNECT SAME SENSOR";

// The sizes of the buffers the values are read into; a value is cut to one less.
constexpr std::size_t kTextBufferSize = 1024;
constexpr std::size_t kIdBufferSize = 100;
constexpr std::size_t kPathBufferSize = 260;
constexpr std::size_t kServerNameBufferSize = 256;
constexpr std::size_t kPortTextBufferSize = 32;

// The main panel's zoom state as stored: 2 maximised, 0 otherwise.
constexpr std::int32_t kZoomMaximised = 2;

// Address entries are numbered from 1: addressTag(3) gives "IP ADDR 3".
std::string addressTag(int number) {
    return kAddressTagPrefix + std::to_string(number);
}

// getInt's result is ignored here, so defaultValue comes back only while getInt leaves `value` as
// it was when the item is absent.
std::int32_t intOr(const IniDocument& doc, const char* section, const char* tag,
                   std::int32_t defaultValue) {
    std::int32_t value = defaultValue;
    doc.getInt(section, tag, value);
    return value;
}

// A zoom of 2 gives a zoomed geometry. Any other stored zoom, 0 or 1 alike, reads the four place
// items, each falling back on its PanelGeometry default: a file holding only LEFT = 5 gives 5, 40,
// 386, 690.
std::optional<PanelGeometry> readGeometry(const IniDocument& doc) {
    std::int32_t zoom = 0;
    // Without the zoom item the panel file's geometry stands, whatever the other items say.
    if (doc.getInt(kPositionSection, kFullscreenTag, zoom) != INI_FOUND) {
        return std::nullopt;
    }
    PanelGeometry g;
    if (zoom == kZoomMaximised) {
        // The place items are not read here, though WritePanelSettings stores them, so a maximised
        // panel comes back with the default place.
        g.zoomed = true;
        return g;
    }
    g.left = intOr(doc, kPositionSection, kLeftTag, g.left);
    g.top = intOr(doc, kPositionSection, kTopTag, g.top);
    g.width = intOr(doc, kPositionSection, kWidthTag, g.width);
    g.height = intOr(doc, kPositionSection, kHeightTag, g.height);
    return g;
}

std::optional<std::string> readPath(const IniDocument& doc, const char* tag) {
    std::string path;
    if (doc.getStringIntoBuffer(kDirectoriesSection, tag, path, kPathBufferSize) != INI_FOUND) {
        return std::nullopt;
    }
    return path;
}

std::vector<std::string> readAddresses(const IniDocument& doc) {
    std::vector<std::string> addresses;
    std::int32_t count = 0;
    // No count item means no history, even when address items are present.
    if (doc.getInt(kAddressesSection, kListItemsTag, count) != INI_FOUND) {
        return addresses;
    }
    // At most ten entries are read: a count of 15 reads IP ADDR 1 to 10, and a count of zero or
    // less reads none.
    count = std::min<std::int32_t>(count, kAddressHistorySize);
    for (int i = 1; i <= count; ++i) {
        std::string address;
        // Only a result above zero adds the entry, so a skipped number moves the later addresses
        // up one place in the list.
        if (doc.getStringIntoBuffer(kAddressesSection, addressTag(i), address, kTextBufferSize) >
            0) {
            addresses.push_back(address);
        }
    }
    return addresses;
}

// All four items or none: a window half placed would open somewhere odd.
std::optional<WindowPlace> readWindowPlace(const IniDocument& doc, const char* section) {
    // The reads may fill some fields of `place` before one of them fails; that partly filled place
    // is then dropped. A width or height of zero or less also counts as absent.
    WindowPlace place;
    if (doc.getInt(section, "LEFT", place.left) != INI_FOUND ||
        doc.getInt(section, "TOP", place.top) != INI_FOUND ||
        doc.getInt(section, "WIDTH", place.width) != INI_FOUND ||
        doc.getInt(section, "HEIGHT", place.height) != INI_FOUND || place.width <= 0 ||
        place.height <= 0) {
        return std::nullopt;
    }
    return place;
}

void readLink(const IniDocument& doc, LinkSettings& link) {
    // A found value keeps only its low 16 bits: 70000 becomes 4464 and -1 becomes 65535. An absent
    // item leaves the field as the record had it.
    const auto number = [&](const char* tag, std::uint16_t& field) {
        std::int32_t value = 0;
        if (doc.getInt(kLinkSection, tag, value) == INI_FOUND) {
            field = static_cast<std::uint16_t>(value);
        }
    };
    // Read through a 16-bit copy because the lambda takes a uint16_t; starting from the record's
    // protocol keeps it when the item is absent.
    std::uint16_t protocol = link.protocol;
    number(kProtocolTag, protocol);
    // Any stored value is kept: one that names no protocol shows no protocol's controls.
    link.protocol = static_cast<LinkProtocol>(protocol);
    number(kComPortTag, link.comPort);
    number(kBaudRateTag, link.baudIndex);
    doc.getStringIntoBuffer(kLinkSection, kServerNameTag, link.serverName, kServerNameBufferSize);
    // A port text read as zero or less falls back on "5000".
    if (doc.getStringIntoBuffer(kLinkSection, kPortNumberTag, link.portText, kPortTextBufferSize) <=
        0) {
        link.portText = "5000";
    }
}

}  // namespace

bool ReadPanelSettings(const std::string& path, PanelSettingsRecord& record) {
    // The reset comes first, so every false return below leaves nothing of an earlier record.
    record = PanelSettingsRecord{};
    IniDocument doc;
    // An unreadable file is as good as a missing one.
    if (doc.readFromFile(path) != 0) {
        return false;
    }
    std::string fileType;
    doc.getStringIntoBuffer(kGeneralSection, kFileTypeTag, fileType, kTextBufferSize);
    // The version item is not checked: a file of another panel version is read item by item like
    // this one.
    if (fileType != kPanelSettingsFileType) {
        return false;
    }
    doc.getStringIntoBuffer(kGeneralSection, kPanelIdTag, record.panelId, kIdBufferSize);
    doc.getInt(kGeneralSection, kLanguageTag, record.language);
    record.geometry = readGeometry(doc);
    record.parameterFilePath = readPath(doc, kParameterFileTag);
    record.hwInfoFilePath = readPath(doc, kHwInfoFileTag);
    record.addresses = readAddresses(doc);
    readLink(doc, record.link);
    // Only a found item changes the record: 0 turns it off and any other value turns it on.
    std::int32_t reconnect = 1;
    if (doc.getInt(kLinkSection, kReconnectTag, reconnect) == INI_FOUND) {
        record.reconnectSameSensor = reconnect != 0;
    }
    record.trafficWindow = readWindowPlace(doc, kTrafficSection);
    return true;
}

int WritePanelSettings(const std::string& path, const PanelSettingsRecord& record) {
    // A fresh document, so items of the old file that the record does not carry are dropped.
    IniDocument doc;
    doc.putString(kGeneralSection, kFileTypeTag, kPanelSettingsFileType);
    doc.putString(kGeneralSection, kVersionTag, kPanelVersion);
    doc.putString(kGeneralSection, kPanelIdTag, record.panelId);
    doc.putInt(kGeneralSection, kLanguageTag, record.language);

    // An absent geometry writes no zoom item, which makes the next read give an absent geometry
    // again.
    if (record.geometry) {
        const PanelGeometry& g = *record.geometry;
        doc.putInt(kPositionSection, kFullscreenTag, g.zoomed ? kZoomMaximised : 0);
        doc.putInt(kPositionSection, kLeftTag, g.left);
        doc.putInt(kPositionSection, kTopTag, g.top);
        doc.putInt(kPositionSection, kWidthTag, g.width);
        doc.putInt(kPositionSection, kHeightTag, g.height);
    }

    doc.putString(kDirectoriesSection, kParameterFileTag, record.parameterFilePath.value_or(""));
    doc.putString(kDirectoriesSection, kHwInfoFileTag, record.hwInfoFilePath.value_or(""));

    // Addresses past the tenth are not stored, and LIST ITEMS matches the number of IP ADDR items
    // written.
    const int count = std::clamp(static_cast<int>(record.addresses.size()), 0, kAddressHistorySize);
    doc.putInt(kAddressesSection, kListItemsTag, count);
    for (int i = 0; i < count; ++i) {
        doc.putString(kAddressesSection, addressTag(i + 1),
                      record.addresses[static_cast<std::size_t>(i)]);
    }

    const LinkSettings& link = record.link;
    doc.putInt(kLinkSection, kProtocolTag, link.protocol);
    doc.putInt(kLinkSection, kComPortTag, link.comPort);
    doc.putInt(kLinkSection, kBaudRateTag, link.baudIndex);
    doc.putString(kLinkSection, kServerNameTag, link.serverName);
    doc.putString(kLinkSection, kPortNumberTag, link.portText);
    if (!record.reconnectSameSensor) {
        doc.putInt(kLinkSection, kReconnectTag, 0);
    }

    // Stored only when present; readWindowPlace turns a stored width or height of zero or less
    // back into absent.
    if (record.trafficWindow) {
        const WindowPlace& w = *record.trafficWindow;
        doc.putInt(kTrafficSection, "LEFT", w.left);
        doc.putInt(kTrafficSection, "TOP", w.top);
        doc.putInt(kTrafficSection, "WIDTH", w.width);
        doc.putInt(kTrafficSection, "HEIGHT", w.height);
    }

    // The write replaces the file atomically, so a failure leaves the older settings whole.
    return doc.writeToFile(path);
}

}  // namespace qv
