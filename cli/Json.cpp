#include "cli/Json.h"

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

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = utf8Length(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(text, i, n);
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
        i += n;
    }
    return out + "\"";
}

JsonObject& JsonObject::raw(const std::string& key, const std::string& json) {
    if (!members_.empty()) {
        members_ += ",";
    }
    members_ += JsonString(key) + ":" + json;
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, const std::string& value) {
    return raw(key, JsonString(value));
}

JsonObject& JsonObject::add(const std::string& key, const char* value) {
    return raw(key, JsonString(value));
}

JsonObject& JsonObject::add(const std::string& key, std::int64_t value) {
    return raw(key, std::to_string(value));
}

JsonObject& JsonObject::add(const std::string& key, bool value) {
    return raw(key, value ? "true" : "false");
}

JsonObject& JsonObject::add(const std::string& key, const JsonObject& value) {
    return raw(key, value.text());
}

JsonObject& JsonObject::add(const std::string& key, const std::vector<std::string>& values) {
    std::string json = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        json += (i == 0 ? "" : ",") + JsonString(values[i]);
    }
    return raw(key, json + "]");
}

JsonObject& JsonObject::add(const std::string& key, const std::vector<JsonObject>& values) {
    std::string json = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        json += (i == 0 ? "" : ",") + values[i].text();
    }
    return raw(key, json + "]");
}

JsonObject& JsonObject::append(const JsonObject& other) {
    if (!other.members_.empty()) {
        members_ += (members_.empty() ? "" : ",") + other.members_;
    }
    return *this;
}

JsonObject& JsonObject::addNull(const std::string& key) {
    return raw(key, "null");
}

}  // namespace qv::cli
