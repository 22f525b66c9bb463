/*
 * Holds an INI document in memory as a vector of sections, each a vector of items whose values
 * stay escaped as they stand in the file. Puts escape strings, find or append the section and
 * replace every item of the tag. toText writes the text with CRLF endings and splits long values
 * into numbered pieces; writeToFile hands that text to writeFileAtomically. readFromFile reads a
 * size-bounded regular file and gives it to parse, which rebuilds the sections, rejoins split
 * pieces and only then replaces sections_. Getters match trimmed names without regard to ASCII
 * case and take the first match.
 */
#include "ini/IniDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "ini/AtomicFile.h"
#include "ini/TextLimits.h"

namespace qv {
namespace {

// Longest tag written; toText cuts longer tags to this length.
constexpr std::size_t kMaxTagLength = 255;
// Leaves room for " Line" and four digits within kMaxTagLength.
constexpr std::size_t kMaxSplitTagLength = 246;
// Shared by toText, which writes piece tags, and splitPieceTag, which reads them back, so both
// sides agree on the form.
constexpr std::string_view kLineSuffix = " Line";

// The six characters isspace accepts in the C locale, without depending on the current locale.
bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Returns a view into the argument, so the source must outlive it; for example, " a\t" gives "a".
std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isWhiteSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && isWhiteSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Only A to Z are folded; bytes of 128 and above compare exactly, so non-ASCII names match byte
// for byte.
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Every section and tag lookup goes through this, so "Main" and "MAIN" name the same section.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for anything that is not a hex digit; unescapeIniString tests for that before using
// the value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Recognises the tag of one piece of a split value: "<base> Line<digits>".
bool splitPieceTag(std::string_view tag, std::string_view& base, unsigned long& number) {
    // Walks back over the trailing digits. For "Path Line0002", digits stops at 9, " Line"
    // precedes it, base is "Path" and number is 2. "Path Line" (no digits) and "Line1" (too short
    // for the suffix) are refused.
    std::size_t digits = tag.size();
    while (digits > 0 && isDigit(tag[digits - 1])) {
        --digits;
    }
    if (digits == tag.size() || digits < kLineSuffix.size() ||
        tag.substr(digits - kLineSuffix.size(), kLineSuffix.size()) != kLineSuffix) {
        return false;
    }
    // A base that is only blanks, as in " Line0001", is not a piece.
    base = trim(tag.substr(0, digits - kLineSuffix.size()));
    if (base.empty()) {
        return false;
    }
    number = 0;
    for (std::size_t i = digits; i < tag.size(); ++i) {
        // Saturates: a number this large never continues a run.
        number = std::min<unsigned long>(number * 10 + static_cast<unsigned long>(tag[i] - '0'),
                                         100000000UL);
    }
    return true;
}

// Pads to four digits, so 3 gives "0003"; from 10000 on the number simply grows longer. The buffer
// holds any size_t.
std::string pieceNumber(std::size_t k) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%04zu", k);
    return digits;
}

}  // namespace

// Bytes of 128 and above pass unchanged, so UTF-8 text is kept as it is. For example, a"b followed
// by a LF becomes a\"b\n.
std::string escapeIniString(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                // A NUL byte is kept as "\x00" too, so that nothing in a value is lost.
                if (code < 32 || code == 127) {
                    out += "\\x";
                    out += kHex[code >> 4];
                    out += kHex[code & 0x0F];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// An unknown escape keeps only the character after the backslash: "\q" gives "q" and "\\" gives
// one backslash.
std::string unescapeIniString(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 == text.size()) {
            break;  // a single backslash at the very end is dropped
        }
        const char next = text[++i];
        switch (next) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x':
                // Needs two hex digits that both exist. "\x4" at the end gives "x", and the loop
                // then copies "4", so the result is "x4".
                if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                    hexValue(text[i + 2]) >= 0) {
                    out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
                    i += 2;
                } else {
                    out += 'x';
                }
                break;
            default:
                out += next;
        }
    }
    return out;
}

IniDocument::IniDocument() = default;

void IniDocument::clear() {
    sections_.clear();
}

// The section name and tag are stored trimmed. A new section or item is appended, which keeps
// first-put order.
void IniDocument::put(const std::string& section, const std::string& tag, std::string rawValue,
                      bool quoted) {
    const std::string_view name = trim(section);
    const std::string_view key = trim(tag);

    auto sectionIt = std::find_if(sections_.begin(), sections_.end(),
                                  [&](const Section& s) { return equalsIgnoreCase(s.name, name); });
    if (sectionIt == sections_.end()) {
        // A section keeps the spelling it first had; later puts in another case reuse it.
        sections_.push_back(Section{std::string(name), {}});
        sectionIt = std::prev(sections_.end());
    }
    std::vector<Item>& items = sectionIt->items;
    // The whole item, tag included, replaces the old one, so the tag takes the spelling of the
    // latest put.
    Item item{std::string(key), std::move(rawValue), quoted};

    auto matches = [&](const Item& existing) { return equalsIgnoreCase(existing.tag, key); };
    const auto first = std::find_if(items.begin(), items.end(), matches);
    if (first == items.end()) {
        items.push_back(std::move(item));
        return;
    }
    *first = std::move(item);
    // Later items of the same tag, for instance duplicates read from a file, are erased so that
    // exactly one remains.
    items.erase(std::remove_if(std::next(first), items.end(), matches), items.end());
}

// String values are stored escaped and marked quoted. The quotes keep leading and trailing blanks
// through parse, which trims before it removes quotes.
int IniDocument::putString(const std::string& section, const std::string& tag,
                           const std::string& value) {
    try {
        put(section, tag, escapeIniString(value), true);
        return 0;
    } catch (const std::bad_alloc&) {
        return INI_ERR_OUT_OF_MEMORY;
    }
}

// Integers are stored as plain decimal text without quotes.
int IniDocument::putInt(const std::string& section, const std::string& tag, std::int32_t value) {
    try {
        put(section, tag, std::to_string(value), false);
        return 0;
    } catch (const std::bad_alloc&) {
        return INI_ERR_OUT_OF_MEMORY;
    }
}

// Each section is written as "[name]", then its items, then a blank line. A value of up to
// kIniMaxValueLineLength bytes stays on one line. A 200-byte value becomes pieces 0001 (bytes 0 to
// 79), 0002 (80 to 159) and 0003 (160 to 199), each quoted on its own.
std::string IniDocument::toText() const {
    static constexpr std::string_view kLineEnd = "\r\n";
    std::string out;
    for (const Section& section : sections_) {
        out += '[';
        out += section.name;
        out += ']';
        out += kLineEnd;
        for (const Item& item : section.items) {
            const std::string_view quote = item.quoted ? "\"" : "";
            if (item.value.size() <= kIniMaxValueLineLength) {
                out += std::string_view(item.tag).substr(0, kMaxTagLength);
                out += " = ";
                out += quote;
                out += item.value;
                out += quote;
                out += kLineEnd;
                continue;
            }
            // A cut may fall inside an escape such as "\x1f"; parse joins the pieces before any
            // unescaping, so the escape is whole again.
            std::size_t k = 1;
            for (std::size_t offset = 0; offset < item.value.size();
                 offset += kIniMaxValueLineLength, ++k) {
                out += std::string_view(item.tag).substr(0, kMaxSplitTagLength);
                out += kLineSuffix;
                out += pieceNumber(k);
                out += " = ";
                out += quote;
                out += std::string_view(item.value).substr(offset, kIniMaxValueLineLength);
                out += quote;
                out += kLineEnd;
            }
        }
        out += kLineEnd;
    }
    return out;
}

int IniDocument::writeToFile(const std::string& path) const {
    try {
        // toText may throw bad_alloc, which is caught below; writeFileAtomically reports its own
        // failures as return values.
        return writeFileAtomically(path, toText());
    } catch (const std::bad_alloc&) {
        return INI_ERR_OUT_OF_MEMORY;
    }
}

int IniDocument::readFromFile(const std::string& path) {
    // Only a regular file of a sensible size is read: a FIFO or a device picked in a file dialog
    // (or left where a settings file should be) must not block the program or fill its memory.
    // O_NONBLOCK keeps the open itself from waiting for a FIFO's writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return INI_ERR_OPEN;
    }
    // Closes the descriptor on every return path, including a thrown bad_alloc.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // The size is checked before reading and again while reading, because the file may grow in
    // between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > static_cast<off_t>(kIniMaxFileSize)) {
        return INI_ERR_OPEN;
    }
    try {
        std::string text;
        char chunk[8192];
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return INI_ERR_OPEN;
            }
            if (got == 0) {
                break;
            }
            text.append(chunk, static_cast<std::size_t>(got));
            if (text.size() > kIniMaxFileSize) {
                return INI_ERR_OPEN;  // it grew while being read
            }
        }
        // parse runs only after the whole file is read, so a read error leaves the current content
        // as it was.
        parse(text);
        return 0;
    } catch (const std::bad_alloc&) {
        return INI_ERR_OUT_OF_MEMORY;
    }
}

void IniDocument::parse(const std::string& text) {
    std::vector<Section> sections;

    // Items before the first section header are dropped.
    auto handleLine = [&sections](std::string_view line) {
        std::size_t start = 0;
        while (start < line.size() && isWhiteSpace(line[start])) {
            ++start;
        }
        line.remove_prefix(start);
        if (line.empty() || line.front() == ';') {
            return;  // comments are not kept: documents are only ever written from puts
        }
        if (line.front() == '[') {
            // The last ']' closes the name, so "[a]b]" names section "a]b". Anything but blanks
            // after it makes the line ignored.
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos || !trim(line.substr(close + 1)).empty()) {
                return;
            }
            const std::string_view name = trim(line.substr(1, close - 1));
            if (!name.empty()) {
                sections.push_back(Section{std::string(name), {}});
            }
            return;
        }
        // Only the first '=' separates, so "a = b=c" gives tag "a" and value "b=c".
        const std::size_t separator = line.find('=');
        if (separator == std::string_view::npos || sections.empty()) {
            return;
        }
        const std::string_view tag = trim(line.substr(0, separator));
        std::string_view value = trim(line.substr(separator + 1));
        // A line with an empty tag or an empty value adds no item.
        if (tag.empty() || value.empty()) {
            return;
        }
        bool quoted = false;
        // Quotes are removed only when both ends carry one; a lone '"' stays as the value.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
            quoted = true;
        }
        sections.back().items.push_back(Item{std::string(tag), std::string(value), quoted});
    };

    std::size_t pos = 0;
    // CR, LF and NUL end a line. A CRLF or LFCR pair counts as one break; other runs give empty
    // lines, which handleLine skips.
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != '\0') {
            ++end;
        }
        // A written piece line (a tag of at most 255 bytes, an 80-byte value and quotes) stays
        // well under this cut.
        handleLine(std::string_view(text).substr(pos, std::min(end - pos, kIniMaxReadLineLength)));
        if (end < text.size()) {
            const char first = text[end++];
            if (end < text.size() &&
                ((first == '\r' && text[end] == '\n') || (first == '\n' && text[end] == '\r'))) {
                ++end;
            }
        }
        pos = end;
    }

    // Values written as " Line0001", " Line0002", ... pieces become one item again.
    for (Section& section : sections) {
        std::vector<Item> joined;
        joined.reserve(section.items.size());
        const std::vector<Item>& items = section.items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::string_view base;
            unsigned long number = 0;
            // A run starts only at piece 1; a lone piece 2 stays an item under its own tag.
            if (!splitPieceTag(items[i].tag, base, number) || number != 1) {
                joined.push_back(items[i]);
                continue;
            }
            Item whole{std::string(base), items[i].value, items[i].quoted};
            unsigned long expected = 2;
            std::size_t next = i + 1;
            std::string_view nextBase;
            // Pieces join while their numbers go 2, 3, … and their base matches. With pieces 1, 2
            // and 4, the first two become "Path" and "Path Line0004" stays separate. The joined
            // item takes the quoted flag of piece 1.
            while (next < items.size() && splitPieceTag(items[next].tag, nextBase, number) &&
                   number == expected && equalsIgnoreCase(nextBase, base)) {
                whole.value += items[next].value;
                ++expected;
                ++next;
            }
            joined.push_back(std::move(whole));
            // Resumes the loop at the first item not taken into the run.
            i = next - 1;
        }
        section.items = std::move(joined);
    }

    // sections_ changes only here, so a bad_alloc thrown earlier leaves the old content in place.
    sections_ = std::move(sections);
}

// Returns the first section that matches in document order; later duplicates from a file are never
// reached.
const IniDocument::Section* IniDocument::findSection(const std::string& name) const {
    const std::string_view wanted = trim(name);
    for (const Section& section : sections_) {
        if (equalsIgnoreCase(section.name, wanted)) {
            return &section;
        }
    }
    return nullptr;
}

const IniDocument::Item* IniDocument::findItem(const std::string& section,
                                               const std::string& tag) const {
    const Section* found = findSection(section);
    if (found == nullptr) {
        return nullptr;
    }
    const std::string_view wanted = trim(tag);
    for (const Item& item : found->items) {
        if (equalsIgnoreCase(item.tag, wanted)) {
            return &item;
        }
    }
    return nullptr;
}

int IniDocument::getStringIntoBuffer(const std::string& section, const std::string& tag,
                                     std::string& value, std::size_t bufferSize) const {
    // Cleared first, so a missing item leaves "".
    value.clear();
    const Item* item = findItem(section, tag);
    if (item == nullptr) {
        return INI_NOT_FOUND;
    }
    try {
        // Every value is unescaped, quoted or not. A bufferSize of 0 gives a limit of 0; otherwise
        // one byte is left for a terminator.
        value =
            LenientUtf8Prefix(unescapeIniString(item->value), bufferSize == 0 ? 0 : bufferSize - 1);
    } catch (const std::bad_alloc&) {
        value.clear();
        return INI_ERR_OUT_OF_MEMORY;
    }
    return INI_FOUND;
}

int IniDocument::getString(const std::string& section, const std::string& tag,
                           std::string& value) const {
    // A limit of the largest size_t less one places no bound on any string that can exist.
    return getStringIntoBuffer(section, tag, value, std::numeric_limits<std::size_t>::max());
}

int IniDocument::getInt(const std::string& section, const std::string& tag,
                        std::int32_t& value) const {
    const Item* item = findItem(section, tag);
    if (item == nullptr) {
        return INI_NOT_FOUND;
    }
    // Blanks around the number are allowed; anything else beside it makes it no number.
    const std::string_view text = trim(item->value);
    if (text.empty()) {
        return INI_NOT_FOUND;
    }
    const ParsedDecimal parsed = ParseDecimalPrefix(text);
    const std::optional<std::int32_t> number = parsed.exactInt32();
    // The number must use up the whole trimmed text and fit in 32 bits; "12x" or a value beyond
    // the int32 range gives INI_ERR_NOT_INTEGER.
    if (parsed.end != text.size() || !number) {
        return INI_ERR_NOT_INTEGER;
    }
    value = *number;
    return INI_FOUND;
}

std::vector<std::string> IniDocument::sectionNames() const {
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const Section& section : sections_) {
        names.push_back(section.name);
    }
    return names;
}

// Split pieces are already rejoined by parse, so only the base tag appears.
std::vector<std::string> IniDocument::tags(const std::string& section) const {
    std::vector<std::string> result;
    if (const Section* found = findSection(section)) {
        for (const Item& item : found->items) {
            result.push_back(item.tag);
        }
    }
    return result;
}

bool IniDocument::hasSection(const std::string& section) const {
    return findSection(section) != nullptr;
}

bool IniDocument::hasItem(const std::string& section, const std::string& tag) const {
    return findItem(section, tag) != nullptr;
}

}  // namespace qv
