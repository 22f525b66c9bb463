#pragma once

#include "core/State.h"

namespace qv::cli {

// What became of parameters written to the sensor, judged from its reply and the read-back;
// send and provision say the same for the same answers.
enum class WriteVerdict {
    Kept,             // read back as sent, and the sensor reported no reset
    ResetBySensor,    // the sensor's plausibility check reset values, on the write or the read
    ReadBackDiffers,  // read back otherwise than sent, without the sensor's word for it
};

// `resets`: the fields the sensor reported reset, on the write and the read-back together.
[[nodiscard]] WriteVerdict JudgeWrite(int resets, const ParameterSet& sent,
                                      const ParameterSet& readBack);

}  // namespace qv::cli
