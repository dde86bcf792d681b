/*
 * Picks the positions along an axis that carry a label and turns the value at such a position into
 * text. LabelPositions sends the grid to a linear or a logarithmic thinning, both of which rely on
 * it being ascending. FormatLabelText settles the format with EffectiveLabelFormat, rounds the
 * value on linear axes and only then words it, so the number routines receive a value that is
 * already round. The two halves share no data, but the wording recognises the axis ends by the
 * exact positions 0 and 1.
 */
#include "display/lines/ScaleLabels.h"

#include "common/StringConversionRoutines.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_UnitDegree = 0x1000A8;
// Tolerance in decades on either side of a target. 0.04 is a factor of about 1.1, so values from
// about 1.82 to 2.19 count as a 2.
constexpr double Near = 0.04;

// |fractional part of log10 v|, 0 just below a whole decade, -1 for v <= 0.
double DecadeFraction(double v)
{
    if (!(v > 0)) {
        return -1;
    }
    const double l = std::log10(v);
    // Below 1 the absolute value mirrors the fraction: 0.5 has the logarithm -0.301 and gives
    // 0.301, the fraction of 2, while 0.2 gives that of 5. LogLabels ranks 2 and 5 alike, so the
    // swap changes nothing there.
    double f = std::fabs(l - std::trunc(l));
    if (!std::isfinite(f)) {
        return -1;
    }
    // 9.9 has the fraction 0.996 and must count as a decade just as 10.1 does, so it is folded to
    // 0.
    return f > 1 - Near ? 0 : f;
}

// The -1 of a value without a logarithm is near none of the targets, so LogLabels leaves such a
// position to its last pass.
bool IsNear(double f, double target) noexcept
{
    return f >= 0 && std::fabs(f - target) <= Near;
}

double Log10OrZero(double v)
{
    return v > 0 ? std::log10(v) : 0;
}

// Compares with all labels, not just the last one, because the later passes of LogLabels fill gaps
// between labels already chosen. A distance of exactly s is enough here.
bool KeepsDistance(const TDoubleArray &labels, double g, double s)
{
    return std::none_of(
        labels.begin(), labels.end(), [&](double l) { return std::fabs(g - l) < s; });
}

// With b = 0, c = 1, s = 0.15 and a grid line every 0.1, the labels are 0, 0.2, 0.4, 0.6, 0.8 and
// 1. Both b and c are always present, however close they lie.
TDoubleArray LinearLabels(std::span<const double> grid, double s, double b, double c)
{
    std::size_t i = 0;
    // The search stops at the last grid line even if that one is not beyond b; the distance test
    // below then turns it down, as long as s is not negative.
    while (i + 1 < grid.size() && grid[i] <= b) {
        ++i;
    }
    TDoubleArray labels{b};
    for (; i < grid.size() && grid[i] < c - s; ++i) {
        if (grid[i] - labels.back() > s) {
            labels.push_back(grid[i]);
        }
    }
    labels.push_back(c);
    return labels;
}

// Earlier passes win: a later one may only use the room they left. Unlike in LinearLabels, b and c
// come last and are dropped when a label already stands within s of them.
TDoubleArray LogLabels(std::span<const double> grid,
                       double s,
                       double b,
                       double c,
                       const std::function<double(double)> &valueAt)
{
    std::vector<double> values(grid.size());
    std::vector<double> fractions(grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i) {
        values[i] = valueAt(grid[i]);
        fractions[i] = DecadeFraction(values[i]);
    }
    TDoubleArray labels;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        if (IsNear(fractions[i], 0) && (labels.empty() || grid[i] - labels.back() > s)) {
            labels.push_back(grid[i]);
        }
    }
    // The length of one decade in positions. Fewer than two grid lines give no measure, and this
    // large value then lets both later passes run.
    double decade = 1e6;
    if (grid.size() >= 2) {
        // The lower bound keeps the division below finite when the values span no decade. A grid
        // from 0 to 1 over the values 1 to 1000 gives 1/3; with s = 0.04 the 2s and 5s are tried
        // (above 0.3), the other positions are not (above 0.6).
        const double decades =
            std::max(Log10OrZero(values.back()) - Log10OrZero(values.front()), 1e-6);
        decade = (grid.back() - grid.front()) / decades;
    }
    const double log2 = std::log10(2.0);
    const double log5 = std::log10(5.0);
    if (decade > 7.5 * s) {
        for (std::size_t i = 0; i < grid.size(); ++i) {
            if ((IsNear(fractions[i], log2) || IsNear(fractions[i], log5))
                && KeepsDistance(labels, grid[i], s)) {
                labels.push_back(grid[i]);
            }
        }
    }
    if (decade > 15 * s) {
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const double f = fractions[i];
            if (!IsNear(f, 0) && !IsNear(f, log2) && !IsNear(f, log5)
                && KeepsDistance(labels, grid[i], s)) {
                labels.push_back(grid[i]);
            }
        }
    }
    // The passes append out of order, while the tests for c and b take back() and front() as the
    // largest and smallest label.
    std::sort(labels.begin(), labels.end());
    if (labels.empty() || c - labels.back() > s) {
        labels.push_back(c);
    }
    // b goes in front, so that the labels stay ascending.
    if (labels.empty() || labels.front() - b > s) {
        labels.insert(labels.begin(), b);
    }
    return labels;
}

// "1.5E-7" -> "1.5E-07": at least two exponent digits.
WideString PadExponent(WideString text)
{
    const auto e = text.find(u'E');
    if (e == WideString::npos) {
        return text;
    }
    std::size_t digits = e + 1;
    if (digits < text.size() && (text[digits] == u'-' || text[digits] == u'+')) {
        ++digits;
    }
    if (text.size() - digits < 2) {
        text.insert(digits, u"0");
    }
    return text;
}

// Enough decimals for the last one to be no coarser than the uncertainty: 0.02 gives 2, anything
// from 1 upwards gives 0. An unknown uncertainty gives 15.
std::int32_t DegreeDecimals(double uncertainty)
{
    if (!(uncertainty > 0) || !std::isfinite(uncertainty)) {
        return 15;
    }
    return static_cast<std::int32_t>(std::max(0.0, std::ceil(-std::log10(uncertainty))));
}

// The number with `decimals` decimals (fixed) or `decimals` digits after the first
// (scientific), independent of the C locale.
std::string NumberText(double value, std::chars_format format, int decimals)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, decimals);
    return std::string(buffer, result.ptr);
}

// Converts char by char, which suits the plain ASCII that NumberText produces.
WideString Widened(const std::string &text)
{
    return WideString(text.begin(), text.end());
}

// The roundest value within `uncertainty` of `value`: the multiple of the largest power of
// ten that lies so near ("-4 µs" for -3.995 µs, "0 s" for 4 ns, within 20 ns). The value
// itself when no uncertainty is known.
double RoundWithin(double value, double uncertainty)
{
    if (!(uncertainty > 0) || !std::isfinite(uncertainty) || !std::isfinite(value)) {
        return value;
    }
    // This step is no larger than the uncertainty, so rounding to it moves the value by half the
    // uncertainty at most and the loop finds a result here at the latest, floating-point error
    // aside.
    const double finest = std::floor(std::log10(uncertainty));
    // Starts one power above the leading digit, so that 9.99 can become 10. Taking the larger of
    // value and uncertainty keeps the logarithm finite for a value of 0.
    const double coarsest = std::floor(std::log10(std::max(std::fabs(value), uncertainty))) + 1;
    for (double exponent = coarsest; exponent >= finest; --exponent) {
        const double step = std::pow(10.0, exponent);
        const double rounded = std::nearbyint(value / step) * step;
        if (std::fabs(rounded - value) <= uncertainty) {
            // Turns a negative zero into a plain one, so that no label reads "-0".
            return rounded == 0 ? 0.0 : rounded;
        }
    }
    return value;
}

} // namespace

TDoubleArray LabelPositions(std::span<const double> grid,
                            double s,
                            double b,
                            double c,
                            TAxisType axisType,
                            const std::function<double(double)> &valueAt)
{
    // LogLabels would drop b here if it lay within s of c; with no grid both ends are wanted.
    if (grid.empty()) {
        return {b, c};
    }
    return axisType == TAxisType::atLog ? LogLabels(grid, s, b, c, valueAt)
                                        : LinearLabels(grid, s, b, c);
}

TTextFormat EffectiveLabelFormat(const TLabelTextSettings &settings)
{
    TTextFormat format = settings.Format;
    if ((format == TTextFormat::tfTime || format == TTextFormat::tfDateTime)
        && !SameUnit(settings.Unit, UnitTime)) {
        format = TTextFormat::tfScaled;
    }
    if (format == TTextFormat::tfDegrees && !settings.HasAngleSource) {
        format = TTextFormat::tfScaled;
    }
    if (format == TTextFormat::tfDateTime && settings.DateTime <= 0) {
        format = TTextFormat::tfTime;
    }
    return format;
}

WideString FormatLabelText(const TLabelTextSettings &settings, double position, double value)
{
    const TTextFormat format = EffectiveLabelFormat(settings);
    // Only the value is rounded; the digits below are still chosen from the unchanged Uncertainty.
    // A division of 1 µs allows a shift of 10 ns even where a pixel resolves less.
    if (format != TTextFormat::tfDegrees && settings.AxisType == TAxisType::atLinear) {
        value = RoundWithin(value, std::max(settings.Uncertainty, settings.DivisionStep / 100));
    }
    switch (format) {
    case TTextFormat::tfGeneral:
        return GeneralFloatText(value, settings.SigFigures);
    // With 5 significant figures and 3 places before the dot, 12.3456 gets 2 decimals and reads
    // "12.35".
    case TTextFormat::tfFixed:
        return FixedFloatText(
            value, settings.SigFigures, std::max(0, settings.SigFigures - settings.BeforeDot));
    case TTextFormat::tfScaledNoUnit:
    case TTextFormat::tfScaled: {
        // Interior labels of a logarithmic axis show three digits; the ends and linear
        // labels as many as a pixel resolves.
        const bool interiorLog =
            settings.AxisType == TAxisType::atLog && position != 0 && position != 1;
        WideString text =
            interiorLog
                ? FloatToStrSI(value, 3, 0, false)
                : FloatToStrSIResolution(value, settings.Uncertainty, settings.BeforeDot, 0);
        if (format == TTextFormat::tfScaled) {
            text += UnitToDisplayText(settings.Unit);
        }
        return text;
    }
    case TTextFormat::tfTime:
        return DurationToStr(value, settings.Uncertainty, settings.BeforeDot, true);
    case TTextFormat::tfDateTime:
        try {
            return DateTimeSecondsToStr(settings.DateTime, value, settings.Uncertainty);
        } catch (const Exception &) {
            // A moment outside the calendar reads as the duration since the start.
            return DurationToStr(value, settings.Uncertainty, settings.BeforeDot, true);
        }
    case TTextFormat::tfDegrees: {
        if (!std::isfinite(value)) {
            return FloatToStr(value);
        }
        return Widened(NumberText(
                   value, std::chars_format::fixed, DegreeDecimals(settings.Uncertainty)))
               + UnitToDisplayText(GlobalUnitText(JXID_UnitDegree));
    }
    }
    return {};
}

// Out-of-range precisions are pulled into 1..17; 17 digits are enough to tell any two doubles
// apart.
WideString GeneralFloatText(double value, std::int32_t precision)
{
    return PadExponent(FloatToStrGeneral(value, std::clamp(precision, 1, 17), FormatSettings));
}

WideString FixedFloatText(double value, std::int32_t precision, std::int32_t digits)
{
    if (!std::isfinite(value)) {
        return FloatToStr(value);
    }
    precision = std::clamp(precision, 1, 17);
    digits = std::clamp(digits, 0, 18);
    // Rounding goes through decimal text and back. The start value remains if the rounded number
    // no longer fits a double, since from_chars then writes nothing.
    double rounded = value;
    const std::string scientific = NumberText(value, std::chars_format::scientific, precision - 1);
    std::from_chars(scientific.data(), scientific.data() + scientific.size(), rounded);
    // Tests the rounded number, because rounding can add a digit: 999.6 at precision 3 becomes
    // 1000, which has four. The general text gets the original value, so that it is not rounded
    // twice.
    if (rounded != 0 && std::floor(std::log10(std::fabs(rounded))) + 1 > precision) {
        return GeneralFloatText(value, precision);
    }
    std::string text = NumberText(rounded, std::chars_format::fixed, digits);
    // A small negative value can lose all its digits: -0.004 with 2 decimals gives "-0.00", which
    // becomes "0.00".
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);
    }
    return Widened(text);
}

} // namespace kelvara
