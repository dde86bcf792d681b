/*
 * Keeps the common state of a meter display and turns changes of range, caption, unit and colours
 * into calls of two optional hooks, one to measure and one to redraw. Range changes from
 * SetMinValue, SetMaxValue and ApplyAutoRange meet in the virtual SetMinMaxValue, which stores the
 * bounds and replays the current value through the subclass's SetValue. BindSettings must run
 * before Settings or EffectiveColor is used, since both may dereference the settings pointer.
 */
#include "display/meters/TCustomMeterDisplayModel.h"

#include "common/FieldReplace.h"

#include <cmath>

namespace kelvara {

TCustomMeterDisplayModel::TCustomMeterDisplayModel(std::uint32_t displayType) noexcept
    : FDisplayType(displayType)
{}

TCustomMeterDisplayModel::~TCustomMeterDisplayModel() = default;

void TCustomMeterDisplayModel::BindSettings(
    std::unique_ptr<TCustomMeterDisplaySettings> settings) noexcept
{
    FSettings = std::move(settings);
}

void TCustomMeterDisplayModel::SetMinValue(double value)
{
    // With both bounds at 0, a new minimum of 0 gives the range 0 to 1e-12, because SetMinMaxValue
    // refuses 0 to 0.
    SetMinMaxValue(value, FMaxValue == value ? FMaxValue + 1e-12 : FMaxValue);
}

void TCustomMeterDisplayModel::SetMaxValue(double value)
{
    SetMinMaxValue(FMinValue == value ? FMinValue - 1e-12 : FMinValue, value);
}

void TCustomMeterDisplayModel::SetMinMaxValue(double minValue, double maxValue)
{
    // An empty range would leave nothing to scale by: the previous one stays.
    if (minValue == maxValue || (minValue == FMinValue && maxValue == FMaxValue)) {
        return;
    }
    FMinValue = minValue;
    FMaxValue = maxValue;
    // The bounds are stored before this replay because SetValue runs ApplyAutoRange against them
    // again. If the replayed value widens the range itself, ForgetValue has already left NaN in
    // the model, so this test ends the nesting.
    if (!std::isnan(Value())) {
        ShowValueAgain();
    }
    UpdateMinSize();
    Invalidate();
}

void TCustomMeterDisplayModel::SetResolution(std::int32_t value)
{
    FResolution = value;
}

void TCustomMeterDisplayModel::SetAutoPrefix(bool value)
{
    FAutoPrefix = value;
}

void TCustomMeterDisplayModel::SetAutoRange(bool value)
{
    FAutoRange = value;
}

void TCustomMeterDisplayModel::SetCaption(const WideString &value)
{
    if (!Replace(FCaption, value)) {
        return;
    }
    UpdateMinSize();
    Invalidate();
}

void TCustomMeterDisplayModel::SetValueUnit(const WideString &value)
{
    if (!Replace(FValueUnit, value)) {
        return;
    }
    UpdateMinSize();
    Invalidate();
}

void TCustomMeterDisplayModel::SetSourceColor(TColor value)
{
    if (Replace(FSourceColor, value)) {
        Invalidate();
    }
}

TColor TCustomMeterDisplayModel::EffectiveColor() const
{
    if (DisplayColor() != NoDisplayColor) {
        return DisplayColor();
    }
    if (FSourceColor != NoDisplayColor) {
        return FSourceColor;
    }
    return FSettings->DefaultColor();
}

void TCustomMeterDisplayModel::SetDisplayColor(TColor value)
{
    if (Replace(FDisplayColor, value)) {
        DisplayColorChanged();
        Invalidate();
    }
}

void TCustomMeterDisplayModel::UpdateMinSize() const
{
    if (OnUpdateMinSize) {
        OnUpdateMinSize();
    }
}

void TCustomMeterDisplayModel::Invalidate() const
{
    if (OnInvalidate) {
        OnInvalidate();
    }
}

void TCustomMeterDisplayModel::ApplyAutoRange(double value)
{
    // An infinite value (a division by zero upstream) would leave no range to scale by.
    if (!FAutoRange || !std::isfinite(value)) {
        return;
    }
    // From the initial range 0 to 0, a value of 5 gives 0 to 5, and -2 after it gives -2 to 5.
    if (value > FMaxValue) {
        SetMaxValue(value);
    } else if (value < FMinValue) {
        SetMinValue(value);
    }
}

void TCustomMeterDisplayModel::ShowValueAgain()
{
    // Read before ForgetValue overwrites it; without forgetting, SetValue would return early on
    // the equal value.
    const double value = Value();
    ForgetValue();
    SetValue(value);
}

} // namespace kelvara
