#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace qv::cli {

// Members keep the order they were added in: scripts and tests read the output as text.
using Json = nlohmann::ordered_json;

// The version of the JSON the tool writes, in every object of --json and every record line.
// It grows when a field is renamed, removed or changes its type or meaning; new fields keep it.
inline constexpr int kSchemaVersion = 1;

// `value` as one line of JSON text, without spaces. Bytes of a string that are not valid UTF-8
// become U+FFFD, one for each byte, so the output always parses. Control characters are written
// \uXXXX with upper-case digits, as the tool has always written them.
std::string JsonText(const Json& value);

// `text` as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

}  // namespace qv::cli
