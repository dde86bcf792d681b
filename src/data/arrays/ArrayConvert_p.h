#pragma once

// The conversion kernels of one source and one destination field type. ConvertRun is
// instantiated in one file per family of source types (ArrayConvertFrom*.cpp), so that no
// one translation unit carries every pair; ConvertValues (ArrayConvert.cpp) calls them.

#include "data/arrays/ArrayKernels_p.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelvara::convert_detail {

using namespace kernels;

enum class EMode { Plain, Offset, Gain, Full };

template <EMode M>
inline double Apply(double x, double gain, double offset) noexcept
{
    if constexpr (M == EMode::Plain) {
        return x;
    } else if constexpr (M == EMode::Offset) {
        return x + offset;
    } else if constexpr (M == EMode::Gain) {
        return x * gain;
    } else {
        return x * gain + offset;
    }
}

// r = a op b raised as the floating-point environment would: an invalid operation (a NaN
// from operands that are not NaN) or an overflow (an infinity from finite operands).
inline double CheckResult(double r, double a, double b)
{
    if (std::isnan(r)) {
        if (!std::isnan(a) && !std::isnan(b)) {
            RaiseInvalidOp();
        }
    } else if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) {
        RaiseOverflow();
    }
    return r;
}

template <EMode M>
double ApplyChecked(double x, double gain, double offset)
{
    double y = x;
    if constexpr (M == EMode::Gain || M == EMode::Full) {
        y = CheckResult(y * gain, y, gain);
    }
    if constexpr (M == EMode::Offset || M == EMode::Full) {
        y = CheckResult(y + offset, y, offset);
    }
    return y;
}

// y as an element of kind D by the fast conversion; exact when FaultBits<D>(y) is 0.
template <class D>
inline D FastValue(double y) noexcept
{
    if constexpr (IsFloat<D>) {
        return static_cast<D>(y);
    } else {
        std::uint64_t outOfReach = 0;
        return static_cast<D>(RoundWrapNear(y, outOfReach));
    }
}

// Bits that are all zero when the fast conversion of y to kind D is exact and no fault is
// possible: a finite y for Float64, a finite y rounded to single for Float32, a y within
// the reach of RoundWrapNear for integers. Free of branches and selects, so that loops over
// it vectorise.
template <class D>
inline auto FaultBits(double y) noexcept
{
    if constexpr (std::is_same_v<D, double>) {
        return std::bit_cast<std::uint64_t>(y - y);
    } else if constexpr (std::is_same_v<D, float>) {
        const float f = static_cast<float>(y);
        return std::bit_cast<std::uint32_t>(f - f);
    } else {
        std::uint64_t outOfReach = 0;
        (void)RoundWrapNear(y, outOfReach);
        return outOfReach;
    }
}

// Converts a block into out in one pass, folding the fault bits of every element into a
// local; true when the block held no fault.
template <class S, class D, EMode M>
bool ConvertBlock(const S *s, D *out, int n, double gain, double offset) noexcept
{
    decltype(FaultBits<D>(0.0)) bad = 0;
    for (int i = 0; i < n; ++i) {
        const double y = Apply<M>(ToDouble(s[i]), gain, offset);
        out[i] = FastValue<D>(y);
        bad |= FaultBits<D>(y);
    }
    return bad == 0;
}

// Elements converted together; the buffer of a block stays in the first-level cache until it
// is copied out, and a full buffer is copied out inline.
inline constexpr std::int64_t ConvertBlockSize = 512;

// True when the count elements of src and of dst share no byte.
template <class S, class D>
bool Apart(const S *src, const D *dst, std::int64_t count) noexcept
{
    const auto *srcBytes = reinterpret_cast<const char *>(src);
    const auto *dstBytes = reinterpret_cast<const char *>(dst);
    return srcBytes + count * static_cast<std::int64_t>(sizeof(S)) <= dstBytes
           || dstBytes + count * static_cast<std::int64_t>(sizeof(D)) <= srcBytes;
}

// Each block is converted once into a buffer, the fault bits folded into the same loop, and
// the buffer is copied out when the block held no fault. A block with a fault is redone
// element by element, raising at the faulty element; the elements after it stay untouched.
// The buffer also makes the conversion safe in place and between overlapping runs.
template <class S, class D, EMode M>
void ConvertChecked(const S *src, D *dst, std::int64_t count, double gain, double offset)
{
    const bool apart = Apart(src, dst, count);
    D buffer[ConvertBlockSize];
    for (std::int64_t b = 0; b < count; b += ConvertBlockSize) {
        const std::int64_t n = std::min(ConvertBlockSize, count - b);
        const S *s = src + b;
        D *d = dst + b;
        const int m = static_cast<int>(n);
        // Only runs apart convert at the active level: the conversion in place stays out of
        // the wider copies, which keeps this file quick to compile.
        const bool faultFree =
            apart ? AtKernelLevel([&] { return ConvertBlock<S, D, M>(s, buffer, m, gain, offset); })
                  : ConvertBlock<S, D, M>(s, buffer, m, gain, offset);
        if (faultFree) {
            if (n == ConvertBlockSize) {
                std::memcpy(d, buffer, sizeof buffer);
            } else {
                std::memcpy(d, buffer, static_cast<std::size_t>(n) * sizeof(D));
            }
            continue;
        }
        for (std::int64_t i = 0; i < n; ++i) {
            d[i] = ElementFromDouble<D>(ApplyChecked<M>(ToDouble(s[i]), gain, offset));
        }
    }
}

// True when no element of the integer kind S can make x * gain + offset overflow or fail
// in the floating-point kind D: the largest magnitude of S, scaled, stays far inside D's
// range. False for NaN or infinite gains and offsets.
template <class S, class D>
bool IntegerScalingCannotFault(double gain, double offset) noexcept
{
    const double reach = std::max(-static_cast<double>(std::numeric_limits<S>::min()),
                                  static_cast<double>(std::numeric_limits<S>::max()));
    const double bound = reach * std::fabs(gain) + std::fabs(offset);
    return bound < (std::is_same_v<D, double> ? 1e300 : 1e38);
}

// Converts without fault checks or buffer, for runs that cannot fault and do not overlap.
template <class S, class D, EMode M>
void ConvertDirect(const S *src, D *dst, std::int64_t count, double gain, double offset) noexcept
{
    for (std::int64_t i = 0; i < count; ++i) {
        dst[i] = static_cast<D>(Apply<M>(ToDouble(src[i]), gain, offset));
    }
}

template <class S, class D, EMode M>
void ConvertScaled(const S *src, D *dst, std::int64_t count, double gain, double offset)
{
    if constexpr (std::is_integral_v<S> && sizeof(S) <= 4 && IsFloat<D>) {
        if (Apart(src, dst, count) && IntegerScalingCannotFault<S, D>(gain, offset)) {
            AtKernelLevel([&] { ConvertDirect<S, D, M>(src, dst, count, gain, offset); });
            return;
        }
    }
    ConvertChecked<S, D, M>(src, dst, count, gain, offset);
}

// Gain 1 and offset 0: integer pairs and exact widenings do no floating-point work.
template <class S, class D>
void ConvertPlain(const S *src, D *dst, std::int64_t count)
{
    if constexpr (std::is_same_v<S, D>) {
        if (static_cast<const void *>(src) != static_cast<void *>(dst)) {
            std::memmove(dst, src, static_cast<std::size_t>(count) * sizeof(S));
        }
    } else if constexpr (!IsFloat<S> || std::is_same_v<D, double>) {
        // Integers keep their low bits or are rounded once to a float, singles widen exactly.
        AtKernelLevel([&] {
            for (std::int64_t i = 0; i < count; ++i) {
                dst[i] = static_cast<D>(src[i]);
            }
        });
    } else {
        ConvertChecked<S, D, EMode::Plain>(src, dst, count, 1.0, 0.0);
    }
}

template <class S, class D>
void ConvertRun(const void *srcData, void *dstData, std::int64_t count, double gain, double offset)
{
    if (count <= 0) {
        return;
    }
    const S *src = static_cast<const S *>(srcData);
    D *dst = static_cast<D *>(dstData);
    const bool hasGain = !(gain == 1.0);
    const bool hasOffset = !(offset == 0.0);
    if (!hasGain && !hasOffset) {
        ConvertPlain(src, dst, count);
    } else if (!hasGain) {
        ConvertScaled<S, D, EMode::Offset>(src, dst, count, gain, offset);
    } else if (!hasOffset) {
        ConvertScaled<S, D, EMode::Gain>(src, dst, count, gain, offset);
    } else {
        ConvertScaled<S, D, EMode::Full>(src, dst, count, gain, offset);
    }
}

} // namespace kelvara::convert_detail

// Instantiates (or, with `extern`, declares instantiated elsewhere) the conversions from the
// field type S to every field type that a conversion writes.
#define KELVARA_CONVERT_RUN(prefix, S, D)                                                          \
    prefix template void kelvara::convert_detail::ConvertRun<S, D>(                                \
        const void *, void *, std::int64_t, double, double);
#define KELVARA_CONVERT_FROM(prefix, S)                                                            \
    KELVARA_CONVERT_RUN(prefix, S, std::int8_t)                                                    \
    KELVARA_CONVERT_RUN(prefix, S, std::int16_t)                                                   \
    KELVARA_CONVERT_RUN(prefix, S, std::int32_t)                                                   \
    KELVARA_CONVERT_RUN(prefix, S, std::int64_t)                                                   \
    KELVARA_CONVERT_RUN(prefix, S, std::uint8_t)                                                   \
    KELVARA_CONVERT_RUN(prefix, S, std::uint16_t)                                                  \
    KELVARA_CONVERT_RUN(prefix, S, std::uint32_t)                                                  \
    KELVARA_CONVERT_RUN(prefix, S, float)                                                          \
    KELVARA_CONVERT_RUN(prefix, S, double)
#define KELVARA_CONVERT_FROM_SIGNED(prefix)                                                        \
    KELVARA_CONVERT_FROM(prefix, std::int8_t)                                                      \
    KELVARA_CONVERT_FROM(prefix, std::int16_t)                                                     \
    KELVARA_CONVERT_FROM(prefix, std::int32_t)                                                     \
    KELVARA_CONVERT_FROM(prefix, std::int64_t)
#define KELVARA_CONVERT_FROM_UNSIGNED(prefix)                                                      \
    KELVARA_CONVERT_FROM(prefix, std::uint8_t)                                                     \
    KELVARA_CONVERT_FROM(prefix, std::uint16_t)                                                    \
    KELVARA_CONVERT_FROM(prefix, std::uint32_t)                                                    \
    KELVARA_CONVERT_FROM(prefix, std::uint64_t)
#define KELVARA_CONVERT_FROM_FLOAT(prefix)                                                         \
    KELVARA_CONVERT_FROM(prefix, float)                                                            \
    KELVARA_CONVERT_FROM(prefix, double)
