#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kelvara {

// Floating-point work runs with hardware traps off; the routines that must fail check their
// results and raise through these (EInvalidOp, EZeroDivide, EOverflow). Out of line so that
// the checks below stay small enough to inline into loops.
[[noreturn]] void RaiseInvalidOp();
[[noreturn]] void RaiseZeroDivide();
[[noreturn]] void RaiseOverflow();

namespace checked_math {

// True when the integral double `whole` lies in T's range; false for NaN. Both bounds are
// powers of two (or 0) and so exact in double, which keeps 2^63 out of int64's range.
template <typename T>
constexpr bool InRange(double whole)
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double highExclusive =
        2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
    return whole >= low && whole < highExclusive;
}

// The integral double `whole` as T; EInvalidOp when it does not fit T.
template <typename T>
T WholeTo(double whole)
{
    if (!InRange<T>(whole)) {
        RaiseInvalidOp();
    }
    return static_cast<T>(whole);
}

double CheckQuotient(double a, double b, double quotient);

} // namespace checked_math

// Rounds to the nearest integer, halves to even (the default rounding mode, which the
// program never changes). Raises EInvalidOp for NaN, infinities and results outside the
// signed 64-bit range.
inline std::int64_t Round(double value)
{
    return checked_math::WholeTo<std::int64_t>(std::nearbyint(value));
}

// Drops the fraction (rounds toward zero); raises as Round does.
inline std::int64_t Trunc(double value)
{
    return checked_math::WholeTo<std::int64_t>(std::trunc(value));
}

// Round into the integer type T; EInvalidOp when the result does not fit T.
template <typename T>
T RoundTo(double value)
{
    return checked_math::WholeTo<T>(std::nearbyint(value));
}

// Trunc into the integer type T; EInvalidOp when the result does not fit T. This is the
// checked form of static_cast<T>(value).
template <typename T>
T TruncTo(double value)
{
    return checked_math::WholeTo<T>(std::trunc(value));
}

// Rounds to 64 bits with Round's checks, then keeps the low bits that fit T: how integer
// elements narrower than 64 bits take a floating-point value (wrap-around, never
// saturation). For uint64_t this is the two's-complement reading of the rounded value.
template <typename T>
T RoundWrap(double value)
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    return static_cast<T>(Round(value));
}

// True when the finite `value` is too large for a Single: values up to half a unit above
// the largest Single round to it, from there on the conversion would give an infinity.
inline bool ExceedsSingle(double value) noexcept
{
    constexpr double overflow = 0x1.fffffep127 + 0x1p103;
    return std::isfinite(value) && std::fabs(value) >= overflow;
}

// a / b raising as the original arithmetic did: EZeroDivide for a finite non-zero a over
// zero, EInvalidOp for 0/0 and ±inf/±inf, EOverflow when finite operands give an infinite
// quotient. A NaN operand gives NaN quietly; an infinite dividend over a finite or zero
// divisor gives the infinity without a fault.
inline double CheckedDivide(double a, double b)
{
    const double quotient = a / b;
    if (!std::isfinite(quotient)) [[unlikely]] {
        return checked_math::CheckQuotient(a, b, quotient);
    }
    return quotient;
}

} // namespace kelvara
