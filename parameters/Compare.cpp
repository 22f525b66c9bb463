/*
 * Reads and writes single values of a parameter set through the member pointers of the parameter
 * table, and lists where two sets differ. It also looks at the sensor's EEPROM without leaving it
 * running there: RAM is read, the EEPROM is loaded and read, then the first RAM set is written
 * back.
 */
#include "parameters/Compare.h"

#include "parameters/Transfer.h"

namespace qv {

std::uint16_t FieldValue(const ParameterSet& set, ParameterField field) {
    return set.*ParameterOf(field).member;
}

void SetFieldValue(ParameterSet& set, ParameterField field, std::uint16_t value) {
    set.*ParameterOf(field).member = value;
}

std::vector<ParameterField> DifferingFields(const ParameterSet& a, const ParameterSet& b) {
    std::vector<ParameterField> fields;
    // kParameterFields sets the order, so results come in wire order; equal sets give an empty
    // list.
    for (const ParameterField field : kParameterFields) {
        if (FieldValue(a, field) != FieldValue(b, field)) {
            fields.push_back(field);
        }
    }
    return fields;
}

EepromPeek ReadEepromUndisturbed(Context& ctx, Link& link) {
    EepromPeek peek;
    const std::optional<ParameterRead> ram = ReadParameterSet(ctx, link, MemoryTarget::Ram);
    // end keeps its default RamNotRead and nothing more is sent.
    if (!ram) {
        return peek;
    }
    peek.ram = ram->set;
    const std::optional<ParameterRead> eeprom = ReadParameterSet(ctx, link, MemoryTarget::Eeprom);
    // Even when the EEPROM's answer was lost the sensor may have loaded it: put RAM back anyway.
    const std::optional<std::uint16_t> restored =
        WriteParameterSet(ctx, link, peek.ram, MemoryTarget::Ram);
    // A nonzero reset count means the sensor put defaults into some fields, so RAM is not as it
    // was.
    if (!restored || *restored != 0) {
        peek.end = EepromPeekEnd::RamNotRestored;
        ctx.op.showStatus(ctx.text(kRamNotRestoredText));
        return peek;
    }
    // Checked only after the restore, so a failed restore outranks a lost EEPROM answer.
    if (!eeprom) {
        peek.end = EepromPeekEnd::EepromNotRead;
        ctx.op.showStatus(ctx.text(kRamRestoredText));
        return peek;
    }
    peek.end = EepromPeekEnd::Done;
    peek.eeprom = eeprom->set;
    peek.reset = eeprom->reset;
    return peek;
}

void ForgetSensorSets(Context& ctx) {
    ctx.known = SensorKnowledge{};
}

void ForgetSensorRam(Context& ctx) {
    // Knowledge of the EEPROM is kept.
    ctx.known.ram.reset();
}

}  // namespace qv
