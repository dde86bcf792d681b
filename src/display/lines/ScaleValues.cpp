/*
 * Converts between axis values and relative positions, linearly or through natural logarithms, and
 * picks a label format to suit a value range. The functions depend on their arguments alone. On a
 * logarithmic axis both directions start from LnMinVal instead of MinVal, so they stay inverse to
 * one another even when MinVal has no logarithm.
 */
#include "display/lines/ScaleValues.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

// Digits before the separator of |x|: ceil(log10 |x|), 1 for 0.
double DigitsBeforeDot(double x) noexcept
{
    return x == 0 ? 1 : std::ceil(std::log10(std::fabs(x)));
}

double SinglePowerOfTen(int exponent) noexcept
{
    // The detour through float moves the limits slightly: 10^-2 becomes about 0.0099999998, so
    // with three significant figures a range end of 0.01 still counts as fitting.
    return static_cast<double>(static_cast<float>(std::pow(10.0, exponent)));
}

double RelativeOfValue(const TScaleValueRange &range, double value) noexcept
{
    if (range.AxisType == TAxisType::atLog) {
        if (value <= 0) {
            // Not-a-number stands for a value without a logarithm; RelativeRangeOf turns it into
            // an empty result.
            return std::nan("");
        }
        return (std::log(value) - range.LnMinVal) / (std::log(range.MaxVal) - range.LnMinVal);
    }
    return (value - range.MinVal) / (range.MaxVal - range.MinVal);
}

} // namespace

double DefaultLnMinVal(double minVal) noexcept
{
    return minVal > 0 ? std::log(minVal) : 0;
}

double ValueAtRelative(const TScaleValueRange &range, double p) noexcept
{
    if (range.AxisType == TAxisType::atLog) {
        return std::exp(range.LnMinVal + p * (std::log(range.MaxVal) - range.LnMinVal));
    }
    return range.MinVal + p * (range.MaxVal - range.MinVal);
}

double ValueAtVisible(const TScaleValueRange &range, double position) noexcept
{
    return ValueAtRelative(range,
                           range.Bounds.rLow + position * (range.Bounds.rHigh - range.Bounds.rLow));
}

std::optional<TBounds> RelativeRangeOf(const TScaleValueRange &range, double dMin, double dMax)
{
    if (range.AxisType == TAxisType::atLog && dMin <= 0) {
        dMin = std::exp(range.LnMinVal);
    }
    const TBounds result{RelativeOfValue(range, dMin), RelativeOfValue(range, dMax)};
    // Equal range ends divide by zero above, and the infinity or not-a-number is caught here.
    if (!std::isfinite(result.rLow) || !std::isfinite(result.rHigh)) {
        return std::nullopt;
    }
    return result;
}

TRangeFormat FormatForRange(double minVal,
                            double maxVal,
                            std::uint8_t sigFigures,
                            TTextFormat format,
                            std::uint8_t beforeDot) noexcept
{
    const double m = std::max(std::fabs(minVal), std::fabs(maxVal));
    const bool unfit =
        (m != 0 && m < SinglePowerOfTen(1 - sigFigures)) || m >= SinglePowerOfTen(sigFigures);
    if (unfit) {
        return {format == TTextFormat::tfFixed ? TTextFormat::tfScaledNoUnit : format, 3};
    }
    if (format == TTextFormat::tfScaledNoUnit) {
        format = TTextFormat::tfFixed;
    }
    if (format == TTextFormat::tfFixed) {
        // Values below 1 give zero or negative counts, hence the floor of 0; -200..200 gives
        // ceil(2.3) = 3.
        const double digits = std::max({0.0, DigitsBeforeDot(minVal), DigitsBeforeDot(maxVal)});
        beforeDot = static_cast<std::uint8_t>(std::min(255.0, std::nearbyint(digits)));
    }
    return {format, beforeDot};
}

double ValueUncertainty(double minVisible, double maxVisible, std::int32_t usableLength) noexcept
{
    const double n = usableLength < 2 ? 1 : usableLength;
    // A visible range of 400 over 100 pixels gives 400 / 200 = 2.
    return (maxVisible - minVisible) / (2 * n);
}

} // namespace kelvara
