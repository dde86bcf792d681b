#pragma once

#include "foundation/UIEnumerations.h"

namespace kelvara::demo_detail {

// Short names of the settings kinds and groups that the demonstration instrument's files
// address its settings store with.
inline constexpr THWTR HW = THWTR::htHW;
inline constexpr THWTR TR = THWTR::htTR;
inline constexpr TSettingsGroupEx Cur = TSettingsGroupEx::sgCur;
inline constexpr TSettingsGroupEx Next = TSettingsGroupEx::sgNext;
inline constexpr TSettingsGroupEx Device = TSettingsGroupEx::sgDevice;

} // namespace kelvara::demo_detail
