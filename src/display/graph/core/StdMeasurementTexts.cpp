/*
 * Formats a measured value and its unit in two passes: GetValueStr scales the digits and
 * GetUnitStr picks the SI prefix. Both sort the member into count, rate, prefixed or fixed, and
 * GetValueUnitStr joins the two results. A changed branch in one pass needs the same change in the
 * other, or the number and its prefix no longer belong together.
 */
#include "display/graph/core/StdMeasurementTexts.h"

#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "common/UnitRoutines.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/NumberFormat.h"

#include <cmath>

namespace kelvara {

namespace {

bool IsCount(TStdMeasurement m) noexcept
{
    using enum TStdMeasurement;
    switch (m) {
    case smPeriodCount:
    case smPulseCount:
    case smPulseCountNegative:
    case smEdgeCountRising:
    case smEdgeCountFalling:
        return true;
    default:
        return false;
    }
}

bool IsRate(TStdMeasurement m) noexcept
{
    using enum TStdMeasurement;
    return m == smSlope || m == smSlewRate;
}

// The members written with SI digits even when the digits follow the resolution.
bool TakesSIDigits(TStdMeasurement m) noexcept
{
    using enum TStdMeasurement;
    // Times, a frequency, ratios and a power are not on the scale of the source's samples, so
    // digits fitted to its Resolution, MinVal and MaxVal would not suit them.
    switch (m) {
    case smFrequency:
    case smPeriod:
    case smDutyCycle:
    case smDutyCycleInverted:
    case smCrest:
    case smRiseTime:
    case smFallTime:
    case smPower:
        return true;
    default:
        return false;
    }
}

} // namespace

bool MeasurementTakesPrefix(TStdMeasurement m, const TMeasurementSourceInfo &source)
{
    using enum TStdMeasurement;
    switch (m) {
    case smDutyCycle:
    case smDutyCycleInverted:
    case smTHD:
    case smDBm:
        return false;
    default:
        // The source's unit decides, even for members with a unit of their own such as smPeriod.
        return IsPlainUnit(source.Unit);
    }
}

WideString GetValueStr(double value,
                       TStdMeasurement m,
                       const TMeasurementSourceInfo &source,
                       bool autoDigitCount)
{
    if (std::isnan(value)) {
        return u"-";
    }
    // The digit routines take finite values only.
    if (std::isinf(value)) {
        return FloatToStr(value);
    }
    // Rates and counts enter here even when the source's unit is not plain. Counts leave first, so
    // that 12 edges read as 12 and not as scaled digits.
    if (MeasurementTakesPrefix(m, source) || IsRate(m) || IsCount(m)) {
        if (IsCount(m)) {
            return IntToStr(Round(value));
        }
        if (!autoDigitCount || TakesSIDigits(m)) {
            return FloatToStrSIMantissa(value, 6, 3, /*keepTrailingZeros=*/true);
        }
        return FloatToStrForResolution(
            value, source.Resolution, source.MinVal, source.MaxVal, /*fitToValue=*/true);
    }
    return FloatToStrFixed(value, 6, 3);
}

WideString GetUnitStr(double value,
                      TStdMeasurement m,
                      const TMeasurementSourceInfo &source,
                      const WideString &storedUnit,
                      bool autoDigitCount)
{
    if (!std::isfinite(value)) {
        return storedUnit;
    }
    if (IsRate(m)) {
        // A large rate is shown by shrinking the denominator, hence the minus sign: 2,000,000 V/s
        // becomes 2 V/µs.
        const WideString prefix = SIPrefixText(-SIExponentGroup(value, 6, 3));
        WideString unit = storedUnit;
        const std::size_t slash = unit.find(u'/');
        unit.insert(slash == WideString::npos ? 0 : slash + 1, prefix);
        return unit;
    }
    if (!MeasurementTakesPrefix(m, source) || IsCount(m)) {
        return storedUnit;
    }
    if (!autoDigitCount || TakesSIDigits(m)) {
        return SIPrefixFor(value, 6, 3) + storedUnit;
    }
    return PrefixForResolution(
               value, source.Resolution, source.MinVal, source.MaxVal, /*fitToValue=*/true)
           + storedUnit;
}

WideString GetValueUnitStr(double value,
                           TStdMeasurement m,
                           const TMeasurementSourceInfo &source,
                           const WideString &storedUnit,
                           bool autoDigitCount)
{
    // A count has an empty unit, so the trim removes the blank left after the number; NaN with the
    // unit V gives "- V".
    const WideString text = GetValueStr(value, m, source, autoDigitCount) + u" "
                            + GetUnitStr(value, m, source, storedUnit, autoDigitCount);
    return WideString(Trim(text));
}

} // namespace kelvara
