/*
 * Turns a value into what the seven-segment readout needs: a scaled number, digit and decimal
 * counts, and an SI prefix. FDigitCount and FDecimalCount hold the request, with -1 for automatic,
 * while FReadoutCells and FReadoutDecimals hold what is in force. Setters that affect the scaling
 * update the readout's size where they can, then replay the stored unscaled value through
 * SetValue, which settles the rest.
 */
#include "display/meters/TMeterSegmentModel.h"

#include "common/FieldReplace.h"
#include "common/StringConversionRoutines.h"

#include <cmath>
#include <limits>

namespace kelvara {

TMeterSegmentModel::TMeterSegmentModel()
    : TCustomMeterDisplayModel(0)
{
    BindSettings(std::make_unique<TMeterDisplaySegmentSettings>(this));
}

TMeterDisplaySegmentSettings &TMeterSegmentModel::SegmentSettings() const noexcept
{
    // Valid because the constructor binds exactly this settings type; binding another there would
    // make the cast undefined behaviour.
    return static_cast<TMeterDisplaySegmentSettings &>(Settings());
}

void TMeterSegmentModel::SetValue(double value)
{
    // Comes first because the scale below is computed from the range's bounds.
    ApplyAutoRange(value);
    if ((std::isnan(value) && std::isnan(FValue)) || value == FValue) {
        return;
    }
    FValue = value;
    WideString prefix;
    if (!std::isfinite(value)) {
        // No digits and no prefix: the readout shows dashes.
        SetReadoutValue(value);
    } else if (Resolution() != 0 && FDecimalCount == -1) {
        const TResolutionScale scale =
            ScaleForResolution(value, Resolution(), MinValue(), MaxValue(), AutoPrefix());
        SetReadoutValue(scale.ScaledValue);
        if (FDigitCount == -1) {
            SetReadoutDigits(scale.Precision);
        }
        // A fixed digit count keeps the scale's integer digits and gives up decimals: 5 digits
        // with precision 6 and 4 decimals leave 5 + 4 - 6 = 3. The result turns negative when the
        // digits cannot hold the integer part.
        SetReadoutDecimals(FValueIsInt         ? 0
                           : FDigitCount == -1 ? scale.Decimals
                                               : FDigitCount + scale.Decimals - scale.Precision);
        prefix = SIPrefixText(scale.Group);
    } else {
        // The integer digits beside the sign; the limit in single precision as the meters
        // always compared it.
        const std::int32_t e = FReadoutCells - FReadoutDecimals - 1;
        const float limit = std::pow(10.0f, static_cast<float>(e));
        if (!AutoPrefix() && std::fabs(value) < limit) {
            SetReadoutValue(value);
        } else {
            // A value too wide for the integer cells takes a prefix even without AutoPrefix.
            const std::int32_t group = SIExponentGroup(value, 6, 3) + (3 - e) / 3;
            const float power = std::pow(1000.0f, static_cast<float>(group));
            prefix = SIPrefixText(group);
            SetReadoutValue(value / power);
        }
    }
    if (Replace(FUnitFactor, prefix)) {
        UpdateMinSize();
        Invalidate();
    }
}

void TMeterSegmentModel::SetResolution(std::int32_t value)
{
    if (value == Resolution()) {
        return;
    }
    TCustomMeterDisplayModel::SetResolution(value);
    // Without a resolution no scale supplies the counts, so automatic ones return to 6 digits and
    // 3 decimals, or 0 decimals for integers.
    if (value == 0) {
        ApplyDecimals();
        if (FDigitCount == -1) {
            SetReadoutDigits(6);
        }
    }
    ShowAgainUnlessNaN();
}

void TMeterSegmentModel::SetAutoPrefix(bool value)
{
    if (value == AutoPrefix()) {
        return;
    }
    TCustomMeterDisplayModel::SetAutoPrefix(value);
    ShowAgainUnlessNaN();
}

void TMeterSegmentModel::SetValueIsInt(bool value)
{
    if (!Replace(FValueIsInt, value)) {
        return;
    }
    ApplyDecimals();
    ShowAgainUnlessNaN();
}

void TMeterSegmentModel::SetDigitCount(std::int32_t value)
{
    if (!Replace(FDigitCount, value)) {
        return;
    }
    if (value != -1) {
        SetReadoutDigits(value);
    } else if (Resolution() == 0) {
        // With a resolution the digits are left to SetValue, which takes them from the scale if
        // the decimals are automatic too.
        SetReadoutDigits(6);
    }
    ShowAgainUnlessNaN();
}

void TMeterSegmentModel::SetDecimalCount(std::int32_t value)
{
    if (!Replace(FDecimalCount, value)) {
        return;
    }
    if (value != -1) {
        SetReadoutDecimals(value);
    } else if (FValueIsInt) {
        SetReadoutDecimals(0);
    } else if (Resolution() == 0) {
        SetReadoutDecimals(3);
    }
    ShowAgainUnlessNaN();
}

void TMeterSegmentModel::SetReadoutDigits(std::int32_t digits)
{
    if (FReadoutCells == digits + 1) {
        return;
    }
    // The extra cell is for the sign; SetValue subtracts it again when it counts the integer
    // digits.
    FReadoutCells = digits + 1;
    ReadoutSizeChanged();
}

void TMeterSegmentModel::SetReadoutDecimals(std::int32_t decimals)
{
    if (!Replace(FReadoutDecimals, decimals)) {
        return;
    }
    ReadoutSizeChanged();
}

void TMeterSegmentModel::ApplyDecimals()
{
    // An explicit count wins even over FValueIsInt. With a resolution, the 3 is provisional until
    // the replay takes the scale's decimals.
    SetReadoutDecimals(FDecimalCount != -1 ? FDecimalCount : FValueIsInt ? 0 : 3);
}

void TMeterSegmentModel::ForgetValue()
{
    FValue = std::numeric_limits<double>::quiet_NaN();
}

void TMeterSegmentModel::SetReadoutValue(double value)
{
    FReadoutValue = value;
    if (OnReadoutChanged) {
        OnReadoutChanged();
    }
}

void TMeterSegmentModel::ReadoutSizeChanged()
{
    // The size is announced before the content, so that the redraw requested last finds both up to
    // date.
    if (OnReadoutSizeChanged) {
        OnReadoutSizeChanged();
    }
    if (OnReadoutChanged) {
        OnReadoutChanged();
    }
    Invalidate();
}

void TMeterSegmentModel::ShowAgainUnlessNaN()
{
    // A stored NaN cannot be made to differ by ForgetValue, and SetValue would return at once.
    if (!std::isnan(FValue)) {
        ShowValueAgain();
    }
}

} // namespace kelvara
