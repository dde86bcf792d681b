/*
 * Decides which range the needle uses and reports changes through OnNeedleChanged. With the
 * automatic range on, a value passes ApplyAutoRange, whose widening arrives in SetMinMaxValue and
 * moves the needle range and the user bounds together. With it off, the user bounds alone drive
 * the needle, and SetNeedleRange filters both sources.
 */
#include "display/meters/TMeterGaugeModel.h"

#include "common/FieldReplace.h"

#include <cmath>
#include <limits>
#include <utility>

namespace kelvara {

TMeterGaugeModel::TMeterGaugeModel()
    : TCustomMeterDisplayModel(1)
{
    BindSettings(std::make_unique<TMeterDisplayGaugeSettings>(this));
}

void TMeterGaugeModel::SetValue(double value)
{
    // Widening replays the old value first, so one call can fire OnNeedleChanged several times
    // before the new value is stored.
    ApplyAutoRange(value);
    if ((std::isnan(value) && std::isnan(FValue)) || value == FValue) {
        return;
    }
    FValue = value;
    NeedleChanged();
}

void TMeterGaugeModel::SetMinMaxValue(double minValue, double maxValue)
{
    TCustomMeterDisplayModel::SetMinMaxValue(minValue, maxValue);
    if (AutoRange() && minValue != maxValue) {
        SetNeedleRange(minValue, maxValue);
        // The user bounds follow the automatic range, so switching it off later leaves the
        // needle's range where it was.
        FUserMinValue = minValue;
        FUserMaxValue = maxValue;
    }
}

void TMeterGaugeModel::SetAutoRange(bool value)
{
    if (value == AutoRange()) {
        return;
    }
    TCustomMeterDisplayModel::SetAutoRange(value);
    if (value) {
        SetNeedleRange(MinValue(), MaxValue());
    } else {
        SetNeedleRange(FUserMinValue, FUserMaxValue);
    }
}

void TMeterGaugeModel::SetAutoPrefix(bool value)
{
    TCustomMeterDisplayModel::SetAutoPrefix(value);
    // There is no test for an equal value: assigning false to a fresh model must still mark the
    // prefix switch as assigned.
    FAutoPrefixAssigned = true;
    NeedleChanged();
}

void TMeterGaugeModel::SetValueUnit(const WideString &value)
{
    TCustomMeterDisplayModel::SetValueUnit(value);
    NeedleChanged();
}

void TMeterGaugeModel::DisplayColorChanged()
{
    NeedleChanged();
}

void TMeterGaugeModel::SetUserRangeMin(double value)
{
    // NaN always counts as a change.
    if (!Replace(FUserMinValue, value)) {
        return;
    }
    // While the range is automatic the bound is only stored, and the next change of that range
    // overwrites it.
    if (!AutoRange()) {
        SetNeedleRange(FUserMinValue, FUserMaxValue);
    }
}

void TMeterGaugeModel::SetUserRangeMax(double value)
{
    if (!Replace(FUserMaxValue, value)) {
        return;
    }
    if (!AutoRange()) {
        SetNeedleRange(FUserMinValue, FUserMaxValue);
    }
}

void TMeterGaugeModel::ApplyUserRange(double first, double second)
{
    if (first > second) {
        std::swap(first, second);
    }
    FUserMinValue = first;
    FUserMaxValue = second;
    TCustomMeterDisplayModel::SetAutoRange(false);
    // The base setter above only stores the switch, so the needle is set here. Bounds 8 and 2 give
    // 2 to 8; 3 and 3 leave the needle's range as it was.
    SetNeedleRange(first, second);
}

void TMeterGaugeModel::ForgetValue()
{
    FValue = std::numeric_limits<double>::quiet_NaN();
}

// NaN bounds fail both comparisons and are refused like equal ones, while a reversed range such as
// 10 to 5 passes.
void TMeterGaugeModel::SetNeedleRange(double minValue, double maxValue)
{
    // The needle keeps its range for an empty one (a first value, a constant signal).
    if (!(minValue < maxValue || minValue > maxValue)
        || (minValue == FNeedleMin && maxValue == FNeedleMax)) {
        return;
    }
    FNeedleMin = minValue;
    FNeedleMax = maxValue;
    NeedleChanged();
}

void TMeterGaugeModel::NeedleChanged()
{
    if (OnNeedleChanged) {
        OnNeedleChanged();
    }
}

} // namespace kelvara
