#pragma once

#include <limits>

// Infinity and the quiet NaN under short names, for the tables of test cases. A test file
// takes them with using-declarations, which may stand in several files of one program.
namespace kelvara::test_values {

inline constexpr double Inf = std::numeric_limits<double>::infinity();
inline constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

} // namespace kelvara::test_values
