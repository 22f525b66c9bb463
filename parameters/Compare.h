#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/BilingualText.h"
#include "core/Context.h"
#include "core/Link.h"
#include "parameters/ParameterTable.h"

namespace qv {

[[nodiscard]] std::uint16_t FieldValue(const ParameterSet& set, ParameterField field);
void SetFieldValue(ParameterSet& set, ParameterField field, std::uint16_t value);
// The fields whose values differ, in wire order.
[[nodiscard]] std::vector<ParameterField> DifferingFields(const ParameterSet& a,
                                                          const ParameterSet& b);

// The status lines after an undisturbing EEPROM read failed once the EEPROM had been loaded.
inline constexpr BilingualText kRamNotRestoredText{
    "\nDas RAM des Sensors konnte nicht zurückgeschrieben werden: der Sensor arbeitet jetzt mit "
    "den Werten aus seinem EEPROM.\n",
    "\nThe sensor's RAM could not be put back: the sensor now runs the values from its "
    "EEPROM.\n"};
inline constexpr BilingualText kRamRestoredText{
    "\nDas RAM des Sensors wurde auf die vorherigen Werte zurückgeschrieben.\n",
    "\nThe sensor's RAM was put back to the values it ran before.\n"};

// How an undisturbing read of the EEPROM ended.
enum class EepromPeekEnd {
    Done,
    RamNotRead,      // the first read of RAM failed; nothing else was sent
    EepromNotRead,   // loading or reading the EEPROM failed; RAM was put back
    RamNotRestored,  // RAM could not be put back: the sensor may run its EEPROM values
};

struct [[nodiscard]] EepromPeek {
    EepromPeekEnd end = EepromPeekEnd::RamNotRead;
    ParameterSet ram;     // what the sensor ran (valid unless RamNotRead)
    ParameterSet eeprom;  // what loading the EEPROM gave (valid when Done)
    // How many fields the sensor's plausibility check reset while loading the EEPROM.
    std::uint16_t reset = 0;
};

// Reads the sensor's RAM and its EEPROM and leaves the RAM as it was: ReadRam, LoadEeprom,
// ReadRam, then WriteRam with the values read first. For those few milliseconds the sensor runs
// its EEPROM values. Link failures are reported as any other; after one that came once the
// EEPROM had been loaded, RAM is put back once more and the status says whether that worked.
[[nodiscard]] EepromPeek ReadEepromUndisturbed(Context& ctx, Link& link);

// Forgets what is known of the sensor's RAM and EEPROM: a new connection, another sensor, or
// going offline.
void ForgetSensorSets(Context& ctx);
// Forgets only the RAM: the sensor may have been switched off and on.
void ForgetSensorRam(Context& ctx);

}  // namespace qv
