#pragma once

#include "platform/rtl/CheckedMath.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace kelvara {

// Settings store physical quantities as 64-bit integers scaled by a power of two: frequencies
// by 2^24, ranges, amplitudes, offsets, phases and the trigger time-out by 2^32, times by
// 2^40, ratios and fine values below 2048 by 2^52.
inline constexpr int FixedFrequencyBits = 24;
inline constexpr int FixedRangeBits = 32;
inline constexpr int FixedTimeBits = 40;
inline constexpr int FixedFineBits = 52;

inline constexpr std::int64_t FixedMax = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t FixedMin = std::numeric_limits<std::int64_t>::min();

// 2^bits as a double; bits from 0 to 62.
constexpr double FixedScale(int bits) noexcept
{
    return static_cast<double>(std::int64_t{1} << bits);
}

// The stored value as a physical quantity.
constexpr double FixedToDouble(std::int64_t value, int bits) noexcept
{
    return static_cast<double>(value) / FixedScale(bits);
}

// Round(x * 2^bits), halves to even, saturated to the Int64 ends; nothing for NaN, which
// has no stored form.
inline std::optional<std::int64_t> FixedFromDouble(double x, int bits) noexcept
{
    const double whole = std::nearbyint(x * FixedScale(bits));
    if (std::isnan(whole)) {
        return std::nullopt;
    }
    if (checked_math::InRange<std::int64_t>(whole)) {
        return static_cast<std::int64_t>(whole);
    }
    return whole > 0 ? FixedMax : FixedMin;
}

// The clamped form of the frequency and fine-value setters: x at or above `upper` gives the
// largest Int64, x at or below 2^-bits gives 1 (the smallest positive stored value), any
// other x Round(x * 2^bits). Nothing for NaN.
inline std::optional<std::int64_t> FixedFromDoubleClamped(double x, int bits, double upper) noexcept
{
    if (std::isnan(x)) {
        return std::nullopt;
    }
    if (x >= upper) {
        return FixedMax;
    }
    if (x <= 1.0 / FixedScale(bits)) {
        return 1;
    }
    return FixedFromDouble(x, bits);
}

} // namespace kelvara
