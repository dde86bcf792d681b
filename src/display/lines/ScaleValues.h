#pragma once

#include "display/lines/ScaleTypes.h"
#include "foundation/UIEnumerations.h"
#include "foundation/ValueRecords.h"

#include <cstdint>
#include <optional>

namespace kelvara {

// The value mapping of an axis scale, without the control: relative position 0 is MinVal,
// 1 is MaxVal, linearly or on a logarithmic axis exponentially from exp(LnMinVal).
struct TScaleValueRange
{
    double MinVal = -200;
    double MaxVal = 200;
    // ln MinVal on a logarithmic axis (a scale may fall back to another start).
    double LnMinVal = 0;
    TBounds Bounds{0, 1};
    TAxisType AxisType = TAxisType::atLinear;
};

// ln minVal when minVal > 0, else 0 (the logarithmic axis then starts at 1).
double DefaultLnMinVal(double minVal) noexcept;

// The value at absolute relative position p.
double ValueAtRelative(const TScaleValueRange &range, double p) noexcept;
// The value at position 0..1 of the visible part.
double ValueAtVisible(const TScaleValueRange &range, double position) noexcept;
// The relative range that shows the values dMin..dMax; nothing on any arithmetic error or
// a result that is not finite. On a logarithmic axis a dMin <= 0 stands for exp(LnMinVal).
std::optional<TBounds> RelativeRangeOf(const TScaleValueRange &range, double dMin, double dMax);

// The label format and digits before the separator after the value range became
// minVal..maxVal: a range too small or too large for sigFigures fixed digits switches
// tfFixed to tfScaledNoUnit (3 before the dot), a fitting one switches back and counts the
// digits its ends need.
struct TRangeFormat
{
    TTextFormat Format;
    std::uint8_t BeforeDot;
};
TRangeFormat FormatForRange(double minVal,
                            double maxVal,
                            std::uint8_t sigFigures,
                            TTextFormat format,
                            std::uint8_t beforeDot) noexcept;

// Half the value step of one pixel over `usableLength` pixels (taken as 1 below 2).
double ValueUncertainty(double minVisible, double maxVisible, std::int32_t usableLength) noexcept;

} // namespace kelvara
