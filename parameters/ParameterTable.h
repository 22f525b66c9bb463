#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/BilingualText.h"
#include "core/State.h"

namespace qv {

// The four values of a set, in wire and file order.
enum class ParameterField { ControlMode, OnTime, OffTime, Outputs };

// What every part that names or moves a value of a set takes from here: the parameter file,
// the compare table, the tool's JSON and its record, the wire and the parameter page.
struct Parameter {
    ParameterField field;
    const char* fileItem;  // the item of the parameter file's "PARAMETER" section
    const char* jsonKey;   // its name in the tool's JSON and in the provisioning record
    std::uint16_t ParameterSet::*member;
    std::uint16_t defaultValue;  // taken when a parameter file lacks the item
    BilingualText rowName;       // its row in the panel's compare table
};

// In wire and file order, which is also the order of the missing-items list.
// clang-format off
inline constexpr std::array<Parameter, 4> kParameters = {{
    // field, file item, JSON key, member, default,
    //     compare row
    {ParameterField::ControlMode, "CONTROL MODE", "controlMode", &ParameterSet::controlMode, 0,
         {"Steuermodus", "Control mode"}},
    {ParameterField::OnTime,      "ON TIME",      "onTime",      &ParameterSet::onTime,      500,
         {"Einschaltzeit", "On time"}},
    {ParameterField::OffTime,     "OFF TIME",     "offTime",     &ParameterSet::offTime,     1,
         {"Ausschaltzeit", "Off time"}},
    {ParameterField::Outputs,     "OUTs",         "outs",        &ParameterSet::outs,        0,
         {"Ausgänge", "Outputs"}},
}};
// clang-format on

[[nodiscard]] constexpr const Parameter& ParameterOf(ParameterField field) {
    return kParameters[static_cast<std::size_t>(field)];
}

// The fields alone, in the same order.
inline constexpr std::array<ParameterField, kParameters.size()> kParameterFields = [] {
    std::array<ParameterField, kParameters.size()> fields{};
    for (std::size_t i = 0; i < kParameters.size(); ++i) {
        fields[i] = kParameters[i].field;
    }
    return fields;
}();

static_assert(ParameterOf(ParameterField::ControlMode).field == ParameterField::ControlMode &&
                  ParameterOf(ParameterField::OnTime).field == ParameterField::OnTime &&
                  ParameterOf(ParameterField::OffTime).field == ParameterField::OffTime &&
                  ParameterOf(ParameterField::Outputs).field == ParameterField::Outputs,
              "kParameters is in the order of ParameterField");

}  // namespace qv
