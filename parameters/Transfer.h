#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/BilingualText.h"
#include "core/Context.h"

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

// Sensor -> operator: with EEPROM as the memory target the sensor first loads its EEPROM into
// RAM; then RAM is read into ctx.parameterSet and shown. Whether it worked shows in LinkOk;
// failures have been reported.
void GetPara(Context& ctx);

// `set` -> sensor RAM, then the EEPROM store when that is the memory target (the window's
// SendPara reads the page into the set first). Whether it worked shows in LinkOk; failures and
// the sensor's plausibility resets have been reported. Returns how many fields the sensor's
// plausibility check reset, or -1 when the write or the store was not answered.
int WriteParameterSet(Context& ctx, const ParameterSet& set);

// The wire half of GetPara: the sensor's parameters into ctx.parameterSet as they came, without
// showing them. Reports as GetPara does. Returns how many fields the sensor reset while
// loading its EEPROM (0 with RAM as the memory target), or -1 when an exchange failed.
int ReadParameterSet(Context& ctx);

}  // namespace qv
