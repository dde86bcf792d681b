/*
 * Carries out the histogram's two passes over raw values, finding the finite range and counting
 * into bins. The element types are known only at run time, so the public functions turn them into
 * C++ types once per call and then run a typed loop without further type checks. They keep no
 * state.
 */
#include "protocols/elements/TWorkerHistogram_p.h"
#include "signals/NumericElementTypes.h"

#include <cmath>
#include <type_traits>

namespace kelvara::histogram {
namespace {

// The types the counts are kept in.
template <class T>
constexpr bool IsCountType =
    std::is_same_v<
        T,
        std::
            uint8_t> || std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int64_t>;

// The caller provides counts for Low to High and a count type wide enough for the block, as
// neither is checked here.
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
        // The range is tested as doubles before the cast, since casting a huge or infinite bin to
        // an integer would be undefined.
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
        // The first finite value seeds both ends, so the starting zeros cannot leak into the range
        // of, say, 5 to 9.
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

// The raw values as an array of their C++ type, handed to body; false for a type that is not
// countable.
template <class Body>
bool WithTypedValues(const TRawValues &values, Body &&body)
{
    // The visitor's argument serves only to name the type.
    return VisitNumericType</*bUInt64=*/false>(
        values.Type, [&](auto zero) { body(static_cast<const decltype(zero) *>(values.Data)); });
}

} // namespace

bool IsCountableType(TJXVarType type) noexcept
{
    // The empty body leaves just the visitor's verdict, taken with the same setting as
    // WithTypedValues, so both accept the same types.
    return VisitNumericType</*bUInt64=*/false>(type, [](auto) {});
}

void CountBinsOf(const TRawValues &values,
                 const TBinMapping &bins,
                 TJXVarType countType,
                 void *counts) noexcept
{
    WithTypedValues(values, [&](const auto *v) {
        VisitNumericType(countType, [&](auto zero) {
            using TCount = decltype(zero);
            // Keeps the loop from being built for count types such as floats, where the call does
            // nothing.
            if constexpr (IsCountType<TCount>) {
                CountBins(v, values.Count, bins, static_cast<TCount *>(counts));
            }
        });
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
