#pragma once

// Shared rules of the raw-memory kernels: element kinds, the block size of the checked
// vector paths and the rounding of doubles to integer elements.

#include "platform/rtl/CheckedMath.h"

#include <cmath>
#include <cstdint>

namespace kelvara::kernels {

using Int8 = std::int8_t;
using Int16 = std::int16_t;
using Int32 = std::int32_t;
using Int64 = std::int64_t;
using UInt8 = std::uint8_t;
using UInt16 = std::uint16_t;
using UInt32 = std::uint32_t;
using UInt64 = std::uint64_t;
using Float32 = float;
using Float64 = double;

template <class T>
inline constexpr bool IsFloat = std::is_floating_point_v<T>;

// Elements checked together before a block is written by the vector path; a block that
// holds a bad element is redone element by element, so a fault leaves the elements before
// it written and the rest untouched.
inline constexpr std::int64_t CheckBlock = 256;

// Values with |y| below this round exactly by RoundHalfEvenNear.
inline constexpr double RoundNearLimit = 2251799813685248.0; // 2^51

// Rounds to the nearest integer, halves to even, for |y| <= 2^51, without a library call so
// that loops over it vectorise: adding 1.5 * 2^52 leaves no fraction bits, and the addition
// rounds as the hardware does by default (nearest, ties to even).
inline double RoundHalfEvenNear(double y) noexcept
{
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52
    return (y + shifter) - shifter;
}

// y rounded once to single; a finite y beyond the single range raises EOverflow.
inline float ToFloat32Checked(double y)
{
    float f = static_cast<float>(y);
    if (std::isinf(f) && std::isfinite(y)) {
        RaiseOverflow();
    }
    return f;
}

// y as an element of kind D: doubles as they are, singles rounded once (checked),
// integers rounded as a signed 64-bit value (checked) whose low bits are kept.
template <class D>
D ElementFromDouble(double y)
{
    if constexpr (std::is_same_v<D, double>) {
        return y;
    } else if constexpr (std::is_same_v<D, float>) {
        return ToFloat32Checked(y);
    } else {
        return RoundWrap<D>(y);
    }
}

// The value of an element as a double: UInt64 reads its bits as Int64 and adds 2^64 when
// that is negative.
template <class S>
inline double ToDouble(S s) noexcept
{
    if constexpr (std::is_same_v<S, std::uint64_t>) {
        double x = static_cast<double>(static_cast<std::int64_t>(s));
        return x < 0 ? x + 18446744073709551616.0 : x;
    } else {
        return static_cast<double>(s);
    }
}

} // namespace kelvara::kernels
