#include "data/arrays/ArrayMinMax.h"

#include "data/arrays/ArrayKernels_p.h"

#include <algorithm>

namespace kelvara {
namespace {

using namespace kernels;

template <bool IsMax, class T>
inline T Better(T x, T m) noexcept
{
    if constexpr (IsMax) {
        return x > m ? x : m;
    } else {
        return x < m ? x : m;
    }
}

// One pass in eight independent lanes so that the compiler vectorises it; a run holding a
// NaN raises, since every element takes part in an ordered comparison.
template <bool IsMax, class T>
T Extreme(const void *data, std::int32_t count, std::int32_t start)
{
    if (count <= 0) {
        return T(0);
    }
    const T *x = static_cast<const T *>(data) + start;
    constexpr int lanes = 8;
    T lane[lanes];
    // Per lane a sum of x - x: NaN once any element is NaN (or infinite, which the sum of
    // +inf and -inf lanes could also give; the rescan below tells them apart).
    T nan[lanes] = {};
    for (T &m : lane) {
        m = x[0];
    }
    std::int32_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        for (int k = 0; k < lanes; ++k) {
            lane[k] = Better<IsMax>(x[i + k], lane[k]);
            if constexpr (IsFloat<T>) {
                nan[k] += x[i + k] - x[i + k];
            }
        }
    }
    T m = lane[0];
    for (int k = 1; k < lanes; ++k) {
        m = Better<IsMax>(lane[k], m);
    }
    T z = 0;
    for (; i < count; ++i) {
        m = Better<IsMax>(x[i], m);
        if constexpr (IsFloat<T>) {
            z += x[i] - x[i];
        }
    }
    bool hasNaN = false;
    if constexpr (IsFloat<T>) {
        for (T part : nan) {
            z += part;
        }
        if (z != z) {
            hasNaN = std::any_of(x, x + count, [](T v) { return v != v; });
        }
    }
    if constexpr (IsFloat<T>) {
        if (hasNaN) {
            RaiseInvalidOp();
        }
        if (m == 0) {
            // Lanes may hold zeros of either sign; in order, the first zero stays.
            std::int32_t j = 0;
            while (x[j] != 0) {
                ++j;
            }
            m = x[j];
        }
    }
    return m;
}

template <bool IsMax, class T>
double ExtremeAsDouble(const void *data, std::int32_t count, std::int32_t start)
{
    return ToDouble(Extreme<IsMax, T>(data, count, start));
}

template <bool IsMax, class T>
std::int64_t ExtremeAsInt64(const void *data, std::int32_t count)
{
    T m = Extreme<IsMax, T>(data, count, 0);
    if constexpr (IsFloat<T>) {
        return Round(m);
    } else {
        return static_cast<std::int64_t>(m);
    }
}

struct TExtremeEntry
{
    double (*AsDouble)(const void *, std::int32_t, std::int32_t);
    std::int64_t (*AsInt64)(const void *, std::int32_t);
};

template <bool IsMax, class T>
constexpr TExtremeEntry Entry = {&ExtremeAsDouble<IsMax, T>, &ExtremeAsInt64<IsMax, T>};

// Entries by element type; types without a numeric value have none.
template <bool IsMax>
constexpr TExtremeEntry kExtremes[JXVarTypeCount] = {
    {nullptr, nullptr},    // vtUndefined
    Entry<IsMax, UInt8>,   // vtBool8
    Entry<IsMax, UInt16>,  // vtBool16
    Entry<IsMax, Int8>,    // vtInt8
    Entry<IsMax, Int16>,   // vtInt16
    Entry<IsMax, Int32>,   // vtInt32
    Entry<IsMax, Int64>,   // vtInt64
    Entry<IsMax, UInt8>,   // vtUInt8
    Entry<IsMax, UInt16>,  // vtUInt16
    Entry<IsMax, UInt32>,  // vtUInt32
    Entry<IsMax, UInt64>,  // vtUInt64
    Entry<IsMax, Float32>, // vtFloat32
    Entry<IsMax, Float64>, // vtFloat64
    Entry<IsMax, Int32>,   // vtIndex32
    Entry<IsMax, Int64>,   // vtIndex64
    Entry<IsMax, Float32>, // vtIndexFloat32
    Entry<IsMax, Float64>, // vtIndexFloat64
};

template <bool IsMax>
double ValueOf(TJXVarType type, const void *data, std::int32_t count, std::int32_t start)
{
    if (type >= JXVarTypeCount || !kExtremes<IsMax>[type].AsDouble) {
        return 0;
    }
    return kExtremes<IsMax>[type].AsDouble(data, count, start);
}

template <bool IsMax>
std::int64_t Int64Of(TJXVarType type, const void *data, std::int32_t count)
{
    if (type >= JXVarTypeCount || !kExtremes<IsMax>[type].AsInt64) {
        return 0;
    }
    return kExtremes<IsMax>[type].AsInt64(data, count);
}

} // namespace

double
ArrayMinValue(TJXVarType elementType, const void *data, std::int32_t count, std::int32_t start)
{
    return ValueOf<false>(elementType, data, count, start);
}

double
ArrayMaxValue(TJXVarType elementType, const void *data, std::int32_t count, std::int32_t start)
{
    return ValueOf<true>(elementType, data, count, start);
}

std::int64_t ArrayMinValueInt64(TJXVarType elementType, const void *data, std::int32_t count)
{
    return Int64Of<false>(elementType, data, count);
}

std::int64_t ArrayMaxValueInt64(TJXVarType elementType, const void *data, std::int32_t count)
{
    return Int64Of<true>(elementType, data, count);
}

#define KELVARA_EXTREME_DEFINE(K, T)                                                               \
    T Min##K(const void *data, std::int32_t count, std::int32_t start)                             \
    {                                                                                              \
        return Extreme<false, T>(data, count, start);                                              \
    }                                                                                              \
    T Max##K(const void *data, std::int32_t count, std::int32_t start)                             \
    {                                                                                              \
        return Extreme<true, T>(data, count, start);                                               \
    }
KELVARA_EXTREME_KINDS(KELVARA_EXTREME_DEFINE)
#undef KELVARA_EXTREME_DEFINE

} // namespace kelvara
