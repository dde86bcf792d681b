/*
 * Holds a value within a minimum and maximum and turns mouse input into changes of it, with the
 * geometry for drawing it as a knob. Drag and wheel both go through SetValue, which clamps, and a
 * real change then runs the virtual ValueChanged before the repaint. The spin button hooks in
 * there to show its hint, which can depend on FManipulating, the flag the mouse methods keep.
 */
#include "ui/instrument/core/TValueControlModel.h"

#include "common/FieldReplace.h"
#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"

#include <cmath>
#include <numbers>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_KnobLongHint = 0x10027D;
// The value change of one pixel of drag and of one unit of wheel delta.
constexpr double DragPerPixel = 0.01;
constexpr double WheelDivisor = 6000.0;

std::int32_t RoundToPixel(double value) noexcept
{
    return static_cast<std::int32_t>(std::lround(value));
}

} // namespace

void TCustomValueControl::SetValue(double x)
{
    if (x < FMinValue) {
        x = FMinValue;
    } else if (x > FMaxValue) {
        x = FMaxValue;
    }
    if (!Replace(FValue, x)) {
        return;
    }
    ValueChanged();
    Repaint();
}

void TCustomValueControl::SetMinValue(double x)
{
    if (!Replace(FMinValue, x)) {
        return;
    }
    // A minimum above the maximum pushes the maximum up, and the value follows: with 0 to 10 and
    // value 5, a new minimum of 20 makes all three 20. SetMaxValue mirrors this downwards.
    if (FMinValue > FMaxValue) {
        FMaxValue = FMinValue;
        if (OnMaxValueChanged) {
            OnMaxValueChanged();
        }
    }
    if (FMinValue > FValue) {
        FValue = FMinValue;
        ValueChanged();
    }
    if (OnMinValueChanged) {
        OnMinValueChanged();
    }
    Repaint();
}

void TCustomValueControl::SetMaxValue(double x)
{
    if (!Replace(FMaxValue, x)) {
        return;
    }
    if (FMaxValue < FMinValue) {
        FMinValue = FMaxValue;
        if (OnMinValueChanged) {
            OnMinValueChanged();
        }
    }
    if (FMaxValue < FValue) {
        FValue = FMaxValue;
        ValueChanged();
    }
    if (OnMaxValueChanged) {
        OnMaxValueChanged();
    }
    Repaint();
}

double TCustomValueControl::Ratio() const noexcept
{
    const double span = FMaxValue - FMinValue;
    // An empty range has its value at the minimum.
    if (!(span > 0)) {
        return 0;
    }
    return (FValue - FMinValue) / span;
}

void TCustomValueControl::ValueChanged()
{
    if (OnValueChanged) {
        OnValueChanged();
    }
}

void TCustomValueControl::Repaint() const
{
    if (OnRepaint) {
        OnRepaint();
    }
}

void TCustomMouseValueControl::MouseDown(std::int32_t x, std::int32_t y)
{
    FMouseStartX = x;
    FMouseStartY = y;
    FMouseStartValue = Value();
    FManipulating = true;
}

void TCustomMouseValueControl::MouseMove(bool leftHeld, std::int32_t y)
{
    if (leftHeld) {
        // Counts from the press point, not from the last move, so rounding or clamping does not
        // add up. Moving 50 pixels up adds 0.5, as y grows downwards.
        SetValue(FMouseStartValue + (FMouseStartY - y) * DragPerPixel);
    }
}

bool TCustomMouseValueControl::MouseUp(bool leftButton, std::int32_t x, std::int32_t y)
{
    FManipulating = false;
    // True for a click: only the end points are compared, so a drag that returns to its start
    // counts as one.
    return leftButton && x == FMouseStartX && y == FMouseStartY;
}

void TCustomMouseValueControl::MouseWheel(std::int32_t delta)
{
    // The wheel counts as manipulation, so that the hint shows in hmUser mode. Restoring the
    // former state keeps a drag in progress going. A delta of 120 adds 0.02.
    const bool was = FManipulating;
    FManipulating = true;
    try {
        SetValue(Value() + delta / WheelDivisor);
    } catch (...) {
        FManipulating = was;
        throw;
    }
    FManipulating = was;
}

WideString TSpinButtonModel::HintText() const
{
    WideString hint = JoinWithBar(FloatToStrFixed(Ratio() * 100.0, 5, 2) + u"%",
                                  UITexts.GetItem(JXID_KnobLongHint));
    if (OnFillHint) {
        OnFillHint(hint);
    }
    return hint;
}

void TSpinButtonModel::ValueChanged()
{
    if ((HintMode == THintMode::hmAllways || (HintMode == THintMode::hmUser && Manipulating()))
        && OnShowValueHint) {
        OnShowValueHint();
    }
    TCustomMouseValueControl::ValueChanged();
}

TKnobGeometry KnobGeometryOf(std::int32_t clientWidth, std::int32_t clientHeight) noexcept
{
    // The radius follows the width alone: 100 by 80 gives centre (50, 40) and radius 40.
    return {{clientWidth / 2, clientHeight / 2}, RoundToPixel(clientWidth * 0.4)};
}

TPoint KnobPointerEnd(const TKnobGeometry &knob, double ratio) noexcept
{
    // The angle runs clockwise from straight down: ratio 0 gives 45 degrees, lower left; 0.5 gives
    // 180, straight up; 1 gives 315, lower right.
    const double angle = (ratio * 270.0 + 45.0) * std::numbers::pi / 180.0;
    return {RoundToPixel(knob.Center.X - knob.Radius * std::sin(angle)),
            RoundToPixel(knob.Center.Y + knob.Radius * std::cos(angle))};
}

} // namespace kelvara
