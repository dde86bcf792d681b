/*
 * Turns mouse input into requests to the owner. Clicks and wheel turns are mapped to a cell and a
 * direction by the layout and meet in Step, which reports the click, works out the new value and
 * passes it on if the range check accepts it. Entering and leaving with the pointer moves the
 * keyboard focus, on which the wheel depends.
 */
#include "display/meters/ui/TUpDownSegmentDisplay.h"

#include "platform/rtl/PublishedMembers.h"

namespace kelvara {

constinit const TPublishedClass TUpDownSegmentDisplay::Published{
    &TValueSegmentDisplay::Published, {}, {}};

TUpDownSegmentDisplay::TUpDownSegmentDisplay(QWidget *parent)
    : TValueSegmentDisplay(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

void TUpDownSegmentDisplay::DoUpDownClicked(std::int32_t digitIndex, TUpDownButton button)
{
    if (OnUpDownClicked) {
        OnUpDownClicked(this, digitIndex, button);
    }
}

void TUpDownSegmentDisplay::DoValueUpdateRequest(double value)
{
    if (OnValueUpdateRequest) {
        OnValueUpdateRequest(this, value);
    }
}

void TUpDownSegmentDisplay::MouseMove(TShiftState shift, std::int32_t x, std::int32_t y)
{
    TValueSegmentDisplay::MouseMove(shift, x, y);
    if (isEnabled()) {
        // The same hit test as in MouseDown, so the hand shows just where a click would step.
        SetCursorShape(Layout().HitTest({x, y}) ? TCursorShape::crHandPoint
                                                : TCursorShape::crDefault);
    }
}

void TUpDownSegmentDisplay::MouseDown(TMouseButton button,
                                      TShiftState shift,
                                      std::int32_t x,
                                      std::int32_t y)
{
    TValueSegmentDisplay::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft || !isEnabled()) {
        return;
    }
    if (const auto hit = Layout().HitTest({x, y})) {
        Step(hit->Cell, hit->Button);
    }
}

bool TUpDownSegmentDisplay::MouseWheel(TShiftState, std::int32_t delta, TPoint pos)
{
    // Handled in every case, so that the parent does not scroll under the pointer.
    if (!isEnabled()) {
        return true;
    }
    // Only the x position counts, so the wheel also works over the middle of a cell, where a click
    // does nothing. Each call makes one step, however large delta is.
    if (const auto cell = Layout().CellAtX(pos.X)) {
        Step(*cell, delta > 0 ? TUpDownButton::udbUp : TUpDownButton::udbDown);
    }
    return true;
}

void TUpDownSegmentDisplay::MouseEnter()
{
    // Wheel turns reach the control only while it has the focus.
    if (window()->isActiveWindow()) {
        setFocus(Qt::MouseFocusReason);
    }
}

void TUpDownSegmentDisplay::MouseLeave()
{
    // The focus goes back only if this control still holds it, so that it is not taken from
    // another control.
    if (window()->isActiveWindow() && hasFocus() && parentWidget()) {
        parentWidget()->setFocus(Qt::OtherFocusReason);
    }
}

void TUpDownSegmentDisplay::Step(std::int32_t cell, TUpDownButton button)
{
    // The click is reported even if the stepped value is then refused. Value is read afterwards,
    // so a handler that sets it changes the starting point of the step.
    DoUpDownClicked(cell, button);
    const double value = SteppedSegmentValue(Value(), cell, button, ValuePower(), DecimalCount());
    if (DoValueIsInRange(value)) {
        DoValueUpdateRequest(value);
    }
}

} // namespace kelvara
