#include "cli/WriteVerdict.h"

namespace qv::cli {

WriteVerdict JudgeWrite(int resets, const ParameterSet& sent, const ParameterSet& readBack) {
    // The sensor's own word comes first: a reply that counts resets is a reset, even when the
    // values read back happen to equal what was sent.
    if (resets > 0) {
        return WriteVerdict::ResetBySensor;
    }
    const bool same = sent.controlMode == readBack.controlMode && sent.onTime == readBack.onTime &&
                      sent.offTime == readBack.offTime && sent.outs == readBack.outs;
    return same ? WriteVerdict::Kept : WriteVerdict::ReadBackDiffers;
}

}  // namespace qv::cli
