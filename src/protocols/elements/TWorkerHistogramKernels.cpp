#include "protocols/elements/TWorkerHistogram_p.h"

#include <cmath>
#include <type_traits>

namespace kelvara::histogram {
namespace {

template <class TValue, class TCount>
void CountBins(const TValue *values,
               std::int32_t nCount,
               const TBinMapping &bins,
               TCount *counts) noexcept
{
    const auto low = static_cast<double>(bins.Low);
    const auto high = static_cast<double>(bins.High);
    for (std::int32_t i = 0; i < nCount; ++i) {
        // The default rounding mode rounds halves to the even neighbour; NaN fails both
        // comparisons.
        const double bin =
            std::nearbyint(static_cast<double>(values[i]) * bins.Factor + bins.Shift);
        if (bin >= low && bin <= high) {
            ++counts[static_cast<std::int64_t>(bin) - bins.Low];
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

// The raw values as an array of their C++ type, handed to body; false for a type that is not
// countable.
template <class Body>
bool WithTypedValues(const TRawValues &values, Body &&body)
{
    return VisitValueType(values.Type, [&](auto typed) {
        using TValue = std::remove_const_t<std::remove_pointer_t<decltype(typed)>>;
        body(static_cast<const TValue *>(values.Data));
    });
}

} // namespace

bool IsCountableType(TJXVarType type) noexcept
{
    return VisitValueType(type, [](auto) {});
}

void CountBinsOf(const TRawValues &values,
                 const TBinMapping &bins,
                 TJXVarType countType,
                 void *counts) noexcept
{
    WithTypedValues(values, [&](const auto *v) {
        switch (countType) {
        case vtUInt8:
            CountBins(v, values.Count, bins, static_cast<std::uint8_t *>(counts));
            break;
        case vtUInt16:
            CountBins(v, values.Count, bins, static_cast<std::uint16_t *>(counts));
            break;
        case vtUInt32:
            CountBins(v, values.Count, bins, static_cast<std::uint32_t *>(counts));
            break;
        case vtInt64:
            CountBins(v, values.Count, bins, static_cast<std::int64_t *>(counts));
            break;
        default:
            break;
        }
    });
}

bool FiniteMinMaxOf(const TRawValues &values, double &min, double &max) noexcept
{
    bool found = false;
    WithTypedValues(values,
                    [&](const auto *v) { found = FiniteMinMax(v, values.Count, min, max); });
    return found;
}

} // namespace kelvara::histogram
