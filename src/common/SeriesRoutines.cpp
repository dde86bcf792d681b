/*
 * Rounds and steps doubles along a repeating mantissa series by splitting a value into a decade
 * factor and a mantissa, finding the mantissa's neighbours in a table and multiplying back. Two
 * core routines do this, one for the nearest entry and one for the next entry; the public
 * functions supply a table and the rounding scale for the mantissa. Ranges, value lists and axis
 * spans are built by calling those steps repeatedly. Multiples of a fixed step are computed
 * separately by plain division. Nothing is kept between calls.
 */
#include "common/SeriesRoutines.h"

#include "common/JxMath.h"

#include <array>
#include <cmath>
#include <limits>

namespace kelvara {

namespace {

// The outer entries belong to the neighbouring decades: 0.5 is the 5 of the decade below, 10 the 1
// of the decade above. A lookup can therefore step past either end of a decade without recomputing
// the factor.
constexpr std::array<double, 5> SeriesMantissas = {0.5, 1, 2, 5, 10};
// Spans divided by eight in NiceSpanForDivisions: 1.2 gives divisions of 0.15, 1.6 gives 0.2. As
// above, 0.8 and 12.0 repeat 8.0 and 1.2 of the adjacent decades.
constexpr std::array<double, 12> AxisSpans = {
    0.8, 1.2, 1.6, 2.4, 3.2, 4.0, 4.8, 5.6, 6.4, 7.2, 8.0, 12.0};
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr int MaxSpanSteps = 100;

struct TDecade
{
    float Factor;    // 10^n, computed and kept in single precision
    double Mantissa; // 1.0 to 10.0, rounded to one or two decimals
};

// Decade factor and mantissa of a positive finite d.
TDecade DecadeOf(double d, double mantissaScale)
{
    const double l = std::log10(d);
    double n = std::floor(l);
    double f = l - std::trunc(l);
    // A logarithm a hair below a whole number, such as -3.0000000000000004, would otherwise floor
    // to -4 and yield mantissa 10 instead of 1 in decade -3.
    if (std::fabs(f) <= 1e-12) {
        n = std::nearbyint(l);
        f = 0;
    } else if (f < 0) {
        // trunc cuts towards zero but n was floored, so a negative fraction is moved up by one:
        // 0.5 has l = -0.301, n = -1, f = 0.699 and mantissa 5.
        f += 1;
    }
    // Rounding the mantissa removes the noise of log10 and pow, so that it can be compared
    // directly with table entries.
    return {static_cast<float>(std::pow(10.0, n)),
            std::nearbyint(std::pow(10.0, f) * mantissaScale) / mantissaScale};
}

bool HasDecade(double d)
{
    return d > 0 && std::isfinite(d);
}

double RoundToMantissas(
    double value, std::span<const double> table, double mantissaScale, double aMin, double aMax)
{
    if (value == 0) {
        return 0;
    }
    if (value < 0) {
        // Negating a value reverses the order of its bounds, so they are negated and swapped: -3
        // within -10..-1 is handled as 3 within 1..10.
        return -RoundToMantissas(-value, table, mantissaScale, -aMax, -aMin);
    }
    const double d = ClampDouble(value, aMin, aMax);
    if (!HasDecade(d) || table.size() < 3) {
        return d;
    }
    const std::size_t high = table.size() - 1;
    auto [h, o] = DecadeOf(d, mantissaScale);
    // Beyond the last entry inside the decade, the search restarts at the next decade's 1: 7.5
    // becomes mantissa 1 with factor 10, so its neighbours are 0.5 * 10 = 5 and 1 * 10 = 10.
    if (o > table[high - 1]) {
        o = table[1];
        h = static_cast<float>(h * 10.0);
    }
    std::size_t t = 1;
    while (t < high && table[t] < o) {
        ++t;
    }
    const double lower = table[t - 1] * double{h};
    const double upper = table[t] * double{h};
    // The upper bound overrides nearness: 3.5 with aMax 4 lies between 2 and 5, and gives 2.
    if (upper > aMax) {
        return lower;
    }
    if (lower > aMin) {
        // Distances are taken from the unrounded d, and the strict comparison sends a tie to the
        // upper neighbour.
        return d - lower < upper - d ? lower : upper;
    }
    return upper;
}

double NextMantissa(double value,
                    bool up,
                    std::span<const double> table,
                    double mantissaScale,
                    double aMin,
                    double aMax)
{
    if (value < 0) {
        // The direction flips along with the sign: -2 up becomes 2 down, which finds 1 and returns
        // -1.
        return -NextMantissa(-value, !up, table, mantissaScale, -aMax, -aMin);
    }
    const double a = ClampDouble(value, aMin, aMax);
    if (!HasDecade(a) || table.size() < 2) {
        return a;
    }
    const std::size_t high = table.size() - 1;
    auto [h, o] = DecadeOf(a, mantissaScale);
    // Here the mantissa is rescaled rather than replaced, since its place between the entries
    // matters: 7 becomes 0.7 with factor 10, so up finds 1 * 10 = 10 and down finds 0.5 * 10 = 5.
    if (o > table[high - 1]) {
        o /= 10;
        h = static_cast<float>(h * 10.0);
    }
    std::size_t index;
    if (up) {
        index = 0;
        while (index < high && !(table[index] > o)) {
            ++index;
        }
        // A step past aMax is taken back by one entry. For 5 with aMax 8, the search stops at 10
        // and returns to 5.
        if (index > 0 && table[index] * double{h} > aMax) {
            --index;
        }
    } else {
        index = high;
        while (index > 0 && !(table[index] < o)) {
            --index;
        }
        if (index < high && table[index] * double{h} < aMin) {
            ++index;
        }
    }
    return table[index] * double{h};
}

} // namespace

double RoundToSeries(double value, double aMin, double aMax)
{
    return RoundToMantissas(value, SeriesMantissas, 10, aMin, aMax);
}

double RoundToSeriesTable(double value, std::span<const double> table, double aMin, double aMax)
{
    return RoundToMantissas(value, table, 100, aMin, aMax);
}

double NextSeriesValue(double value, bool up, double aMin, double aMax)
{
    return NextMantissa(value, up, SeriesMantissas, 10, aMin, aMax);
}

double
NextSeriesValueTable(double value, bool up, std::span<const double> table, double aMin, double aMax)
{
    return NextMantissa(value, up, table, 100, aMin, aMax);
}

double RoundUpToSeries(double value)
{
    // Stepping up and back down tells whether the value already counts as a series value: 2 goes
    // to 5 and back to 2, which is kept, while 3 goes to 5 and back to 2, which is too small, so 5
    // is returned. For -3 the steps are -2 and then -5, and the second one is the answer.
    const double a = NextSeriesValue(value, /*up=*/true, -Infinity, Infinity);
    const double b = NextSeriesValue(a, /*up=*/false, -Infinity, Infinity);
    return std::fabs(b) >= std::fabs(value) ? b : a;
}

void SeriesRangeAround(double aMin, double aMax, double &low, double &high)
{
    if (aMax <= 0) {
        high = 0;
        low = RoundUpToSeries(aMin);
    } else if (aMin >= 0) {
        low = 0;
        high = RoundUpToSeries(aMax);
    } else {
        // The larger magnitude sets both ends: -3..4 becomes -5..5.
        high = RoundUpToSeries(std::fmax(aMax, std::fabs(aMin)));
        low = -high;
    }
}

std::vector<double> SeriesValuesBetween(double aMin, double aMax)
{
    std::vector<double> result;
    if (!HasDecade(aMin) || !HasDecade(aMax) || aMin > aMax) {
        return result;
    }
    // A decade holds three series values, and the extra 3 covers the ends: 1..100 allows 9 values
    // and yields 7. The limit also ends the loop if a step fails to advance.
    const double limit = 3 * (std::ceil(std::log10(aMax)) - std::floor(std::log10(aMin))) + 3;
    // Rounding to the nearest value may start the list below aMin: 3..20 gives 2, 5, 10, 20.
    double value = RoundToSeries(aMin, -Infinity, Infinity);
    while (value <= aMax && static_cast<double>(result.size()) < limit) {
        result.push_back(value);
        value = NextSeriesValue(value, /*up=*/true, -Infinity, Infinity);
    }
    return result;
}

double NiceSpanForDivisions(double &low, double &high)
{
    double span = high - low;
    // Written as a negation so that a NaN span is refused too.
    if (!(span > 0) || !std::isfinite(span)) {
        return low;
    }
    for (int i = 0; i < MaxSpanSteps; ++i) {
        // Aligning the top to a whole division can push the bottom above low, so wider spans are
        // tried in turn. For 1..12.1, span 12 gives 1.5..13.5 and misses the 1; span 16 with
        // divisions of 2 gives -2..14 and fits.
        span = NextSeriesValueTable(span, /*up=*/true, AxisSpans, -Infinity, Infinity);
        const double step = span / 8;
        const double top = step * static_cast<double>(CeilInt64(high / step));
        const double bottom = top - span;
        if (bottom <= low) {
            high = top;
            low = bottom;
            return bottom;
        }
    }
    return low;
}

std::int64_t
NextMultipleInt64(std::int64_t value, std::int64_t step, bool up, std::int64_t tolerance)
{
    // The most negative step has no positive counterpart in 64 bits, so it is refused before the
    // negation below.
    if (step == 0 || step == std::numeric_limits<std::int64_t>::min()) {
        return value;
    }
    if (step < 0) {
        step = -step;
    }
    // The remainder takes the sign of the value, so base is the multiple on the side of zero: 12
    // with step 5 gives r = 2 and base 10, while -7 gives r = -2 and base -5.
    std::int64_t r = value % step;
    // Value - r is a multiple of Step and never overflows; the moves below may.
    std::int64_t base = value - r;
    std::int64_t result;
    auto add = [&](std::int64_t a, std::int64_t b) {
        return __builtin_add_overflow(a, b, &result);
    };
    if (r != 0 && tolerance > 0) {
        const std::int64_t magnitude = r < 0 ? -r : r;
        if (tolerance >= magnitude) {
            // Within the tolerance the value counts as lying on a multiple. For (14, 5, up, 1) the
            // remainder 4 is 1 short of the step, so base moves to 15 and the last line answers
            // 20.
            r = 0;
        } else if (tolerance >= step - magnitude) {
            if (add(base, r > 0 ? step : -step)) {
                return value;
            }
            base = result;
            r = 0;
        }
    }
    if (r > 0) {
        return up ? (add(base, step) ? value : result) : base;
    }
    if (r < 0) {
        return up ? base : (add(base, -step) ? value : result);
    }
    return add(base, up ? step : -step) ? value : result;
}

double NextMultipleFloat(double value, double step, bool up, double tolerance)
{
    if (step == 0 || !std::isfinite(value) || !std::isfinite(step) || !std::isfinite(tolerance)) {
        return value;
    }
    if (up) {
        // The tolerance is added before flooring, so a value just short of a multiple is treated
        // as on it: (14 + 1) / 5 floors to 3, and 4 * 5 gives 20.
        return (static_cast<double>(FloorInt64((value + tolerance) / step)) + 1) * step;
    }
    return (static_cast<double>(CeilInt64((value - tolerance) / step)) - 1) * step;
}

std::int64_t NextLengthStep(std::int64_t value, bool up)
{
    // 2 is left to the series, but 1 doubles and halves here, giving 2 and 0.
    if (value >= 1 && value != 2 && IsPowerOfTwo64(static_cast<std::uint64_t>(value))) {
        if (!up) {
            return value / 2;
        }
        // 2^62 is the largest power of two that fits, so it is returned as it is.
        return value <= std::numeric_limits<std::int64_t>::max() / 2 ? value * 2 : value;
    }
    return RoundToInt64Saturated(
        NextSeriesValue(static_cast<double>(value), up, -Infinity, Infinity));
}

} // namespace kelvara
