#pragma once

namespace kelvara::test {

// A value no transform produces, written around output buffers to catch writes out of bounds.
inline constexpr double Guard = -777.25;

} // namespace kelvara::test
