#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::cli {

// A JSON text built member by member, in the order given. Strings are escaped as JSON requires;
// bytes that are not valid UTF-8 become U+FFFD, so the output always parses.
class JsonObject {
  public:
    JsonObject& add(const std::string& key, const std::string& value);
    JsonObject& add(const std::string& key, const char* value);
    JsonObject& add(const std::string& key, std::int64_t value);
    JsonObject& add(const std::string& key, int value) { return add(key, std::int64_t{value}); }
    JsonObject& add(const std::string& key, bool value);
    JsonObject& add(const std::string& key, const JsonObject& value);
    JsonObject& add(const std::string& key, const std::vector<std::string>& values);
    JsonObject& add(const std::string& key, const std::vector<JsonObject>& values);
    // A member that is present with the value null.
    JsonObject& addNull(const std::string& key);
    // The members of `other`, after this one's.
    JsonObject& append(const JsonObject& other);

    std::string text() const { return "{" + members_ + "}"; }

  private:
    JsonObject& raw(const std::string& key, const std::string& json);
    std::string members_;
};

// `text` as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

}  // namespace qv::cli
