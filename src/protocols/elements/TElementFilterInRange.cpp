/*
 * Selects the elements inside the data's declared range by converting that range once to raw units
 * and then comparing raw values. Filter settles the cases that need no look at the elements,
 * stores the raw bounds in FRangeMin and FRangeMax and hands the rest to the base class's Filter.
 * FilterElements reads those bounds, so it relies on Filter having set them, and picks the integer
 * or the floating comparison by FElementType.
 */
#include "protocols/elements/TElementFilterInRange.h"

#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/IJXData.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataInterfaces.h"
#include "data/objects/JXDataQueries.h"
#include "signals/NumericElementTypes.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace kelvara {
namespace {

// value in single precision; beyond its range an infinity.
double ToSingle(double value) noexcept
{
    // Converting a double beyond float's range is undefined in C++, so such bounds become
    // infinities first. A NaN fails both tests and stays a NaN.
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) {
        return std::numeric_limits<double>::infinity();
    }
    if (value < -largest) {
        return -std::numeric_limits<double>::infinity();
    }
    return static_cast<float>(value);
}

// The gain and offset that lead from the raw values under data to data's values.
void RawScaling(IJXData *data, double &gain, double &offset)
{
    gain = 1;
    offset = 0;
    TComPtr<IJXData> plain(data);
    double viewGain = 1;
    double viewOffset = 0;
    UnwrapScaling(plain, viewGain, viewOffset);
    TComPtr<IArrayNewGainOffset> view;
    if (plain && Supports<IArrayNewGainOffset>(plain->GetArray().Get(), view)) {
        gain = view->GetGain();
        offset = view->GetOffset();
    }
    // Chains the two scalings: value = (raw * gain + offset) * viewGain + viewOffset. An array
    // gain of 2 and offset of 1 under a view gain of 10 and offset of 5 give gain 20 and offset
    // 15.
    gain *= viewGain;
    offset = offset * viewGain + viewOffset;
}

} // namespace

bool TElementFilterInRange::Filter(IJXData *aInput, std::span<const PIJXArray> aSelections)
{
    // Cleared first, so the early returns below leave it false; FilterElements sets it once it has
    // at least one element.
    FKernelRan = false;
    TComPtr<IJXDataRanged> ranged;
    if (!Supports<IJXDataRanged>(aInput, ranged)) {
        FInvert ? SelectNone(aSelections) : SelectAll(aSelections);
        return true;
    }
    double gain = 1;
    double offset = 0;
    RawScaling(aInput, gain, offset);
    // The inverse of value = raw * gain + offset: a maximum of 100 with gain 0.5 and offset 10
    // gives the raw bound 180.
    FRangeMin = (ranged->GetMin() - offset) / gain;
    FRangeMax = (ranged->GetMax() - offset) / gain;

    const TComPtr<IJXData> unscaled = GetUnscaledData(aInput);
    const TComPtr<IArrayNew> raw = unscaled ? unscaled->GetArray() : TComPtr<IArrayNew>();
    double lowest = 0;
    double highest = 0;
    if (raw && IntegerTypeRange(raw->GetElementType(), lowest, highest)) {
        // The range covers the whole element type, so the result is known without reading an
        // element; Int8 data with raw bounds of -200 and 200 ends here.
        if (lowest >= FRangeMin && FRangeMax >= highest) {
            FInvert ? SelectNone(aSelections) : SelectAll(aSelections);
            return true;
        }
        // Each bound is clamped on its own side only. A minimum above the type's highest value
        // stays as it is, and FilterIntegers then finds the range empty.
        if (FRangeMin <= lowest) {
            FRangeMin = lowest;
        }
        if (FRangeMax >= highest) {
            FRangeMax = highest;
        }
    }
    return TCustomElementFilterSimple::Filter(aInput, aSelections);
}

void TElementFilterInRange::CheckInput()
{
    if (!VisitNumericType(FElementType, [](auto) {})) {
        throw EJXDUnsupportedInputDataType(FElementType, FRecordInfo.Get());
    }
}

template <class T>
void TElementFilterInRange::FilterIntegers(const void *pData, std::int32_t nCount)
{
    double lowest = 0;
    double highest = 0;
    IntegerTypeRange(FElementType, lowest, highest);
    // Round half to even (the default rounding mode).
    const double lower = std::nearbyint(FRangeMin);
    // With bounds of 2.5 and 3.5 the rounded range is 2 to 4, so the integers 2, 3 and 4 are
    // inside.
    const double upper = std::nearbyint(FRangeMax);
    const auto *values = static_cast<const T *>(pData);
    // A NaN bound or bounds that leave the type or cross each other: nothing in range.
    // The bounds of the 64-bit types may be the Double one above the highest value; such
    // a bound means no test on that side.
    const double above = sizeof(T) == 8 ? highest : highest + 1;
    // Written as !(lower <= upper) because comparisons with a NaN are false; lower > upper would
    // let a NaN through to the casts below.
    if (!(lower <= upper) || lower >= above || upper < lowest) {
        if (FInvert) {
            for (std::int32_t i = 0; i < nCount; ++i) {
                AddSelection(i);
            }
        }
        return;
    }
    // The casts run only for bounds that T can hold, since casting a double outside T's range is
    // undefined.
    const T lo = lower <= lowest ? std::numeric_limits<T>::min() : static_cast<T>(lower);
    const T hi = upper >= highest ? std::numeric_limits<T>::max() : static_cast<T>(upper);
    for (std::int32_t i = 0; i < nCount; ++i) {
        const bool inside = lo <= values[i] && values[i] <= hi;
        if (inside != FInvert) {
            AddSelection(i);
        }
    }
}

template <class T>
void TElementFilterInRange::FilterFloats(const void *pData,
                                         std::int32_t nCount,
                                         double lower,
                                         double upper)
{
    const auto *values = static_cast<const T *>(pData);
    for (std::int32_t i = 0; i < nCount; ++i) {
        const double value = values[i];
        // Both forms are false for a NaN element. Negating the inside test for FInvert instead
        // would select it.
        const bool select =
            FInvert ? (value < lower || value > upper) : (lower <= value && value <= upper);
        if (select) {
            AddSelection(i);
        }
    }
}

void TElementFilterInRange::FilterElements(const void *pData,
                                           const void * /*pBase*/,
                                           std::int32_t nCount)
{
    if (nCount <= 0) {
        return;
    }
    FKernelRan = true;
    const bool bNumeric = VisitNumericType(FElementType, [&](auto zero) {
        using T = decltype(zero);
        // The lambda's argument serves only for its type. Float32 bounds are narrowed because 0.1f
        // lies slightly above the double 0.1: an upper bound of 0.1 kept in double precision would
        // drop an element stored as 0.1f.
        if constexpr (std::is_same_v<T, float>) {
            FilterFloats<float>(pData, nCount, ToSingle(FRangeMin), ToSingle(FRangeMax));
        } else if constexpr (std::is_same_v<T, double>) {
            FilterFloats<double>(pData, nCount, FRangeMin, FRangeMax);
        } else {
            FilterIntegers<T>(pData, nCount);
        }
    });
    if (!bNumeric) {
        throw EJXDUnsupportedInputDataType(FElementType, FRecordInfo.Get());
    }
}

} // namespace kelvara
