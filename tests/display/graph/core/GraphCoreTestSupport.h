#pragma once

#include <limits>

namespace kelvara::test {

// A quiet NaN, for cases where a value is missing or undefined.
inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();

} // namespace kelvara::test
