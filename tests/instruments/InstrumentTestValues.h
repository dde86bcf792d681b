#pragma once

#include "instruments/settings/FixedPoint.h"
#include "foundation/UIEnumerations.h"

#include <cstdint>
#include <limits>

// Values the instrument tests write their cases in: one hertz and one megahertz in the
// fixed-point frequency format, the finest step of a fixed-point setting, the largest
// setting, the settings groups and the instrument's own side of its settings.
namespace kelvara::test::values {

inline constexpr std::int64_t Hz = std::int64_t{1} << FixedFrequencyBits;
inline constexpr std::int64_t MHz = 1000000 * Hz;
inline constexpr std::int64_t Fine = std::int64_t{1} << 52;
inline constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr auto Cur = TSettingsGroupEx::sgCur;
inline constexpr auto Next = TSettingsGroupEx::sgNext;
inline constexpr auto Device = TSettingsGroupEx::sgDevice;

inline constexpr auto HW = THWTR::htHW;

} // namespace kelvara::test::values
