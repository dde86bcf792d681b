#include "protocols/elements/TWorkerHistogram_p.h"

#include <cmath>
#include <type_traits>

namespace kelvara::histogram {

template <class TValue, class TCount>
void CountBins(const TValue *values,
               std::int32_t nCount,
               double factor,
               double shift,
               TCount *counts,
               std::int64_t nLow,
               std::int64_t nHigh) noexcept
{
    const auto low = static_cast<double>(nLow);
    const auto high = static_cast<double>(nHigh);
    for (std::int32_t i = 0; i < nCount; ++i) {
        // The default rounding mode rounds halves to the even neighbour; NaN fails both
        // comparisons.
        const double bin = std::nearbyint(static_cast<double>(values[i]) * factor + shift);
        if (bin >= low && bin <= high) {
            ++counts[static_cast<std::int64_t>(bin) - nLow];
        }
    }
}

template <class TValue>
bool FiniteMinMax(const TValue *values, std::int32_t nCount, double &min, double &max) noexcept
{
    bool found = false;
    double lo = 0;
    double hi = 0;
    for (std::int32_t i = 0; i < nCount; ++i) {
        const auto v = static_cast<double>(values[i]);
        if (!std::isfinite(v)) {
            continue;
        }
        if (!found) {
            lo = hi = v;
            found = true;
        } else if (v < lo) {
            lo = v;
        } else if (v > hi) {
            hi = v;
        }
    }
    if (found) {
        min = lo;
        max = hi;
    }
    return found;
}

#define KELVARA_HISTOGRAM_COUNT(TValue, TCount)                                                    \
    template void CountBins<TValue, TCount>(                                                       \
        const TValue *, std::int32_t, double, double, TCount *, std::int64_t, std::int64_t);
#define KELVARA_HISTOGRAM_COUNTS(TValue)                                                           \
    KELVARA_HISTOGRAM_COUNT(TValue, std::uint8_t)                                                  \
    KELVARA_HISTOGRAM_COUNT(TValue, std::uint16_t)                                                 \
    KELVARA_HISTOGRAM_COUNT(TValue, std::uint32_t)                                                 \
    KELVARA_HISTOGRAM_COUNT(TValue, std::int64_t)                                                  \
    template bool FiniteMinMax<TValue>(const TValue *, std::int32_t, double &, double &);

KELVARA_HISTOGRAM_COUNTS(std::int8_t)
KELVARA_HISTOGRAM_COUNTS(std::int16_t)
KELVARA_HISTOGRAM_COUNTS(std::int32_t)
KELVARA_HISTOGRAM_COUNTS(std::int64_t)
KELVARA_HISTOGRAM_COUNTS(std::uint8_t)
KELVARA_HISTOGRAM_COUNTS(std::uint16_t)
KELVARA_HISTOGRAM_COUNTS(std::uint32_t)
KELVARA_HISTOGRAM_COUNTS(float)
KELVARA_HISTOGRAM_COUNTS(double)

#undef KELVARA_HISTOGRAM_COUNTS
#undef KELVARA_HISTOGRAM_COUNT

namespace {

// Calls body with a null pointer of the C++ type of a countable input type; false for the
// other types.
template <class Body>
bool VisitValueType(TJXVarType type, Body &&body)
{
    switch (type) {
    case vtInt8:
        body(static_cast<const std::int8_t *>(nullptr));
        return true;
    case vtInt16:
        body(static_cast<const std::int16_t *>(nullptr));
        return true;
    case vtInt32:
        body(static_cast<const std::int32_t *>(nullptr));
        return true;
    case vtInt64:
        body(static_cast<const std::int64_t *>(nullptr));
        return true;
    case vtUInt8:
        body(static_cast<const std::uint8_t *>(nullptr));
        return true;
    case vtUInt16:
        body(static_cast<const std::uint16_t *>(nullptr));
        return true;
    case vtUInt32:
        body(static_cast<const std::uint32_t *>(nullptr));
        return true;
    case vtFloat32:
        body(static_cast<const float *>(nullptr));
        return true;
    case vtFloat64:
        body(static_cast<const double *>(nullptr));
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsCountableType(TJXVarType type) noexcept
{
    return VisitValueType(type, [](auto) {});
}

void CountBinsOf(TJXVarType valueType,
                 const void *values,
                 std::int32_t nCount,
                 double factor,
                 double shift,
                 TJXVarType countType,
                 void *counts,
                 std::int64_t nLow,
                 std::int64_t nHigh) noexcept
{
    VisitValueType(valueType, [&](auto typed) {
        using TValue = std::remove_const_t<std::remove_pointer_t<decltype(typed)>>;
        const auto *v = static_cast<const TValue *>(values);
        switch (countType) {
        case vtUInt8:
            CountBins(v, nCount, factor, shift, static_cast<std::uint8_t *>(counts), nLow, nHigh);
            break;
        case vtUInt16:
            CountBins(v, nCount, factor, shift, static_cast<std::uint16_t *>(counts), nLow, nHigh);
            break;
        case vtUInt32:
            CountBins(v, nCount, factor, shift, static_cast<std::uint32_t *>(counts), nLow, nHigh);
            break;
        case vtInt64:
            CountBins(v, nCount, factor, shift, static_cast<std::int64_t *>(counts), nLow, nHigh);
            break;
        default:
            break;
        }
    });
}

bool FiniteMinMaxOf(TJXVarType valueType,
                    const void *values,
                    std::int32_t nCount,
                    double &min,
                    double &max) noexcept
{
    bool found = false;
    VisitValueType(valueType, [&](auto typed) {
        using TValue = std::remove_const_t<std::remove_pointer_t<decltype(typed)>>;
        found = FiniteMinMax(static_cast<const TValue *>(values), nCount, min, max);
    });
    return found;
}

} // namespace kelvara::histogram
