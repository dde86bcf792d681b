#pragma once

#include "display/meters/TCustomMeterDisplayModel.h"

#include <functional>

namespace kelvara {

// What the needle-gauge meter display decides without its window: the value, the range the
// needle is scaled to (the automatic one that grows with the values, or the user's), and
// the needle's colour. Owned by the display's window, which passes NeedleMin, NeedleMax and
// Value to its needle control when OnNeedleChanged fires. Main thread.
class TMeterGaugeModel : public TCustomMeterDisplayModel
{
public:
    TMeterGaugeModel();

    double Value() const override { return FValue; }
    void SetValue(double value) override;
    void SetMinMaxValue(double minValue, double maxValue) override;
    void SetAutoRange(bool value) override;
    void SetAutoPrefix(bool value) override;
    void SetValueUnit(const WideString &value) override;
    // Whether AutoPrefix was ever set: until then the needle keeps its own default.
    bool AutoPrefixAssigned() const noexcept { return FAutoPrefixAssigned; }

    double UserRangeMin() const noexcept { return FUserMinValue; }
    double UserRangeMax() const noexcept { return FUserMaxValue; }
    void SetUserRangeMin(double value);
    void SetUserRangeMax(double value);
    // The user's range from the range dialog, ordered, and the automatic range switched off.
    void ApplyUserRange(double first, double second);

    // The range the needle is scaled to.
    double NeedleMin() const noexcept { return FNeedleMin; }
    double NeedleMax() const noexcept { return FNeedleMax; }

    // The value, the needle's range, its colour, unit or prefix switch changed.
    std::function<void()> OnNeedleChanged;

protected:
    void ForgetValue() override;
    // The needle takes the new colour.
    void DisplayColorChanged() override;

private:
    void SetNeedleRange(double minValue, double maxValue);
    void NeedleChanged();

    double FValue = 0;
    double FUserMinValue = 0;
    double FUserMaxValue = 0;
    double FNeedleMin = 0;
    double FNeedleMax = 1;
    bool FAutoPrefixAssigned = false;
};

} // namespace kelvara
