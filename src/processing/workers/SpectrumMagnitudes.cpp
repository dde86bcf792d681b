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

#if defined(__x86_64__)
// DecibelsOfPiece four at a time: the same product 20·log and the same test, so the same
// bits.
__attribute__((target("avx,avx2"))) std::int32_t
DecibelsV3(double *values, const double *logs, std::int32_t n) noexcept
{
    const __m256d twenty = _mm256_set1_pd(20);
    const __m256d none = _mm256_set1_pd(-1000);
    const __m256d zero = _mm256_setzero_pd();
    std::int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d amplitude = _mm256_loadu_pd(values + i);
        const __m256d decibels = _mm256_mul_pd(twenty, _mm256_loadu_pd(logs + i));
        const __m256d positive = _mm256_cmp_pd(amplitude, zero, _CMP_GT_OQ);
        _mm256_storeu_pd(values + i, _mm256_blendv_pd(none, decibels, positive));
    }
    return i;
}
#endif

// values[i] := 20·logs[i] where the amplitude values[i] is above 0, else −1000.
void DecibelsOfPiece(double *values, const double *logs, std::int32_t n) noexcept
{
    std::int32_t i = 0;
#if defined(__x86_64__)
    if (ActiveKernelLevel() >= TKernelLevel::X86_64_V3) {
        i = DecibelsV3(values, logs, n);
    }
#endif
    for (; i < n; ++i) {
        values[i] = values[i] > 0 ? 20 * logs[i] : -1000;
    }
}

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

// The parts of a piece between which lines ahead are requested: a whole number of the
// widest vectors, so that every value takes the vector step it takes in one call.
constexpr std::int32_t AheadPartLength = 128;
constexpr std::size_t AheadLineBytes = 64;

// Asks for the cache line at p to be brought into the second-level cache, without waiting.
inline void RequestLine(const char *p) noexcept
{
#if defined(__x86_64__)
    _mm_prefetch(p, _MM_HINT_T1);
#else
    __builtin_prefetch(p, 0, 2);
#endif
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

void HalvedZeroBinDecibelPiece(const double *bins,
                               double *decibels,
                               std::int32_t first,
                               std::int32_t last,
                               const double *ahead,
                               std::int32_t aheadCount) noexcept
{
    if (last <= first) {
        return;
    }
    if (first == 0) {
        HalvedZeroBinMagnitudes(bins, decibels, last);
    } else {
        Magnitudes(bins + 2 * static_cast<std::ptrdiff_t>(first), decibels, 0, last - first);
    }
    const std::int32_t n = last - first;
    std::array<double, LogarithmPieceLength> logs;
    if (!ahead || aheadCount <= 0) {
        VectorLog10(decibels, logs.data(), static_cast<std::size_t>(n));
    } else {
        // The logarithms in parts of whole vectors from the start, each value taking the
        // same step as in one call over the piece (the last part ends where the piece
        // does), with a share of the lines ahead requested between the parts: the requests
        // are served while the processor computes.
        const std::size_t aheadLines =
            (static_cast<std::size_t>(aheadCount) * sizeof(double) + AheadLineBytes - 1)
            / AheadLineBytes;
        const std::int32_t parts = (n + AheadPartLength - 1) / AheadPartLength;
        const auto *line = reinterpret_cast<const char *>(ahead);
        std::size_t requested = 0;
        for (std::int32_t part = 0; part < parts; ++part) {
            const std::int32_t start = part * AheadPartLength;
            VectorLog10(decibels + start,
                        logs.data() + start,
                        static_cast<std::size_t>(std::min(AheadPartLength, n - start)));
            const std::size_t until =
                aheadLines * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts);
            for (; requested < until; ++requested) {
                RequestLine(line + requested * AheadLineBytes);
            }
        }
    }
    DecibelsOfPiece(decibels, logs.data(), n);
}

void HalvedZeroBinDecibels(const double *bins, double *decibels, std::int32_t count) noexcept
{
    for (std::int32_t first = 0; first < count; first += LogarithmPieceLength) {
        HalvedZeroBinDecibelPiece(
            bins, decibels + first, first, std::min(first + LogarithmPieceLength, count));
    }
}

} // namespace kelvara
