#pragma once

// Shared rules of the raw-memory kernels: element kinds, the block size of the checked
// vector paths, the rounding of doubles to integer elements and the run at the active
// instruction-set level.

#include "data/arrays/KernelLevel.h"
#include "platform/rtl/CheckedMath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

#if defined(__x86_64__)
// Compiles a function for x86-64-v3 with everything it calls inlined into it, so that the
// kernel loops inside use the wider vectors. The features are named one by one rather than
// as an architecture: GCC inlines baseline code only into a caller of the same architecture.
#define KELVARA_KERNEL_V3                                                                          \
    __attribute__((target("avx,avx2,bmi,bmi2,f16c,fma,lzcnt,movbe,popcnt,sse3,ssse3,sse4.1,"       \
                          "sse4.2"),                                                               \
                   flatten))

// x86-64-v4 (the 512-bit vectors) for the few kernels that have a version of their own
// there; the others run their x86-64-v3 version at that level.
#define KELVARA_KERNEL_V4                                                                          \
    __attribute__((target("avx512f,avx512bw,avx512cd,avx512dq,avx512vl,avx,avx2,bmi,bmi2,f16c,"    \
                          "fma,lzcnt,movbe,popcnt,sse3,ssse3,sse4.1,sse4.2"),                      \
                   flatten))

template <class F>
KELVARA_KERNEL_V3 decltype(auto) RunV3(F &kernel)
{
    return kernel();
}
#endif

// Runs `kernel` (a lambda whose body is the kernel) compiled for the active level.
template <class F>
inline decltype(auto) AtKernelLevel(F &&kernel)
{
#if defined(__x86_64__)
    if (ActiveKernelLevel() >= TKernelLevel::X86_64_V3) {
        return RunV3(kernel);
    }
#endif
    return kernel();
}

template <class T>
inline constexpr bool IsFloat = std::is_floating_point_v<T>;

// Four consecutive vectors of elements from x, for loops that keep four accumulators so
// that no operation waits on the one before.
template <class V, class T>
inline void LoadFour(const T *x, V &a, V &b, V &c, V &d) noexcept
{
    constexpr int lanes = int(sizeof(V) / sizeof(T));
    std::memcpy(&a, x, sizeof a);
    std::memcpy(&b, x + lanes, sizeof b);
    std::memcpy(&c, x + 2 * lanes, sizeof c);
    std::memcpy(&d, x + 3 * lanes, sizeof d);
}

// Elements checked together by the vector paths; a block that holds a bad element is
// handled element by element.
inline constexpr std::int64_t CheckBlock = 256;

// y rounded to the nearest integer, halves to even, as a signed 64-bit value whose low
// bits the caller keeps; without a library call or a conversion instruction, so that loops
// over it vectorise. Adding 1.5 * 2^52 leaves no fraction bits and rounds as the hardware
// does by default (nearest, ties to even); for |y| up to about 2^51 the sum has the
// exponent of 2^52 and its mantissa holds 2^51 + the rounded y. Any other sum (y beyond
// that reach, infinite or NaN) sets bits in outOfReach, and the result is then meaningless.
inline std::uint64_t RoundWrapNear(double y, std::uint64_t &outOfReach) noexcept
{
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52
    const std::uint64_t sum = std::bit_cast<std::uint64_t>(y + shifter);
    outOfReach |= (sum >> 52) ^ (std::bit_cast<std::uint64_t>(shifter) >> 52);
    return sum - std::bit_cast<std::uint64_t>(shifter);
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

// The value of an element as a double, rounded once (UInt64 from its unsigned value).
template <class S>
inline double ToDouble(S s) noexcept
{
    return static_cast<double>(s);
}

} // namespace kelvara::kernels
