// The INI layer on arbitrary text and arbitrary puts.
//
// Input layout: the text to read, then optionally the marker "\0PUT" and a list of puts.
// Each put is an operation byte (bit 0: integer, bits 1-2: where the section name comes from,
// bits 3-4: where the tag comes from, bit 5: look it up later by a variant in other letter case
// with blanks around), the names and the value.
//
// What is checked is only what the layer promises:
//  - look-ups ignore letter case and surrounding white space;
//  - a string cut to a buffer is a prefix of the whole value, loses at most one character and
//    fits the buffer;
//  - a document read from text, written and read again, answers every look-up as before,
//    unless the text holds what its file format cannot carry through a write: tags longer than
//    the writer keeps, tags of the " Line0001" form of split values, and unquoted values too long
//    for one line (their pieces are cut by count and trimmed when read) or joined from pieces;
//  - with none of those, the second write gives the same text as the first;
//  - every put reads back equal, before and after a write and a read, and the items of the
//    document it was put into that no put replaced read back as before.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Check.h"
#include "FuzzInput.h"
#include "ini/IniDocument.h"

namespace {

using qv::IniDocument;

constexpr std::string_view kPutMarker("\0PUT", 4);
// Tags up to this length are written whole also on split lines.
constexpr std::size_t kLongestSafeTag = 240;
constexpr int kMaxPuts = 64;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

std::string trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string key(std::string_view name) {
    std::string out = trimmed(name);
    for (char& c : out) {
        c = lower(c);
    }
    return out;
}

bool sameName(std::string_view a, std::string_view b) {
    return key(a) == key(b);
}

// "<base> Line<digits>", in any letter case: the form the writer gives the pieces of a long value.
bool looksLikePiece(std::string_view tag) {
    std::size_t digits = tag.size();
    while (digits > 0 && tag[digits - 1] >= '0' && tag[digits - 1] <= '9') {
        --digits;
    }
    constexpr std::string_view kSuffix = " line";
    return digits < tag.size() && digits >= kSuffix.size() &&
           key(tag.substr(digits - kSuffix.size() + 1, kSuffix.size() - 1)) == "line" &&
           tag[digits - kSuffix.size()] == ' ';
}

bool quoteForm(std::string_view value) {
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

// The name with its ASCII letters' case flipped where `mask` says, and blanks around it.
std::string variant(const std::string& name, std::uint8_t mask) {
    std::string out = (mask & 0x80) != 0 ? " \t" : "";
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (((mask >> (i % 7)) & 1) != 0) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            } else if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        out += c;
    }
    if ((mask & 0x40) != 0) {
        out += "  ";
    }
    return out;
}

struct Lookup {
    int stringResult = 0;
    std::string text;
    int intResult = 0;
    std::int32_t number = 0;

    bool operator==(const Lookup&) const = default;
};

Lookup lookUp(const IniDocument& doc, const std::string& section, const std::string& tag) {
    Lookup l;
    l.stringResult = doc.getString(section, tag, l.text);
    l.number = 0x5A5A5A5A;
    l.intResult = doc.getInt(section, tag, l.number);
    return l;
}

void checkSameLookup(const IniDocument& a, const IniDocument& b, const std::string& section,
                     const std::string& tag, const char* what) {
    const Lookup x = lookUp(a, section, tag);
    const Lookup y = lookUp(b, section, tag);
    QV_FUZZ_CHECK(x == y, "%s: [%s] %s reads (%d \"%s\" %d %d) before and (%d \"%s\" %d %d) after",
                  what, section.c_str(), tag.c_str(), x.stringResult, x.text.c_str(), x.intResult,
                  x.number, y.stringResult, y.text.c_str(), y.intResult, y.number);
}

// What a look-up promises on one document: the answer does not depend on letter case or
// surrounding blanks, a buffer gets a prefix that fits, and the getters' results are theirs.
void checkLookups(const IniDocument& doc, const std::string& section, const std::string& tag,
                  std::uint8_t mask, std::size_t bufferSize) {
    const Lookup plain = lookUp(doc, section, tag);
    QV_FUZZ_CHECK(plain.stringResult == qv::INI_FOUND || plain.stringResult == qv::INI_NOT_FOUND,
                  "getString gave %d", plain.stringResult);
    QV_FUZZ_CHECK(plain.stringResult == qv::INI_FOUND || plain.text.empty(),
                  "a missing item gave text");
    QV_FUZZ_CHECK(plain.intResult == qv::INI_FOUND || plain.intResult == qv::INI_NOT_FOUND ||
                      plain.intResult == qv::INI_ERR_NOT_INTEGER,
                  "getInt gave %d", plain.intResult);
    QV_FUZZ_CHECK(plain.intResult == qv::INI_FOUND || plain.number == 0x5A5A5A5A,
                  "getInt changed the value without finding an integer");
    QV_FUZZ_CHECK(plain.stringResult == qv::INI_FOUND || plain.intResult == qv::INI_NOT_FOUND,
                  "getInt finds [%s] %s, getString does not", section.c_str(), tag.c_str());
    // getInt calls a value of only white space missing; nothing else that exists.
    QV_FUZZ_CHECK(plain.stringResult != qv::INI_FOUND || plain.intResult != qv::INI_NOT_FOUND ||
                      trimmed(plain.text).empty(),
                  "getInt misses [%s] %s = \"%s\"", section.c_str(), tag.c_str(),
                  plain.text.c_str());
    const Lookup other = lookUp(doc, variant(section, mask), variant(tag, mask >> 1));
    QV_FUZZ_CHECK(other == plain, "[%s] %s reads differently in other case or with blanks",
                  section.c_str(), tag.c_str());

    std::string cut = "stale";
    const int result = doc.getStringIntoBuffer(section, tag, cut, bufferSize);
    QV_FUZZ_CHECK(result == plain.stringResult, "the buffered getter gave %d, getString %d", result,
                  plain.stringResult);
    const std::size_t room = bufferSize - 1;
    const bool fits = plain.text.size() <= room;
    QV_FUZZ_CHECK(fits ? cut == plain.text
                       : cut.size() <= room && cut.size() + 3 >= room &&
                             plain.text.compare(0, cut.size(), cut) == 0,
                  "cut to %zu bytes: \"%s\" from \"%s\"", bufferSize, cut.c_str(),
                  plain.text.c_str());
}

// Tags of values joined from split pieces whose first piece is unquoted. Such a value may
// come out in the quoted form ("..."), and written back on one line unquoted, as values that
// were never strings are, it reads back as a quoted string without its quotes. Found by a scan
// of the text that errs on the side of finding too many.
std::set<std::string> unquotedJoinedTags(const std::string& text) {
    std::set<std::string> tags;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3), pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view whole = std::string_view(text).substr(pos, end - pos);
        pos = end + 1;
        const std::size_t separator = whole.find('=');
        if (separator == std::string_view::npos) {
            continue;
        }
        const std::string tag = trimmed(whole.substr(0, separator));
        if (!looksLikePiece(tag)) {
            continue;
        }
        const std::size_t digits = tag.find_last_not_of("0123456789") + 1;
        if (tag.find_first_not_of('0', digits) == std::string::npos ||
            tag.substr(tag.find_first_not_of('0', digits)) != "1") {
            continue;
        }
        const std::string_view cut = whole.substr(0, qv::kIniMaxReadLineLength);
        if (!quoteForm(trimmed(whole.substr(separator + 1))) ||
            (cut.size() > separator && !quoteForm(trimmed(cut.substr(separator + 1))))) {
            tags.insert(key(tag.substr(0, digits - 5)));
        }
    }
    return tags;
}

struct Line {
    std::string tag;  // empty for a section line
    std::string value;
};

struct Block {
    std::string name;
    std::vector<Line> items;
};

// The writer's text, taken apart. Its lines are "[name]", "tag = value" and empty ones; a tag
// holds no "=", so the first one separates.
std::vector<Block> blocksOf(const std::string& text) {
    std::vector<Block> blocks;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        QV_FUZZ_CHECK(end != std::string::npos, "written text does not end with CR LF");
        const std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[') {
            QV_FUZZ_CHECK(line.back() == ']', "section line without ]: %s", line.c_str());
            blocks.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        const std::size_t separator = line.find(" = ");
        QV_FUZZ_CHECK(separator != std::string::npos && !blocks.empty(),
                      "written line is no item: %s", line.c_str());
        blocks.back().items.push_back({line.substr(0, separator), line.substr(separator + 3)});
    }
    return blocks;
}

// Whether the first section of this name reads back as it was after a write.
bool sectionSurvivesWrite(const IniDocument& doc, const std::vector<Block>& blocks,
                          const std::string& section) {
    for (const std::string& tag : doc.tags(section)) {
        if (tag.size() > kLongestSafeTag || looksLikePiece(tag)) {
            return false;
        }
    }
    for (const Block& block : blocks) {
        if (!sameName(block.name, section)) {
            continue;
        }
        for (const Line& line : block.items) {
            // A piece of a string value is always quoted; one that is not belongs to a long
            // unquoted value.
            if (looksLikePiece(line.tag) && !quoteForm(line.value)) {
                return false;
            }
        }
        return true;
    }
    return true;
}

bool documentSurvivesWrite(const std::vector<Block>& blocks) {
    for (const Block& block : blocks) {
        for (const Line& line : block.items) {
            if (line.tag.size() > kLongestSafeTag || looksLikePiece(line.tag)) {
                return false;
            }
        }
    }
    return true;
}

void checkNamesAsStored(const IniDocument& doc) {
    for (const std::string& section : doc.sectionNames()) {
        QV_FUZZ_CHECK(!section.empty() && trimmed(section) == section,
                      "section name \"%s\" empty or with blanks around it", section.c_str());
        for (const std::string& tag : doc.tags(section)) {
            QV_FUZZ_CHECK(!tag.empty() && trimmed(tag) == tag && tag.find('=') == std::string::npos,
                          "tag \"%s\" empty, with blanks around it or with =", tag.c_str());
        }
    }
}

// A name the format can carry: no line ends, something besides blanks, and for tags no "=",
// not read as a section or comment line and not of the split-piece form.
std::string carriedName(std::string name, bool isTag) {
    name = name.substr(0, kLongestSafeTag - 2);
    for (char& c : name) {
        if (c == '\r' || c == '\n' || c == '\0' || (isTag && c == '=')) {
            c = '_';
        }
    }
    if (trimmed(name).empty()) {
        name += 'k';
    }
    if (isTag) {
        const std::string t = trimmed(name);
        if (t.front() == '[' || t.front() == ';') {
            name.insert(0, 1, 'k');
        }
        if (looksLikePiece(trimmed(name))) {
            name += 'x';
        }
    }
    return name;
}

struct Expected {
    std::string section;  // as last put, to look it up by
    std::string tag;
    bool isInt = false;
    std::string text;
    std::int32_t number = 0;
    std::uint8_t mask = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t marker = input.find(kPutMarker);
    const std::string text(input.substr(0, marker));
    const std::string_view puts =
        marker == std::string_view::npos ? std::string_view() : input.substr(marker + 4);
    qv::fuzz::FuzzInput in(reinterpret_cast<const std::uint8_t*>(puts.data()), puts.size());

    // Read, write, read again.
    IniDocument first;
    first.parse(text);
    checkNamesAsStored(first);
    const std::string firstText = first.toText();
    const std::vector<Block> blocks = blocksOf(firstText);
    IniDocument second;
    second.parse(firstText);
    checkNamesAsStored(second);

    const std::set<std::string> joinedUnquoted = unquotedJoinedTags(text);
    std::vector<std::pair<std::string, std::string>> documentItems;
    std::uint8_t mask = 0x35;
    for (const std::string& section : first.sectionNames()) {
        const bool survives = sectionSurvivesWrite(first, blocks, section);
        for (const std::string& tag : first.tags(section)) {
            documentItems.emplace_back(section, tag);
            mask = static_cast<std::uint8_t>(mask * 31 + 7);
            checkLookups(first, section, tag, mask, 1 + mask % 40);
            if (survives && joinedUnquoted.count(key(tag)) == 0) {
                checkSameLookup(first, second, section, tag, "read, written and read again");
            }
        }
    }
    const bool wholeDocumentSurvives = documentSurvivesWrite(blocks) && joinedUnquoted.empty();
    if (wholeDocumentSurvives) {
        QV_FUZZ_CHECK(second.toText() == firstText, "the second write differs from the first");
    }

    // Puts, into the document read when it survives a write, else into a new one.
    IniDocument doc;
    if (wholeDocumentSurvives) {
        doc = first;
    }
    std::map<std::pair<std::string, std::string>, Expected> expected;
    std::vector<std::string> sectionPool = first.sectionNames();
    std::vector<std::string> tagPool;
    for (const auto& item : documentItems) {
        tagPool.push_back(item.second);
    }
    auto pick = [&in](int source, std::vector<std::string>& pool, bool isTag) {
        if (source >= 2 && !pool.empty()) {
            const std::string& chosen = pool[in.byte() % pool.size()];
            return source == 3 ? variant(chosen, in.byte()) : chosen;
        }
        return carriedName(in.text(in.byte() % (source == 0 ? 16 : 250)), isTag);
    };
    for (int n = 0; n < kMaxPuts && !in.empty(); ++n) {
        const std::uint8_t op = in.byte();
        std::string section = carriedName(pick((op >> 1) & 3, sectionPool, false), false);
        std::string tag = carriedName(pick((op >> 3) & 3, tagPool, true), true);
        sectionPool.push_back(section);
        tagPool.push_back(tag);
        Expected e{section, tag, (op & 1) != 0, {}, 0, in.byte()};
        if (e.isInt) {
            e.number = in.i32();
            e.text = std::to_string(e.number);
            QV_FUZZ_CHECK(doc.putInt(section, tag, e.number) == 0, "putInt failed");
        } else {
            e.text = in.text(in.u16() % 700);
            QV_FUZZ_CHECK(doc.putString(section, tag, e.text) == 0, "putString failed");
        }
        expected[{key(section), key(tag)}] = e;
    }

    IniDocument reread;
    reread.parse(doc.toText());
    checkNamesAsStored(reread);
    for (const auto& [k, e] : expected) {
        for (const IniDocument* d : {&doc, &reread}) {
            const char* when = d == &doc ? "as put" : "after a write and a read";
            std::string value;
            QV_FUZZ_CHECK(d->getString(e.section, e.tag, value) == qv::INI_FOUND && value == e.text,
                          "[%s] %s %s: \"%s\", put \"%s\"", e.section.c_str(), e.tag.c_str(), when,
                          value.c_str(), e.text.c_str());
            if (e.isInt) {
                std::int32_t number = 0;
                QV_FUZZ_CHECK(
                    d->getInt(e.section, e.tag, number) == qv::INI_FOUND && number == e.number,
                    "[%s] %s %s: integer %d, put %d", e.section.c_str(), e.tag.c_str(), when,
                    number, e.number);
            }
            checkLookups(*d, e.section, e.tag, e.mask, 1 + e.mask % 90);
        }
        checkSameLookup(doc, reread, e.section, e.tag, "put, written and read");
    }
    if (wholeDocumentSurvives) {
        for (const auto& [section, tag] : documentItems) {
            checkSameLookup(doc, reread, section, tag, "read, put into, written and read");
            if (expected.count({key(section), key(tag)}) == 0) {
                checkSameLookup(first, reread, section, tag, "an item no put replaced");
            }
        }
    }
    return 0;
}
