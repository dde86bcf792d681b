#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelvara {

// Index arithmetic of the resampling methods. Output index m stands at input position m / R
// and input index n at output position n * R, R being output samples per input sample.
// Ratios are products of floating values (1e6 * (1 / 3e6) is 0.33333333333333337), so a
// product or quotient lying within 1e-9 relative (at most 1e-6 absolute) of a whole number is
// taken as that number before it is rounded; otherwise sample-and-hold would take input 2
// instead of 3 for output 1 at a third of the rate. Every method and every block of a stream
// rounds through these helpers, so that the blocks of a stream meet exactly. Indices are
// 64-bit throughout; results beyond that range saturate.

// How far from a whole number x may lie and still count as it.
inline double ResampleSnapTolerance(double x) noexcept
{
    return std::min(1e-9 * std::max(1.0, std::abs(x)), 1e-6);
}

// Floor of x, a value just below a whole number counting as that number.
inline std::int64_t ResampleFloor(double x) noexcept
{
    if (!(std::abs(x) < 0x1p62)) {
        return x > 0 ? INT64_C(0x4000000000000000) : -INT64_C(0x4000000000000000);
    }
    const double f = std::floor(x);
    return static_cast<std::int64_t>(f) + (x - f >= 1 - ResampleSnapTolerance(x) ? 1 : 0);
}

// Ceil of x, a value just above a whole number counting as that number.
inline std::int64_t ResampleCeil(double x) noexcept
{
    if (!(std::abs(x) < 0x1p62)) {
        return x > 0 ? INT64_C(0x4000000000000000) : -INT64_C(0x4000000000000000);
    }
    const double c = std::ceil(x);
    return static_cast<std::int64_t>(c) - (c - x >= 1 - ResampleSnapTolerance(x) ? 1 : 0);
}

// The first output index at or after input index n: Ceil(n * R).
inline std::int64_t OutputIndexAtOrAfter(std::int64_t n, double ratio) noexcept
{
    return ResampleCeil(static_cast<double>(n) * ratio);
}

// The input index at or before output index m: Floor(m / R). A division, not a product with
// 1 / R, which rounds differently and would move the boundaries.
inline std::int64_t InputIndexAtOrBefore(std::int64_t m, double ratio) noexcept
{
    return ResampleFloor(static_cast<double>(m) / ratio);
}

// The fraction of x beyond its snapped floor fl, 0 where x counts as a whole number.
inline double ResampleFraction(double x, std::int64_t fl) noexcept
{
    const double f = x - static_cast<double>(fl);
    return f < ResampleSnapTolerance(x) ? 0.0 : f;
}

// ResampleFloor(x) and ResampleFraction(x, floor) in one, for loops over many positions.
inline void ResampleFloorAndFraction(double x, std::int64_t &fl, double &f) noexcept
{
    if (!(std::abs(x) < 0x1p52)) {
        fl = ResampleFloor(x);
        f = ResampleFraction(x, fl);
        return;
    }
    // Floor without a library call: x is far inside the range of exact integers.
    const double truncated = static_cast<double>(static_cast<std::int64_t>(x));
    const double below = truncated > x ? truncated - 1 : truncated;
    const double frac = x - below;
    const double tolerance = ResampleSnapTolerance(x);
    if (frac >= 1 - tolerance) {
        fl = static_cast<std::int64_t>(below) + 1;
        f = 0;
    } else {
        fl = static_cast<std::int64_t>(below);
        f = frac < tolerance ? 0.0 : frac;
    }
}

// ResampleFloorAndFraction of each lane of x, a GCC vector of doubles with lanes in
// 0 <= x < 2^52, the floors as whole-valued doubles. The same results: the same floor (found
// by way of the nearest whole number), then the same operations on it, ResampleSnapTolerance
// written out for such lanes. No branches or integer conversions, so that many positions are
// taken side by side.
template <class V>
inline void ResampleFloorAndFractionLanes(const V &x, V &fl, V &f) noexcept
{
    const V zero = {};
    const V one = zero + 1;
    // The nearest whole number: x + 2^52 lies where doubles are one apart.
    const V nearest = (x + 0x1p52) - 0x1p52;
    const V below = nearest > x ? nearest - 1 : nearest;
    const V frac = x - below;
    const V scaled = 1e-9 * (one < x ? x : one);
    const V tolerance = 1e-6 < scaled ? zero + 1e-6 : scaled;
    const auto bUp = frac >= 1 - tolerance;
    fl = bUp ? below + 1 : below;
    const V kept = frac < tolerance ? zero : frac;
    f = bUp ? zero : kept;
}

// Whether ratio is within snapping distance of the whole number k >= 1 (k is set).
inline bool IsWholeRatio(double ratio, std::int64_t &k) noexcept
{
    const double r = std::nearbyint(ratio);
    if (r >= 1 && r < 0x1p31 && std::abs(ratio - r) < ResampleSnapTolerance(ratio)) {
        k = static_cast<std::int64_t>(r);
        return true;
    }
    return false;
}

} // namespace kelvara
