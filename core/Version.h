#pragma once

namespace qv {

// The panel's version: the title of its window, the version its files carry and the firmware
// version a sensor must report to be accepted.
inline constexpr const char* kPanelVersion = "QUORVANE V1.0";
// The long form: the title's tooltip and the version a hardware info file carries (which a
// parameter-file load therefore takes as another version).
inline constexpr const char* kPanelLongVersion = "QUORVANE V1.0.0";

}  // namespace qv
