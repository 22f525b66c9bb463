#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/BilingualText.h"
#include "core/Context.h"
#include "core/Link.h"

namespace qv {

inline constexpr int kParameterPayloadSize = 8;

// The reports after the sensor's plausibility check replaced parameters by their defaults.
inline constexpr BilingualText kWriteRamPlausibilityText{
    " Plausibilitaets-Check der Parameter im RAM fehlgeschlagen, wurden auf Voreinstellung "
    "gesetzt!",
    " Parameter in RAM did not pass plausibility check and were set to default value!"};
inline constexpr BilingualText kLoadEepromPlausibilityText{
    " Plausibilitaets-Check der Parameter im EEPROM fehlgeschlagen, wurden auf Voreinstellung "
    "gesetzt!\n\n",
    " Parameter from EEPROM did not pass plausibility check and were set to default value!\n\n"};

// The set on the wire: controlMode, onTime, offTime, outs, each 16 bits, low byte first.
std::array<std::uint8_t, kParameterPayloadSize> EncodeParameterSet(const ParameterSet& set);
ParameterSet DecodeParameterSet(const std::uint8_t* payload);

// The plausibility report: title, line break, the count as an unsigned number, the text.
std::string PlausibilityReport(int language, std::uint16_t count, const BilingualText& text);

// What a read of the sensor's parameters gave: the set as it came, and how many fields the
// sensor's plausibility check reset while loading its EEPROM (0 when reading RAM).
struct [[nodiscard]] ParameterRead {
    ParameterSet set;
    std::uint16_t reset = 0;
};

// The sensor's parameters from `from`, as they came, without showing them: with EEPROM the
// sensor first loads its EEPROM into RAM (and a plausibility reset is shown in the status), then
// RAM is read; any other target reads RAM. nullopt when an exchange failed, which has reported.
[[nodiscard]] std::optional<ParameterRead> ReadParameterSet(Context& ctx, Link& link,
                                                            MemoryTarget from);

// Sensor -> operator: ReadParameterSet, then the set is shown and returned. nullopt when an
// exchange failed (LinkOk is 0 then).
[[nodiscard]] std::optional<ParameterSet> GetPara(Context& ctx, Link& link, MemoryTarget from);

// `set` -> sensor RAM, then the EEPROM store when `to` is the EEPROM (the window's SendPara
// reads the page into the set first). Failures and the sensor's plausibility resets have been
// reported. Returns how many fields the sensor's plausibility check reset, or nullopt when the
// write or the store was not answered.
[[nodiscard]] std::optional<std::uint16_t> WriteParameterSet(Context& ctx, Link& link,
                                                             const ParameterSet& set,
                                                             MemoryTarget to);

}  // namespace qv
