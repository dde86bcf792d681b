#include "protocols/elements/TElementFilterInRange.h"

#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/IJXData.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataInterfaces.h"
#include "data/objects/JXDataQueries.h"

#include <cmath>
#include <limits>

namespace kelvara {
namespace {

// Lowest and highest value of an integer element type as Double; False for other types.
bool IntegerLimits(TJXVarType type, double &lowest, double &highest) noexcept
{
    switch (type) {
    case vtInt8:
        lowest = -128.0, highest = 127.0;
        return true;
    case vtInt16:
        lowest = -32768.0, highest = 32767.0;
        return true;
    case vtInt32:
        lowest = -2147483648.0, highest = 2147483647.0;
        return true;
    case vtInt64:
        lowest = -9223372036854775808.0, highest = 9223372036854775808.0;
        return true;
    case vtUInt8:
        lowest = 0, highest = 255.0;
        return true;
    case vtUInt16:
        lowest = 0, highest = 65535.0;
        return true;
    case vtUInt32:
        lowest = 0, highest = 4294967295.0;
        return true;
    case vtUInt64:
        lowest = 0, highest = 18446744073709551616.0;
        return true;
    default:
        return false;
    }
}

// value in single precision; beyond its range an infinity.
double ToSingle(double value) noexcept
{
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
    gain *= viewGain;
    offset = offset * viewGain + viewOffset;
}

} // namespace

bool TElementFilterInRange::Filter(IJXData *aInput, std::span<const PIJXArray> aSelections)
{
    FKernelRan = false;
    TComPtr<IJXDataRanged> ranged;
    if (!Supports<IJXDataRanged>(aInput, ranged)) {
        FInvert ? SelectNone(aSelections) : SelectAll(aSelections);
        return true;
    }
    double gain = 1;
    double offset = 0;
    RawScaling(aInput, gain, offset);
    FRangeMin = (ranged->GetMin() - offset) / gain;
    FRangeMax = (ranged->GetMax() - offset) / gain;

    const TComPtr<IJXData> unscaled = GetUnscaledData(aInput);
    const TComPtr<IArrayNew> raw = unscaled ? unscaled->GetArray() : TComPtr<IArrayNew>();
    double lowest = 0;
    double highest = 0;
    if (raw && IntegerLimits(raw->GetElementType(), lowest, highest)) {
        if (lowest >= FRangeMin && FRangeMax >= highest) {
            FInvert ? SelectNone(aSelections) : SelectAll(aSelections);
            return true;
        }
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
    switch (FElementType) {
    case vtInt8:
    case vtInt16:
    case vtInt32:
    case vtInt64:
    case vtUInt8:
    case vtUInt16:
    case vtUInt32:
    case vtUInt64:
    case vtFloat32:
    case vtFloat64:
        return;
    default:
        throw EJXDUnsupportedInputDataType(FElementType, FRecordInfo.Get());
    }
}

template <class T>
void TElementFilterInRange::FilterIntegers(const void *pData, std::int32_t nCount)
{
    double lowest = 0;
    double highest = 0;
    IntegerLimits(FElementType, lowest, highest);
    // Round half to even (the default rounding mode).
    const double lower = std::nearbyint(FRangeMin);
    const double upper = std::nearbyint(FRangeMax);
    const auto *values = static_cast<const T *>(pData);
    // A NaN bound or bounds that leave the type or cross each other: nothing in range.
    // The bounds of the 64-bit types may be the Double one above the highest value; such
    // a bound means no test on that side.
    const double above = sizeof(T) == 8 ? highest : highest + 1;
    if (!(lower <= upper) || lower >= above || upper < lowest) {
        if (FInvert) {
            for (std::int32_t i = 0; i < nCount; ++i) {
                AddSelection(i);
            }
        }
        return;
    }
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
    switch (FElementType) {
    case vtInt8:
        return FilterIntegers<std::int8_t>(pData, nCount);
    case vtInt16:
        return FilterIntegers<std::int16_t>(pData, nCount);
    case vtInt32:
        return FilterIntegers<std::int32_t>(pData, nCount);
    case vtInt64:
        return FilterIntegers<std::int64_t>(pData, nCount);
    case vtUInt8:
        return FilterIntegers<std::uint8_t>(pData, nCount);
    case vtUInt16:
        return FilterIntegers<std::uint16_t>(pData, nCount);
    case vtUInt32:
        return FilterIntegers<std::uint32_t>(pData, nCount);
    case vtUInt64:
        return FilterIntegers<std::uint64_t>(pData, nCount);
    case vtFloat32:
        return FilterFloats<float>(pData, nCount, ToSingle(FRangeMin), ToSingle(FRangeMax));
    case vtFloat64:
        return FilterFloats<double>(pData, nCount, FRangeMin, FRangeMax);
    default:
        throw EJXDUnsupportedInputDataType(FElementType, FRecordInfo.Get());
    }
}

} // namespace kelvara
