#pragma once

#include <cstdint>

namespace kelvara {

// The amplitudes of `count` bins of a transform output: magnitudes[k] := √(Re² + Im²) of
// the (Re, Im) pair k at `bins`, bin 0 first halved in both parts (it holds the mean, the
// other bins twice their share). bins is not changed. Vectorised; any thread.
void HalvedZeroBinMagnitudes(const double *bins, double *magnitudes, std::int32_t count) noexcept;

} // namespace kelvara
