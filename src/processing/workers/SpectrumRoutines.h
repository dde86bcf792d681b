#pragma once

#include "foundation/ValueRecords.h"

#include <cstdint>

namespace kelvara {

// The program's own radix-2 FFT and direct DFT, beside the mixed-radix FFT. Both compute the
// unscaled forward transform X[k] = Σ x[j]·e^(−2πi·k·j/N). Plain routines: they raise
// nothing and allocate only what is said below.

// dst[i] := (src[i], 0) for i = n − 1 down to 0, so that src and dst may start at the same
// address (dst then holds 2·n doubles).
void RealToComplex(const double *src, TComplexDouble *dst, std::int32_t n) noexcept;

// The bit-reversal permutation of n complex values in place, n a power of two; the first
// step of the radix-2 FFT.
void BitReverse(TComplexDouble *data, std::int32_t n) noexcept;
// The radix-2 butterflies over bit-reversed data in place, n a power of two: with
// BitReverse, the FFT of n values. n = 1 leaves the value as it is. The twiddles come from
// repeated complex multiplication, so the error grows with the stage length; the Fourier
// transformer uses it up to 2^20.
void FFTRadix2(TComplexDouble *data, std::int32_t n) noexcept;

// The direct transform of n real values into dst[0 … n div 2 − 1]; nothing from n div 2 on
// is written. src and dst may start at the same address: the input is then copied to a
// temporary of n doubles first (std::bad_alloc when it cannot be had). N·(N div 2) sine and
// cosine pairs: for lengths no faster routine takes.
void DFTReal(const double *src, TComplexDouble *dst, std::int32_t n);

} // namespace kelvara
