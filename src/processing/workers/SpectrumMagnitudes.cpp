#include "processing/workers/SpectrumMagnitudes.h"

#include <cmath>

namespace kelvara {

void HalvedZeroBinMagnitudes(const double *bins, double *magnitudes, std::int32_t count) noexcept
{
    if (count <= 0) {
        return;
    }
    const double re = bins[0] / 2;
    const double im = bins[1] / 2;
    magnitudes[0] = std::sqrt(re * re + im * im);
    // Built without errno for the square root (the sums are never negative), so that the
    // loop runs on the vector unit.
    for (std::int32_t k = 1; k < count; ++k) {
        const double r = bins[2 * k];
        const double i = bins[2 * k + 1];
        magnitudes[k] = std::sqrt(r * r + i * i);
    }
}

} // namespace kelvara
