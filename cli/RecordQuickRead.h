#pragma once

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/RecordLine.h"

namespace qv::cli {

// The record of a line, when simdjson takes it as JSON and every field is as the record holds
// it; nothing for any line with something to refuse.
[[nodiscard]] std::optional<RecordLine> ReadRecordQuickly(simdjson::dom::parser& parser,
                                                          std::string_view text,
                                                          std::uint64_t number);

}  // namespace qv::cli
