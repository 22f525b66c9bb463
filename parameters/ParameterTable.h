#pragma once

#include <array>
#include <cstdint>

#include "core/State.h"

namespace qv {

// The four values of a set, in wire and file order.
enum class ParameterField { ControlMode, OnTime, OffTime, Outputs };

// What every part that names or moves a value of a set takes from here: the parameter file,
// the compare table, the tool's JSON and its record, the wire.
struct Parameter {
    ParameterField field;
    const char* fileItem;  // the item of the parameter file's "PARAMETER" section
    const char* jsonKey;   // its name in the tool's JSON and in the provisioning record
    std::uint16_t ParameterSet::*member;
    std::uint16_t defaultValue;  // taken when a parameter file lacks the item
};

// In wire and file order, which is also the order of the missing-items list.
inline constexpr std::array<Parameter, 4> kParameters = {{
    {ParameterField::ControlMode, "CONTROL MODE", "controlMode", &ParameterSet::controlMode, 0},
    {ParameterField::OnTime, "ON TIME", "onTime", &ParameterSet::onTime, 500},
    {ParameterField::OffTime, "OFF TIME", "offTime", &ParameterSet::offTime, 1},
    {ParameterField::Outputs, "OUTs", "outs", &ParameterSet::outs, 0},
}};

[[nodiscard]] constexpr const Parameter& ParameterOf(ParameterField field) {
    return kParameters[static_cast<std::size_t>(field)];
}

static_assert(ParameterOf(ParameterField::ControlMode).field == ParameterField::ControlMode &&
                  ParameterOf(ParameterField::OnTime).field == ParameterField::OnTime &&
                  ParameterOf(ParameterField::OffTime).field == ParameterField::OffTime &&
                  ParameterOf(ParameterField::Outputs).field == ParameterField::Outputs,
              "kParameters is in the order of ParameterField");

}  // namespace qv
