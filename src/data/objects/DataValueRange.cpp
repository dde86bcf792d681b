#include "data/objects/DataValueRange.h"

#include "common/JxMath.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXNestedData.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace kelvara {
namespace {

bool HasNumericElements(TJXVarType type) noexcept
{
    return type >= vtInt8 && type <= vtFloat64;
}

// Widens lo..hi by the values of data, scaled views applied. Raises EJXDUnsupportedData for
// data whose values are not numbers.
void AddExtremes(IJXData *data, double &lo, double &hi, bool &any)
{
    if (!data) {
        return;
    }
    TComPtr<IJXDataScaled> scaled;
    if (IsNestedData(data)) {
        TComPtr<IJXData> plain = GetUnscaledData(data, scaled);
        TComPtr<IArrayNew> array = plain->GetArray();
        const std::int64_t count = array->GetHigh() - array->GetLow() + 1;
        for (std::int64_t pos = 0; pos < count; ++pos) {
            TComPtr<IJXData> element = NestedElementAt(array.Get(), pos);
            AddExtremes(ApplyScaling(element.Get(), scaled.Get()).Get(), lo, hi, any);
        }
        return;
    }
    if (!Supports<IJXDataNumeric>(data)) {
        throw EJXDUnsupportedData();
    }
    TComPtr<IJXData> plain = GetUnscaledData(data, scaled);
    TComPtr<IArrayNew> array = plain ? plain->GetArray() : nullptr;
    if (!array || array->GetHigh() < array->GetLow()) {
        return;
    }
    if (!HasNumericElements(array->GetElementType())) {
        throw EJXDUnsupportedData();
    }
    double a = 0;
    double b = 0;
    ArrayMinMax(array.Get(), a, b);
    if (scaled) {
        a = a * scaled->GetGain() + scaled->GetOffset();
        b = b * scaled->GetGain() + scaled->GetOffset();
        if (b < a) {
            std::swap(a, b);
        }
    }
    if (!any || a < lo) {
        lo = a;
    }
    if (!any || b > hi) {
        hi = b;
    }
    any = true;
}

// The raw range 0..2^k - 1 of unsigned codes under a scaled view reaches one code step
// beyond its top code. False when ranged is no such view.
bool CorrectRawFullScale(IJXDataRanged *ranged, double &min, double &max)
{
    TComPtr<IJXDataScaled> view = Query<IJXDataScaled>(ranged);
    TComPtr<IJXDataRanged> plain = view ? Query<IJXDataRanged>(view->GetPlainData()) : nullptr;
    if (!plain || plain->GetMin() != 0) {
        return false;
    }
    const double top = plain->GetMax();
    if (!(top >= 0 && top < 0x1p63) || std::fabs(top - std::trunc(top)) > 1e-6) {
        return false;
    }
    const auto m = static_cast<std::uint64_t>(std::nearbyint(top));
    if (m == 1 || !IsPowerOfTwo64(m + 1)) {
        return false;
    }
    const double end = (top + 1) * view->GetGain() + view->GetOffset();
    if (view->GetGain() >= 0) {
        max = end;
    } else {
        min = end;
    }
    return true;
}

// A top end with many digits is taken for the top code of an n-bit scale whose full scale
// has at most two digits.
double FewDigitFullScale(double min, double max)
{
    if (SignificantDigitCount(max) < 3) {
        return max;
    }
    for (int n = 32; n >= 1; --n) {
        const double steps = std::ldexp(1.0, n);
        const double candidate = min + (max - min) * steps / (steps - 1);
        if (SignificantDigitCount(candidate) <= 2) {
            return candidate;
        }
    }
    return max;
}

// The same, remembered for the last few ranges of this thread: measuring sources set block
// after block with the same range, and each digit count formats a number as text.
void CorrectFewDigitFullScale(double min, double &max)
{
    struct TMemo
    {
        std::uint64_t min;
        std::uint64_t max;
        double corrected;
    };
    thread_local std::array<TMemo, 4> memos{};
    thread_local std::size_t used = 0;
    thread_local std::size_t next = 0;
    const TMemo key{std::bit_cast<std::uint64_t>(min), std::bit_cast<std::uint64_t>(max), 0.0};
    for (std::size_t i = 0; i < used; ++i) {
        const TMemo &memo = memos[i];
        if (memo.min == key.min && memo.max == key.max) {
            max = memo.corrected;
            return;
        }
    }
    memos[next] = {key.min, key.max, FewDigitFullScale(min, max)};
    max = memos[next].corrected;
    next = (next + 1) % memos.size();
    used = std::min(used + 1, memos.size());
}

} // namespace

namespace {

bool RangedValueRange(
    IJXDataRanged *ranged, double &min, double &max, bool bCorrectResolution, bool mayBeScaledView)
{
    try {
        min = ranged->GetMin();
        max = ranged->GetMax();
        if (bCorrectResolution && !(mayBeScaledView && CorrectRawFullScale(ranged, min, max))) {
            CorrectFewDigitFullScale(min, max);
        }
        return true;
    } catch (const EJXData &) {
        return false;
    } catch (const EInvalidOp &) {
        return false;
    }
}

} // namespace

bool GetRangedDataValueRange(IJXDataRanged *ranged,
                             double &min,
                             double &max,
                             bool bCorrectResolution)
{
    return RangedValueRange(ranged, min, max, bCorrectResolution, /*mayBeScaledView=*/true);
}

bool GetPlainRangedDataValueRange(IJXDataRanged *ranged,
                                  double &min,
                                  double &max,
                                  bool bCorrectResolution)
{
    return RangedValueRange(ranged, min, max, bCorrectResolution, /*mayBeScaledView=*/false);
}

namespace {

// The extremes of data whose innermost first element is `element`, that one not ranged.
bool NumericExtremes(IJXData *data, IJXData *element, double &min, double &max)
{
    if (!Supports<IJXDataNumeric>(element)) {
        return false;
    }
    bool any = false;
    AddExtremes(data, min, max, any);
    return any;
}

} // namespace

bool GetDataValueRange(IJXData *data, double &min, double &max, bool bCorrectResolution)
{
    try {
        TComPtr<IJXData> element = GetNestedElement(data, {});
        if (TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(element)) {
            return GetRangedDataValueRange(ranged.Get(), min, max, bCorrectResolution);
        }
        return NumericExtremes(data, element.Get(), min, max);
    } catch (const EJXData &) {
        return false;
    } catch (const EInvalidOp &) {
        // A NaN sample: the extremes cannot be read.
        return false;
    }
}

bool GetDataValueExtremes(IJXData *data, double &min, double &max)
{
    try {
        TComPtr<IJXData> element = GetNestedElement(data, {});
        return NumericExtremes(data, element.Get(), min, max);
    } catch (const EJXData &) {
        return false;
    } catch (const EInvalidOp &) {
        return false;
    }
}

} // namespace kelvara
