#include "cli/Json.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace qv::cli {

namespace {

// The length of the UTF-8 sequence at `i`, or 0 when no valid one starts there.
std::size_t utf8Length(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not valid.
    static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        return 0;
    }
    return n;
}

// nlohmann-json's own replacement puts one U+FFFD for a cut sequence; a byte each tells the
// reader how much was lost, and is what the output has always held.
std::string validUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8Length(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

bool allValid(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8Length(text, i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

bool allStringsValid(const Json& value) {
    if (value.is_string()) {
        return allValid(value.get_ref<const std::string&>());
    }
    if (value.is_array()) {
        return std::all_of(value.begin(), value.end(),
                           [](const Json& element) { return allStringsValid(element); });
    }
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (!allValid(key) || !allStringsValid(member)) {
                return false;
            }
        }
    }
    return true;
}

Json withValidStrings(const Json& value) {
    if (value.is_string()) {
        return validUtf8(value.get_ref<const std::string&>());
    }
    if (value.is_array()) {
        Json array = Json::array();
        for (const Json& element : value) {
            array.push_back(withValidStrings(element));
        }
        return array;
    }
    if (value.is_object()) {
        Json object = Json::object();
        for (const auto& [key, member] : value.items()) {
            object[validUtf8(key)] = withValidStrings(member);
        }
        return object;
    }
    return value;
}

// nlohmann-json writes \b and \f as such, other control characters with lower-case digits, and
// DEL as it is; this writes all of them \uXXXX in upper case. Only string contents carry
// escapes or a DEL byte, so the text can be walked escape by escape.
std::string upperCaseEscapes(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '\x7F') {
            out += "\\u007F";
        } else if (c != '\\' || i + 1 >= json.size()) {
            out += c;
        } else if (json[i + 1] == 'b') {
            out += "\\u0008";
            ++i;
        } else if (json[i + 1] == 'f') {
            out += "\\u000C";
            ++i;
        } else if (json[i + 1] == 'u' && i + 5 < json.size()) {
            out += "\\u";
            for (std::size_t k = i + 2; k < i + 6; ++k) {
                const char d = json[k];
                out += d >= 'a' && d <= 'f' ? static_cast<char>(d - 'a' + 'A') : d;
            }
            i += 5;
        } else {
            out += c;
            out += json[i + 1];
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string JsonText(const Json& value) {
    // A copy only when some text needs mending: a long listing is then not held twice.
    if (allStringsValid(value)) {
        return upperCaseEscapes(
            value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
    }
    return upperCaseEscapes(
        withValidStrings(value).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
}

std::string JsonString(const std::string& text) {
    return JsonText(Json(text));
}

}  // namespace qv::cli
