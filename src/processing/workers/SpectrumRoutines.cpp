/*
 * Computes unscaled forward Fourier transforms, by a radix-2 FFT in separate in-place steps or by
 * direct summation. For the FFT, real samples are widened to complex values, permuted by
 * BitReverse and then combined by FFTRadix2, whose butterflies give the transform only on permuted
 * input. DFTReal stands alone and takes any positive length.
 */
#include "processing/workers/SpectrumRoutines.h"

#include "processing/workers/MixedRadixFFT.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace kelvara {

void RealToComplex(const double *src, TComplexDouble *dst, std::int32_t n) noexcept
{
    // From the top down: dst[i] covers src[2i] and src[2i + 1], which are read later or
    // already copied.
    for (std::int32_t i = n - 1; i >= 0; --i) {
        dst[i] = ComplexMake(src[i], 0);
    }
}

void BitReverse(TComplexDouble *data, std::int32_t n) noexcept
{
    // Positions counted from 1.
    TComplexDouble *x = data - 1;
    // j runs through the bit-reversed partners of i: for n = 8, i = 1 … 7 meets j = 1, 5, 3, 7, 2,
    // 6, 4.
    std::int32_t j = 1;
    for (std::int32_t i = 1; i < n; ++i) {
        // Each pair comes up twice; swapping only at i < j keeps the second visit from undoing the
        // first.
        if (i < j) {
            std::swap(x[i], x[j]);
        }
        std::int32_t m = n / 2;
        while (m >= 1 && m < j) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
}

void FFTRadix2(TComplexDouble *data, std::int32_t n) noexcept
{
    if (n <= 1) {
        return;
    }
    // Positions counted from 1.
    TComplexDouble *x = data - 1;
    // Rounded, since a logarithm a hair below 3 would otherwise truncate to 2 stages for n = 8.
    const auto stages =
        static_cast<std::int32_t>(std::nearbyint(std::log2(static_cast<double>(n))));
    std::int32_t half = 1;
    for (std::int32_t stage = 0; stage < stages; ++stage) {
        const double theta = std::numbers::pi / half;
        const TComplexDouble step = ComplexMake(std::cos(theta), -std::sin(theta));
        TComplexDouble w = ComplexMake(1, 0);
        for (std::int32_t m = 1; m <= half; ++m) {
            for (std::int32_t i = m; i + half <= n; i += 2 * half) {
                const TComplexDouble t = ComplexMul(w, x[i + half]);
                // The lower element is written first because it still needs the old x[i].
                x[i + half] = ComplexSub(x[i], t);
                x[i] = ComplexAdd(x[i], t);
            }
            w = ComplexMul(w, step);
        }
        half *= 2;
    }
}

void DFTReal(const double *src, TComplexDouble *dst, std::int32_t n)
{
    if (n <= 0) {
        return;
    }
    // Stays empty unless the addresses match; then the first bins would overwrite samples that
    // later bins still sum.
    std::vector<double> copy;
    if (static_cast<const void *>(src) == static_cast<const void *>(dst)) {
        copy.assign(src, src + n);
        src = copy.data();
    }
    const double step = 2 * std::numbers::pi / n;
    for (std::int32_t k = 0; k < n / 2; ++k) {
        double re = 0;
        double im = 0;
        for (std::int32_t j = 0; j < n; ++j) {
            // In doubles: k·j overflows 32 bits for long records.
            const double angle = step * static_cast<double>(k) * static_cast<double>(j);
            re += src[j] * std::cos(angle);
            im -= src[j] * std::sin(angle);
        }
        dst[k] = ComplexMake(re, im);
    }
}

} // namespace kelvara
