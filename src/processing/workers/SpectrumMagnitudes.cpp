#include "processing/workers/SpectrumMagnitudes.h"

#include "data/arrays/KernelLevel.h"
#include "platform/vector/VectorLog10.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelvara {
namespace {

// √(Re² + Im²) of the pairs first … last − 1, none halved. Built without errno for the
// square root (the sums are never negative).
void PlainMagnitudes(const double *bins,
                     double *magnitudes,
                     std::int32_t first,
                     std::int32_t last) noexcept
{
    for (std::int32_t k = first; k < last; ++k) {
        const double r = bins[2 * k];
        const double i = bins[2 * k + 1];
        magnitudes[k] = std::sqrt(r * r + i * i);
    }
}

#if defined(__x86_64__)
// The same four pairs at a time on 256-bit vectors: per value the same two squares, their
// sum and the correctly rounded root, so the same bits.
__attribute__((target("avx,avx2"))) void
MagnitudesV3(const double *bins, double *magnitudes, std::int32_t first, std::int32_t last) noexcept
{
    std::int32_t k = first;
    for (; k + 4 <= last; k += 4) {
        const __m256d a = _mm256_loadu_pd(bins + 2 * static_cast<std::ptrdiff_t>(k));
        const __m256d b = _mm256_loadu_pd(bins + 2 * static_cast<std::ptrdiff_t>(k) + 4);
        // Re² + Im² of pairs k, k + 2, k + 1, k + 3, put in order.
        const __m256d sums = _mm256_hadd_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b));
        _mm256_storeu_pd(magnitudes + k, _mm256_sqrt_pd(_mm256_permute4x64_pd(sums, 0xD8)));
    }
    PlainMagnitudes(bins, magnitudes, k, last);
}
#endif

void Magnitudes(const double *bins,
                double *magnitudes,
                std::int32_t first,
                std::int32_t last) noexcept
{
#if defined(__x86_64__)
    if (ActiveKernelLevel() >= TKernelLevel::X86_64_V3) {
        MagnitudesV3(bins, magnitudes, first, last);
        return;
    }
#endif
    PlainMagnitudes(bins, magnitudes, first, last);
}

} // namespace

void HalvedZeroBinMagnitudes(const double *bins, double *magnitudes, std::int32_t count) noexcept
{
    if (count <= 0) {
        return;
    }
    const double re = bins[0] / 2;
    const double im = bins[1] / 2;
    magnitudes[0] = std::sqrt(re * re + im * im);
    Magnitudes(bins, magnitudes, 1, count);
}

void HalvedZeroBinDecibels(const double *bins, double *decibels, std::int32_t count) noexcept
{
    std::array<double, LogarithmPieceLength> logs;
    for (std::int32_t first = 0; first < count; first += LogarithmPieceLength) {
        const std::int32_t last = std::min(first + LogarithmPieceLength, count);
        if (first == 0) {
            HalvedZeroBinMagnitudes(bins, decibels, last);
        } else {
            Magnitudes(bins, decibels, first, last);
        }
        double *piece = decibels + first;
        const std::int32_t n = last - first;
        VectorLog10(piece, logs.data(), static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            piece[i] = piece[i] > 0 ? 20 * logs[i] : -1000;
        }
    }
}

} // namespace kelvara
