#pragma once

#include <cstdint>
#include <string_view>

#include "cli/RecordLine.h"

namespace qv::cli {

// A line taken apart by nlohmann-json's SAX interface, which wrote the record: a record, or the
// byte, the field and the fault that make it none. Texts of the record are kept in `texts`.
[[nodiscard]] RecordLineRead ReadRecordClosely(std::string_view text, std::uint64_t number,
                                               RecordTexts& texts);

}  // namespace qv::cli
