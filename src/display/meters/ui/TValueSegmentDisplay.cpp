/*
 * Keeps the shown text in step with the number. Each setter that affects the digits ends in
 * UpdateValueText, which formats the value and hands it to SetText, or only notes the need while
 * an update bracket is open.
 */
#include "display/meters/ui/TValueSegmentDisplay.h"

#include "common/FieldReplace.h"
#include "platform/rtl/PublishedMembers.h"

#include <cmath>

namespace kelvara {

constinit const TPublishedClass TValueSegmentDisplay::Published{
    &TSegmentDisplay::Published, {}, {}};
constinit const TPublishedClass TMeterSegmentDisplay::Published{
    &TValueSegmentDisplay::Published, {}, {}};

TValueSegmentDisplay::TValueSegmentDisplay(QWidget *parent)
    : TSegmentDisplay(parent)
{}

void TValueSegmentDisplay::SetValue(double value)
{
    // NaN never equals itself, so without the first test each repeated NaN would build the text
    // again.
    if ((std::isnan(value) && std::isnan(FValue)) || value == FValue) {
        return;
    }
    FValue = value;
    UpdateValueText();
}

void TValueSegmentDisplay::SetValuePower(std::int8_t value)
{
    if (!Replace(FValuePower, value)) {
        return;
    }
    UpdateValueText();
}

void TValueSegmentDisplay::SetDigitCount(std::int32_t value)
{
    // The base class only trims or pads the old text, so the number is formatted anew for the new
    // width. OnDigitCountChanged fires before that.
    TSegmentDisplay::SetDigitCount(value);
    UpdateValueText();
}

void TValueSegmentDisplay::SetDecimalCount(std::int32_t value)
{
    TSegmentDisplay::SetDecimalCount(value);
    UpdateValueText();
}

void TValueSegmentDisplay::EndUpdateValueText()
{
    // Each call must pair with a BeginUpdateValueText. With two nested brackets, the first end
    // leaves the count at 1 and builds nothing; the second reaches 0 and builds the text once.
    --FUpdateCountValueText;
    if (FUpdateCountValueText == 0 && FUpdateNeededValueText) {
        UpdateValueText();
    }
}

bool TValueSegmentDisplay::DoValueIsInRange(double value)
{
    // Without a handler every value is accepted.
    bool result = true;
    if (OnValueIsInRange) {
        OnValueIsInRange(this, value, result);
    }
    return result;
}

void TValueSegmentDisplay::UpdateValueText()
{
    if (FUpdateCountValueText > 0) {
        FUpdateNeededValueText = true;
        return;
    }
    FUpdateNeededValueText = false;
    SetText(SegmentValueText(FValue, DigitCount(), DecimalCount(), FValuePower));
}

} // namespace kelvara
