#pragma once

#include <vector>

namespace kelvara {

// The ways the column kernels scan the samples of a column for their extremes: one sample
// at a time, 16 bytes at a time, 32 bytes at a time. All give the same extremes.
enum class TColumnScanPath { cspPlain, cspSse2, cspAvx2 };

// The paths this processor runs, narrowest first.
std::vector<TColumnScanPath> SupportedColumnScanPaths();

// Makes the column kernels use path (one this processor runs) and returns the path used
// before; the widest one is used from the start. Not for use while a kernel runs.
TColumnScanPath UseColumnScanPath(TColumnScanPath path) noexcept;

// The path in use. The XY mapping takes its vector width from it too (16 bytes on the
// plain path).
TColumnScanPath ColumnScanPath() noexcept;

} // namespace kelvara
