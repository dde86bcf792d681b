#pragma once

#include "display/lines/ScaleTypes.h"
#include "foundation/ArrayTypes.h"
#include "foundation/UIEnumerations.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <span>

namespace kelvara {

// Where an axis scale puts its labels and what they say, without the control. Positions
// are relative to the visible part: 0 its start (left, or bottom of a vertical scale), 1
// its end.

// The labels taken from the grid's ascending positions for a smallest distance `s`
// between labels, from `b` (where MinVal lies, clamped into 0..1) to `c` (MaxVal).
// An empty grid gives [b, c]. Linear: b, the grid positions beyond b that keep more than
// s from the previous label and lie below c - s, then c. Logarithmic (`valueAt` gives the
// value at a position): the decades, then 2 and 5, then the other positions as far as a
// decade is long enough for them, always keeping s apart; then c and b where they keep s
// from the nearest label. The result is ascending.
TDoubleArray LabelPositions(std::span<const double> grid,
                            double s,
                            double b,
                            double c,
                            TAxisType axisType,
                            const std::function<double(double)> &valueAt);

// What a label text depends on besides its value.
struct TLabelTextSettings
{
    TTextFormat Format = TTextFormat::tfFixed;
    std::int32_t SigFigures = 5;
    std::int32_t BeforeDot = 3;
    // The scale's unit (GetUnit).
    WideString Unit;
    bool HasAngleSource = false;
    // Start of the date-time format; <= 0: none.
    double DateTime = 0;
    // Half the value step of one pixel.
    double Uncertainty = 0;
    // The value from one grid line to the next; 0 when unknown.
    double DivisionStep = 0;
    TAxisType AxisType = TAxisType::atLinear;
};

// The format a label is worded in: time formats only for a seconds unit, degrees only
// with an angle source (both fall back to tfScaled), dates only with a start (else time).
TTextFormat EffectiveLabelFormat(const TLabelTextSettings &settings);
// The text of `value` shown at visible position `position` (the value being the angle
// there under the degrees format). On a linear axis the value is first rounded to the
// roundest one within the uncertainty or a hundredth of a division, whichever is more, so
// that the labels of a trace whose first sample lies a little off a round time (a derivative,
// half a sample later) read as the round values of the axis's step ("-4 µs", "0 s").
WideString FormatLabelText(const TLabelTextSettings &settings, double position, double value);

// The fixed-point text of `value` rounded to `precision` significant digits with `digits`
// decimals; values with more integer digits than `precision` in the general format.
WideString FixedFloatText(double value, std::int32_t precision, std::int32_t digits);
// The general text with `precision` significant digits and at least two exponent digits.
WideString GeneralFloatText(double value, std::int32_t precision);

} // namespace kelvara
