#pragma once

#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>

namespace kelvara {

// The value controls of the dock bars without their window: one floating-point value kept
// between a minimum and a maximum, changed by a vertical drag (0.01 per pixel, up raises)
// or the mouse wheel (delta / 6000: 0.02 a notch), a click on one pixel asking for the
// context menu. The knob's widget (TSpinButton) hands its mouse input here and paints what
// the geometry below gives. Main thread.
class TCustomValueControl
{
public:
    TCustomValueControl() = default;
    virtual ~TCustomValueControl() = default;
    TCustomValueControl(const TCustomValueControl &) = delete;
    TCustomValueControl &operator=(const TCustomValueControl &) = delete;

    double Value() const noexcept { return FValue; }
    double MinValue() const noexcept { return FMinValue; }
    double MaxValue() const noexcept { return FMaxValue; }
    // Clamped to MinValue .. MaxValue; nothing when that is the value held, else the value
    // is stored, ValueChanged runs and the control repaints.
    void SetValue(double x);
    // Nothing when `x` is the minimum held. A minimum above the maximum takes the maximum
    // with it (OnMaxValueChanged first), one above the value the value (ValueChanged);
    // then OnMinValueChanged and a repaint.
    void SetMinValue(double x);
    // The mirror of SetMinValue.
    void SetMaxValue(double x);

    // The value's place in the range, 0 .. 1; 0 for an empty range.
    double Ratio() const noexcept;

    std::function<void()> OnValueChanged;
    std::function<void()> OnMinValueChanged;
    std::function<void()> OnMaxValueChanged;
    // The control must be painted again.
    std::function<void()> OnRepaint;

protected:
    // Fires OnValueChanged.
    virtual void ValueChanged();

private:
    void Repaint() const;

    double FValue = 0.5;
    double FMinValue = 0.0;
    double FMaxValue = 1.0;
};

// Adds the mouse: press, drag with the left button, release and wheel.
class TCustomMouseValueControl : public TCustomValueControl
{
public:
    // Any button: the drag starts at (x, y) from the present value.
    void MouseDown(std::int32_t x, std::int32_t y);
    // While the left button is held the value follows the pointer's height.
    void MouseMove(bool leftHeld, std::int32_t y);
    // Ends the drag; true when it was a left click on the pixel of the press: the control
    // asks for its context menu at (x, y).
    bool MouseUp(bool leftButton, std::int32_t x, std::int32_t y);
    // One wheel message of `delta` (120 a notch), made as a user change.
    void MouseWheel(std::int32_t delta);

    // The user is changing the value with the mouse.
    bool Manipulating() const noexcept { return FManipulating; }

private:
    std::int32_t FMouseStartX = 0;
    std::int32_t FMouseStartY = 0;
    double FMouseStartValue = 0;
    bool FManipulating = false;
};

// When the knob shows its value hint on a value change: never, for changes the user makes
// with the mouse, or for every change.
enum class THintMode : std::uint8_t { hmNone, hmUser, hmAllways };

// The rotary knob: shows its value hint before OnValueChanged as its hint mode says.
class TSpinButtonModel : public TCustomMouseValueControl
{
public:
    THintMode HintMode = THintMode::hmUser;
    // The hint is to be shown (the widget places and times it).
    std::function<void()> OnShowValueHint;
    // May replace the hint text.
    std::function<void(WideString &hint)> OnFillHint;

    // The percentage with two decimals and "%", "|" and text 0x10027D as long hint; then
    // OnFillHint.
    WideString HintText() const;

protected:
    void ValueChanged() override;
};

// Centre and pointer length of a knob of that client size.
struct TKnobGeometry
{
    TPoint Center;
    std::int32_t Radius = 0;
};
TKnobGeometry KnobGeometryOf(std::int32_t clientWidth, std::int32_t clientHeight) noexcept;
// The pointer's outer end for a value at `ratio` (0 .. 1) of its range: from the lower
// left (45 degrees) at 0 clockwise through straight up to the lower right at 1.
TPoint KnobPointerEnd(const TKnobGeometry &knob, double ratio) noexcept;

} // namespace kelvara
