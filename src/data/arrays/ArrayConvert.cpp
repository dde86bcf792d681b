#include "data/arrays/ArrayConvert.h"

#include "data/arrays/ArrayKernels_p.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace kelvara {
namespace {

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

// Integer destinations whose rounded value is taken through Int32 (vectorises) rather
// than Int64.
template <class D>
inline constexpr bool NarrowInteger = std::is_integral_v<D> && sizeof(D) <= 4
                                      && !std::is_same_v<D, std::uint32_t>;

// The vector path may store a block when the magnitude of every y (for Float32 of y
// rounded to single) stays within Limit and no y is NaN: then no fault is possible and the
// fast rounding is exact.
template <class D>
inline double Magnitude(double y) noexcept
{
    if constexpr (std::is_same_v<D, float>) {
        return std::fabs(static_cast<double>(static_cast<float>(y)));
    } else {
        return std::fabs(y);
    }
}

template <class D>
inline constexpr double Limit = std::is_same_v<D, double>  ? DBL_MAX
                                : std::is_same_v<D, float> ? FLT_MAX
                                : NarrowInteger<D>         ? 2147483647.0
                                                           : RoundNearLimit;

// Checks a block in four independent lanes so that the loop vectorises: the largest
// magnitude per lane, and per lane a sum of y - y, which is NaN once any y is NaN or
// infinite.
template <class S, class D, EMode M>
bool BlockOk(const S *s, std::int64_t n, double gain, double offset) noexcept
{
    // Two lanes in named locals, which stay in registers.
    double largest0 = 0, largest1 = 0, nan0 = 0, nan1 = 0;
    const int count = static_cast<int>(n);
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        const double y0 = Apply<M>(ToDouble(s[i]), gain, offset);
        const double y1 = Apply<M>(ToDouble(s[i + 1]), gain, offset);
        const double a0 = Magnitude<D>(y0);
        const double a1 = Magnitude<D>(y1);
        largest0 = a0 > largest0 ? a0 : largest0;
        largest1 = a1 > largest1 ? a1 : largest1;
        nan0 += y0 - y0;
        nan1 += y1 - y1;
    }
    if (i < count) {
        const double y = Apply<M>(ToDouble(s[i]), gain, offset);
        const double a = Magnitude<D>(y);
        largest0 = a > largest0 ? a : largest0;
        nan0 += y - y;
    }
    const double m = largest0 > largest1 ? largest0 : largest1;
    const double z = nan0 + nan1;
    return m <= Limit<D> && z == 0;
}

template <class D>
inline D FastStore(double y) noexcept
{
    if constexpr (IsFloat<D>) {
        return static_cast<D>(y);
    } else if constexpr (NarrowInteger<D>) {
        return static_cast<D>(static_cast<std::int32_t>(RoundHalfEvenNear(y)));
    } else {
        return static_cast<D>(static_cast<std::int64_t>(RoundHalfEvenNear(y)));
    }
}

// Each block is checked first and stored by the vector path when it holds no fault;
// otherwise it is redone element by element, raising at the faulty one.
template <class S, class D, EMode M>
void ConvertChecked(const S *src, D *dst, std::int64_t count, double gain, double offset)
{
    for (std::int64_t b = 0; b < count; b += CheckBlock) {
        const std::int64_t n = std::min(CheckBlock, count - b);
        const S *s = src + b;
        D *d = dst + b;
        const bool ok = BlockOk<S, D, M>(s, n, gain, offset);
        if (ok) {
            for (std::int64_t i = 0; i < n; ++i) {
                d[i] = FastStore<D>(Apply<M>(ToDouble(s[i]), gain, offset));
            }
        } else {
            for (std::int64_t i = 0; i < n; ++i) {
                d[i] = ElementFromDouble<D>(ApplyChecked<M>(ToDouble(s[i]), gain, offset));
            }
        }
    }
}

// Gain 1 and offset 0: integer pairs and exact widenings do no floating-point work.
template <class S, class D>
void ConvertPlain(const S *src, D *dst, std::int64_t count)
{
    if constexpr (std::is_same_v<S, D>) {
        if (static_cast<const void *>(src) != static_cast<void *>(dst)) {
            std::memmove(dst, src, static_cast<std::size_t>(count) * sizeof(S));
        }
    } else if constexpr (!IsFloat<S> && !IsFloat<D>) {
        for (std::int64_t i = 0; i < count; ++i) {
            dst[i] = static_cast<D>(src[i]);
        }
    } else if constexpr (std::is_same_v<S, std::uint64_t> && std::is_same_v<D, float>) {
        for (std::int64_t i = 0; i < count; ++i) {
            float f = static_cast<float>(static_cast<std::int64_t>(src[i]));
            dst[i] = f < 0 ? f + 18446744073709551616.0f : f;
        }
    } else if constexpr (std::is_same_v<D, double> || (!IsFloat<S> && IsFloat<D>)) {
        for (std::int64_t i = 0; i < count; ++i) {
            dst[i] = static_cast<D>(ToDouble(src[i]));
        }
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
        ConvertChecked<S, D, EMode::Offset>(src, dst, count, gain, offset);
    } else if (!hasOffset) {
        ConvertChecked<S, D, EMode::Gain>(src, dst, count, gain, offset);
    } else {
        ConvertChecked<S, D, EMode::Full>(src, dst, count, gain, offset);
    }
}

using TConvertRun = void (*)(const void *, void *, std::int64_t, double, double);

#define KELVARA_CONVERT_ENTRY(S, D) &ConvertRun<S, D>,
#define KELVARA_CONVERT_ROW(D) {KELVARA_CONVERT_SOURCES(KELVARA_CONVERT_ENTRY, D)},
// Kernels by destination kind, then source kind, in the order of the kind lists.
constexpr TConvertRun kKernels[9][10] = {KELVARA_CONVERT_DESTINATIONS(KELVARA_CONVERT_ROW)};
#undef KELVARA_CONVERT_ROW
#undef KELVARA_CONVERT_ENTRY

// Kind index of each element type as a source and as a destination; -1: not supported.
constexpr std::int8_t kSourceKind[JXVarTypeCount] = {
    -1, -1, 5, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
constexpr std::int8_t kDestinationKind[JXVarTypeCount] = {
    -1, 4, 5, 0, 1, 2, 3, 4, 5, 6, -1, 7, 8, 2, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

constexpr bool IsSection(TJXVarType type) noexcept
{
    return type >= vtSection32 && type <= vtSectionFloat64;
}

} // namespace

#define KELVARA_CONVERT_DEFINE(S, D)                                                               \
    void Convert##S##To##D(                                                                        \
        const void *src, void *dst, std::int32_t count, double gain, double offset)                \
    {                                                                                              \
        ConvertRun<kernels::S, kernels::D>(src, dst, count, gain, offset);                         \
    }
#define KELVARA_CONVERT_DEFINE_FOR(D) KELVARA_CONVERT_SOURCES(KELVARA_CONVERT_DEFINE, D)
KELVARA_CONVERT_DESTINATIONS(KELVARA_CONVERT_DEFINE_FOR)
#undef KELVARA_CONVERT_DEFINE_FOR
#undef KELVARA_CONVERT_DEFINE

bool ConvertValues(const void *srcData,
                   void *dstData,
                   TJXVarType srcType,
                   TJXVarType dstType,
                   std::int32_t count,
                   double gain,
                   double offset)
{
    if (srcType >= JXVarTypeCount || dstType >= JXVarTypeCount) {
        return false;
    }
    if (srcType == dstType && gain == 1.0 && offset == 0.0) {
        if (srcData != dstData && count > 0) {
            std::memmove(dstData,
                         srcData,
                         static_cast<std::size_t>(count)
                             * static_cast<std::size_t>(JXVarTypeSize(srcType)));
        }
        return true;
    }
    std::int64_t n = count;
    if (IsSection(srcType) && IsSection(dstType)) {
        // Begin and end of every section convert alike, as two index elements.
        srcType = TJXVarType(srcType - (vtSection32 - vtIndex32));
        dstType = TJXVarType(dstType - (vtSection32 - vtIndex32));
        n *= 2;
    }
    const int source = kSourceKind[srcType];
    const int destination = kDestinationKind[dstType];
    if (source < 0 || destination < 0) {
        return false;
    }
    kKernels[destination][source](srcData, dstData, n, gain, offset);
    return true;
}

} // namespace kelvara
