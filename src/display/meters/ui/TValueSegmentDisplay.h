#pragma once

#include "display/meters/ui/TSegmentDisplay.h"

#include <cstdint>

namespace kelvara {

// A seven-segment readout of a number: the digits show Value / 10^ValuePower with
// DecimalCount decimals; NaN shows dashes. Owners that change several of Value,
// ValuePower, DigitCount and DecimalCount together bracket them with BeginUpdateValueText
// and EndUpdateValueText so that the text is built once. Owned by its Qt parent; main thread.
class TValueSegmentDisplay : public TSegmentDisplay
{
public:
    KELVARA_PUBLISHED_CLASS

    explicit TValueSegmentDisplay(QWidget *parent = nullptr);

    double Value() const noexcept { return FValue; }
    void SetValue(double value);
    std::int8_t ValuePower() const noexcept { return FValuePower; }
    void SetValuePower(std::int8_t value);
    void SetDigitCount(std::int32_t value) override;
    void SetDecimalCount(std::int32_t value) override;

    void BeginUpdateValueText() noexcept { ++FUpdateCountValueText; }
    // Builds the text when the outermost bracket closes and a change asked for it.
    void EndUpdateValueText();

    // Asked whether a stepped value is acceptable; the answer starts as true.
    TNotifyDoubleModifyBoolean OnValueIsInRange;

protected:
    virtual bool DoValueIsInRange(double value);
    void UpdateValueText();

private:
    double FValue = 0;
    std::int8_t FValuePower = 0;
    std::int32_t FUpdateCountValueText = 0;
    bool FUpdateNeededValueText = false;
};

// The readout class of the meter displays.
class TMeterSegmentDisplay : public TValueSegmentDisplay
{
public:
    KELVARA_PUBLISHED_CLASS

    using TValueSegmentDisplay::TValueSegmentDisplay;
};

} // namespace kelvara
