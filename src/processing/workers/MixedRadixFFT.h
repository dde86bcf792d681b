#pragma once

#include "foundation/ValueRecords.h"

#include <array>
#include <cstdint>

namespace kelvara {

// The program's own mixed-radix FFT of complex data: the unscaled forward transform
// X[k] = Σ x[j]·e^(−2πi·k·j/N) for every length whose largest factor other than 2, 3, 4, 5,
// 8 and 10 is at most PFAMaxGenericFactor, planned once per length. Plain routines without
// state: they raise nothing and allocate only the one temporary PFAExecute names. The
// butterflies' constants carry 14 significant digits, so results agree with an exact
// transform to about 1e−13 relative, not to the last bit.

inline constexpr TComplexDouble ComplexMake(double re, double im) noexcept
{
    return {re, im};
}
inline constexpr TComplexDouble ComplexAdd(const TComplexDouble &a,
                                           const TComplexDouble &b) noexcept
{
    return {a.Re + b.Re, a.Im + b.Im};
}
inline constexpr TComplexDouble ComplexSub(const TComplexDouble &a,
                                           const TComplexDouble &b) noexcept
{
    return {a.Re - b.Re, a.Im - b.Im};
}
inline constexpr TComplexDouble ComplexMul(const TComplexDouble &a,
                                           const TComplexDouble &b) noexcept
{
    return {a.Re * b.Re - a.Im * b.Im, a.Im * b.Re + a.Re * b.Im};
}
inline constexpr TComplexDouble ComplexScale(double x, const TComplexDouble &a) noexcept
{
    return {x * a.Re, x * a.Im};
}

inline constexpr std::int32_t PFAMaxFactors = 20;
// The largest factor other than 2, 3, 4, 5, 8 and 10 (always odd) that a plan accepts; the
// stage's fixed tables are sized for it.
inline constexpr std::int32_t PFAMaxGenericFactor = 1021;

// Factor i, counted from 1, at [i − 1].
using TIdx1FactorArray = std::array<std::int32_t, PFAMaxFactors>;
// Entry i, counted from 0, at [i].
using TIdx0FactorArray = std::array<std::int32_t, PFAMaxFactors + 1>;

// The plan of one length N, a value without pointers. For every factor i:
// SofarRadix[i]·ActualRadix[i]·RemainRadix[i] = N.
struct TPFAPlan
{
    std::int32_t FactorCount = 0;
    // The product of the factors before factor i (1 for the first).
    TIdx1FactorArray SofarRadix{};
    // The factors; their product is N.
    TIdx1FactorArray ActualRadix{};
    // RemainRadix[0] = N; RemainRadix[i] is the product of the factors after factor i.
    TIdx0FactorArray RemainRadix{};
};

// Splits n into factors, largest generic factor first: 1 gives the one factor 1; 24 gives
// 3, 8; 16 gives 4, 4 (a final 8·2 becomes 4·4); 128 gives 4, 4, 8; 14 gives 7, 2. Stops at
// PFAMaxFactors factors (no length of 32 bits needs more). n ≤ 0 gives no factor.
void PFAFactorize(std::int32_t n, std::int32_t &factorCount, TIdx1FactorArray &factors) noexcept;

// Fills the plan and returns true; false (the plan unusable) for n ≤ 0 and when the first
// factor exceeds PFAMaxGenericFactor.
bool PFAPlanInit(std::int32_t n, TPFAPlan &plan) noexcept;

// Transforms n complex values from src into dst with the plan of n. src and dst may be the
// same array: the permutation then goes through one temporary of n complex values (the only
// allocation; std::bad_alloc when it cannot be had). Other overlaps are not allowed. Nothing
// for n = 0.
void PFAExecute(const TComplexDouble *src,
                TComplexDouble *dst,
                std::int32_t n,
                const TPFAPlan &plan);

// The steps of PFAExecute. PFAPermute writes dst[i] := src[k(i)], with i written in the
// mixed radix of the factors (first factor fastest) and k(i) the same digits weighted by
// RemainRadix; src and dst must not overlap. PFAStage runs the butterflies of one factor
// over the whole array in place.
void PFAPermute(std::int32_t n,
                const TIdx1FactorArray &actualRadix,
                const TIdx0FactorArray &remainRadix,
                const TComplexDouble *src,
                TComplexDouble *dst) noexcept;
void PFAStage(std::int32_t sofarRadix,
              std::int32_t radix,
              std::int32_t remainRadix,
              TComplexDouble *data) noexcept;

// The butterflies: each replaces z[0 … R−1] by its length-R forward DFT.
void FFT2(TComplexDouble *z) noexcept;
void FFT3(TComplexDouble *z) noexcept;
void FFT4(TComplexDouble *z) noexcept;
void FFT5(TComplexDouble *z) noexcept;
void FFT8(TComplexDouble *z) noexcept;
void FFT10(TComplexDouble *z) noexcept;
// Any odd R up to PFAMaxGenericFactor; trig[j] = e^(−2πi·j/R) for j = 0 … R−1.
void FFTOdd(std::int32_t radix, const TComplexDouble *trig, TComplexDouble *z) noexcept;

} // namespace kelvara
