/*
 * Maps a ParameterSet to the PARAMETER section through the kParameters table, whose entries give
 * each item's file name, its ParameterSet member and its default. Writing and reading walk the
 * same table, so names and order always agree. Reading never fails: absent items get defaults and
 * are listed, and whether a file of another type or version is used is left to the caller.
 */
#include "files/ParameterFile.h"

#include <array>
#include <cstdint>

#include "files/FileCommon.h"

namespace qv {

namespace {

constexpr const char* kParameterSection = "PARAMETER";
constexpr std::size_t kTextBufferSize = 1024;

constexpr BilingualText kMissingItemsText{
    "Folgende Parameter konnten nicht eingelesen werden \nund wurden auf Voreinstellung "
    "gesetzt:\n\n",
    "Following parameter could not be read \nand were set to default value:\n\n"};

std::string generalInfo(const IniDocument& doc, const char* tag) {
    std::string text;
    doc.getStringIntoBuffer(kGeneralSection, tag, text, kTextBufferSize);
    return text;
}

}  // namespace

void AppendParaToIniHandle(IniDocument& doc, const ParameterSet& set) {
    for (const Parameter& item : kParameters) {
        doc.putInt(kParameterSection, item.fileItem, set.*item.member);
    }
}

ParameterFileContents AcquireParaFromIniHandle(const IniDocument& doc) {
    ParameterFileContents contents;
    // Both checks compare whole texts, and neither stops the items from being read.
    contents.typeMatches = generalInfo(doc, kFileTypeTag) == kParameterFileType;
    contents.versionMatches = generalInfo(doc, kVersionTag) == kPanelVersion;
    for (const Parameter& item : kParameters) {
        std::int32_t value = 0;
        if (doc.getInt(kParameterSection, item.fileItem, value) == INI_FOUND) {
            // Only the low 16 bits are kept: 65537 becomes 1 and -1 becomes 65535.
            contents.set.*item.member = static_cast<std::uint16_t>(value);
        } else {
            contents.set.*item.member = item.defaultValue;
            // Names collect in table order, which is the order MissingItemsText lists them in.
            contents.missing.emplace_back(item.fileItem);
        }
    }
    return contents;
}

ParameterFileContents ReadParameterFile(const std::string& path) {
    IniDocument doc;
    // A file that cannot be read is a document without items: the type, the version and the
    // defaults say what it lacked.
    doc.readFromFile(path);
    return AcquireParaFromIniHandle(doc);
}

std::string MissingItemsText(int language, const ParameterFileContents& contents) {
    if (contents.missing.empty()) {
        return {};
    }
    // The heading in the chosen language, then one item name per line.
    std::string text = kMissingItemsText.in(language);
    for (const std::string& tag : contents.missing) {
        text += tag + "\n";
    }
    return text;
}

// The type and version items go first, then the parameters.
int WriteParameterFile(const std::string& path, const ParameterSet& set) {
    IniDocument doc;
    doc.putString(kGeneralSection, kFileTypeTag, kParameterFileType);
    doc.putString(kGeneralSection, kVersionTag, kPanelVersion);
    AppendParaToIniHandle(doc, set);
    return doc.writeToFile(path);
}

}  // namespace qv
