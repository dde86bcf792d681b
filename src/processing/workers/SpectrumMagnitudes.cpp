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
#define KELVARA_MAGNITUDES_V4 __attribute__((target("avx512f,avx512dq,avx512vl,avx,avx2,fma")))

// The correctly rounded square roots of eight sums p of two squares, as the processor's
// square root gives them, at about two thirds of its cost. A candidate y comes from the
// reciprocal square root estimate, refined twice and corrected once with fused
// multiply-adds; it is taken only where it is provably the rounded root, else the square
// root instruction answers for the eight. y rounds √p to nearest exactly when
// −y·u⁻ + u⁻²/4 < p − y² < y·u + u²/4, with u and u⁻ the gaps to the next double above and
// below (u⁻ ≤ u). The fused p − y² is that difference rounded once; accepting it only up to
// y·u⁻·(1 − 2⁻⁵⁰) leaves room for its rounding, for the rounding of the bound and for the
// u⁻²/4 terms. p below 2⁻⁹⁶⁰ (so that nothing on the way falls below the normal range),
// NaN, and infinite sums (whose candidate is NaN) always take the instruction.
KELVARA_MAGNITUDES_V4 inline __m512d RoundedRootsV4(__m512d p) noexcept
{
    const __m512d half = _mm512_set1_pd(0.5);
    const __m512d r = _mm512_maskz_rsqrt14_pd(0xFF, p);
    __m512d s = _mm512_mul_pd(p, r);
    __m512d h = _mm512_mul_pd(half, r);
    for (int step = 0; step < 2; ++step) {
        const __m512d e = _mm512_fnmadd_pd(s, h, half);
        s = _mm512_fmadd_pd(s, e, s);
        h = _mm512_fmadd_pd(h, e, h);
    }
    const __m512d y = _mm512_fmadd_pd(_mm512_fnmadd_pd(s, s, p), h, s);
    const __m512d residue = _mm512_abs_pd(_mm512_fnmadd_pd(y, y, p));
    const __m512d below =
        _mm512_castsi512_pd(_mm512_sub_epi64(_mm512_castpd_si512(y), _mm512_set1_epi64(1)));
    const __m512d bound =
        _mm512_mul_pd(y, _mm512_mul_pd(_mm512_sub_pd(y, below), _mm512_set1_pd(1 - 0x1p-50)));
    const __mmask8 normal = _mm512_cmp_pd_mask(p, _mm512_set1_pd(0x1p-960), _CMP_GE_OQ);
    if (_mm512_mask_cmp_pd_mask(normal, residue, bound, _CMP_LE_OQ) != 0xFF) [[unlikely]] {
        return _mm512_maskz_sqrt_pd(0xFF, p);
    }
    return y;
}

// MagnitudesV3 eight pairs at a time: per value the same two squares and their sum, and
// its correctly rounded root, so the same bits.
KELVARA_MAGNITUDES_V4 void
MagnitudesV4(const double *bins, double *magnitudes, std::int32_t first, std::int32_t last) noexcept
{
    const __m512i reals = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i imaginaries = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
    std::int32_t k = first;
    for (; k + 8 <= last; k += 8) {
        const __m512d a = _mm512_loadu_pd(bins + 2 * static_cast<std::ptrdiff_t>(k));
        const __m512d b = _mm512_loadu_pd(bins + 2 * static_cast<std::ptrdiff_t>(k) + 8);
        const __m512d re = _mm512_permutex2var_pd(a, reals, b);
        const __m512d im = _mm512_permutex2var_pd(a, imaginaries, b);
        _mm512_storeu_pd(
            magnitudes + k,
            RoundedRootsV4(_mm512_add_pd(_mm512_mul_pd(re, re), _mm512_mul_pd(im, im))));
    }
    PlainMagnitudes(bins, magnitudes, k, last);
}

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
    if (ActiveKernelLevel() >= TKernelLevel::X86_64_V4) {
        MagnitudesV4(bins, magnitudes, first, last);
        return;
    }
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
