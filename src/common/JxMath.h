#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace kelvara {

// Small numeric helpers shared by the whole program: exchanging and ordering pairs,
// clamping, rounding variants, bit counts and bit indexes, significant digits. Pure
// functions, safe on any thread.

// Exchanges A and B.
template <class T>
void SwapValues(T &a, T &b) noexcept
{
    std::swap(a, b);
}
inline constexpr auto &SwapShortInt = SwapValues<std::int8_t>;
inline constexpr auto &SwapSmallInt = SwapValues<std::int16_t>;
inline constexpr auto &SwapInteger = SwapValues<std::int32_t>;
inline constexpr auto &SwapInt64 = SwapValues<std::int64_t>;
inline constexpr auto &SwapUInt64 = SwapValues<std::uint64_t>;
inline constexpr auto &SwapByte = SwapValues<std::uint8_t>;
inline constexpr auto &SwapWord = SwapValues<std::uint16_t>;
inline constexpr auto &SwapCardinal = SwapValues<std::uint32_t>;
inline constexpr auto &SwapSingle = SwapValues<float>;
inline constexpr auto &SwapDouble = SwapValues<double>;

// Exchanges A and B when B < A (OrderDouble: when A > B), so that A <= B afterwards.
void OrderInteger(std::int32_t &a, std::int32_t &b) noexcept;
void OrderDouble(double &a, double &b) noexcept;

// Smallest and largest of Values; both stay unchanged for an empty array.
void MinMaxDouble(std::span<const double> values, double &aMin, double &aMax) noexcept;
// First index i with |Values[i] - Value| <= Tolerance; -1 when there is none.
std::int32_t
IndexOfValueWithin(double value, std::span<const double> values, double tolerance) noexcept;
// Value lies in the closed interval between A and B, given in either order.
bool IsBetween(double value, double a, double b) noexcept;
// The intervals A1..A2 and B1..B2 (each in either order) share a point; touching counts.
bool RangesOverlap(double a1, double a2, double b1, double b2) noexcept;
double ClampDouble(double value, double aMin, double aMax) noexcept;
// Infinities become the largest finite doubles; NaN stays NaN.
double LimitToDoubleRange(double value) noexcept;
// Stores A and B into Pair; true when either differed (NaN always differs).
bool AssignPairChanged(std::array<double, 2> &pair, double a, double b) noexcept;

// A and B differ by at most max(1e-12 x the smaller magnitude, 1e-12): the tolerance with
// which unit exponents, logarithm bases and range limits compare.
bool SameValueRelative(double a, double b) noexcept;

// Rounding to 64 bits. Results beyond the 64-bit range saturate and NaN gives 0.
std::int64_t CeilInt64(double value) noexcept;
std::int64_t FloorInt64(double value) noexcept;
// Halves away from zero: 2.5 gives 3, -2.5 gives -3.
std::int64_t RoundHalfAwayFromZero(double value) noexcept;
// Halves to even.
std::int64_t RoundToInt64Saturated(double value) noexcept;

// Significant digits of the 15-digit general text of Value: 1.5 gives 2, 500 gives 1,
// 100.25 gives 5; 0 gives 1. The characters of an exponent count as digits.
std::int32_t SignificantDigitCount(double value);

// Set bits of all 64 bits, the sign bit included.
std::int16_t BitCountInt64(std::int64_t value) noexcept;
// Set bits in the first Len bytes of Data; 0 for Len <= 0.
std::int32_t BitCountBuffer(const void *data, std::int32_t len) noexcept;
// Exactly one bit set (0 is no power of two).
bool IsPowerOfTwo(std::uint32_t value) noexcept;
bool IsPowerOfTwo64(std::uint64_t value) noexcept;
bool HasSeveralBitsSet(std::uint64_t value) noexcept;
// Index 0..63 of the lowest set bit; -1 for 0.
std::int32_t LowestSetBit(std::uint64_t value) noexcept;

} // namespace kelvara
