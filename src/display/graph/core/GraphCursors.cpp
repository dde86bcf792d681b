/*
 * Converts cursor positions, given as fractions of an axis, into axis values, window fractions and
 * sample numbers, and values back into positions. The functions keep no state, so each result
 * depends on the arguments alone. SnapSteps yields the step count that VCursorResetPositions hands
 * to SnapRelative; SavedFractions builds on VCursorValues and puts the pair in the ascending order
 * that SavedSection requires.
 */
#include "display/graph/core/GraphCursors.h"

#include "display/graph/core/GraphGeometry.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

bool KeptPairValid(const TCursorPair &kept) noexcept
{
    return !std::isnan(kept[0]) && !std::isnan(kept[1]);
}

TCursorPair HCursorResetPositions(const TBounds &vertical) noexcept
{
    const double width = vertical.rHigh - vertical.rLow;
    return {vertical.rLow + 0.2 * width, vertical.rLow + 0.8 * width};
}

TCursorPair VCursorResetPositions(const TBounds &horizontal, std::int64_t steps) noexcept
{
    const double width = horizontal.rHigh - horizontal.rLow;
    // With 10 steps over the window 0..1, 0.25 falls on 2.5 steps and rounds to the even 2, giving
    // 0.2; 0.75 goes from 7.5 to 8, giving 0.8.
    return {SnapRelative(horizontal.rLow + 0.25 * width, steps),
            SnapRelative(horizontal.rLow + 0.75 * width, steps)};
}

std::int64_t SnapSteps(const TSnapConditions &conditions) noexcept
{
    if (!conditions.Snap || conditions.XY || conditions.Absolute || conditions.BottomScaleCount != 1
        || !conditions.Linear || !(conditions.SampleSteps > 0)
        || !std::isfinite(conditions.SampleSteps)) {
        return 0;
    }
    const double steps = std::nearbyint(conditions.SampleSteps);
    // A count of 0.5 or less rounds to 0, meaning no snapping; the upper bound keeps the cast
    // within 64 bits.
    return steps >= 1 && steps < 9.0e18 ? static_cast<std::int64_t>(steps) : 0;
}

TPairSwitch CursorsToEnable(const TCursorAutoState &state, bool hShown, bool vShown) noexcept
{
    if (!state.Enable) {
        return {};
    }
    return {!hShown, !vShown};
}

TPairSwitch CursorsToDisable(const TCursorAutoState &state, bool hShown, bool vShown) noexcept
{
    return {state.HAuto && hShown, state.VAuto && vShown};
}

double ZeroLinePosition(double minVal, double maxVal) noexcept
{
    const double width = maxVal - minVal;
    // The negated test also stops NaN. A reversed axis passes, and the result is not clamped:
    // 2..10 gives -0.25.
    if (!(width != 0) || !std::isfinite(width)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return (0 - minVal) / width;
}

std::optional<TCursorPair> CursorFractions(const TCursorPair &positions,
                                           const TBounds &window) noexcept
{
    const double width = window.rHigh - window.rLow;
    if (!(width != 0) || !std::isfinite(width)) {
        return std::nullopt;
    }
    return TCursorPair{(positions[0] - window.rLow) / width, (positions[1] - window.rLow) / width};
}

TCursorPair
VCursorValues(const TCursorPair &positions, double minVal, double maxVal, bool logarithmic) noexcept
{
    TCursorPair values{};
    for (std::size_t i = 0; i < 2; ++i) {
        const double p = positions[i];
        if (logarithmic) {
            // A minimum of 0 or less has no logarithm, so the scale then starts at exp(0) = 1.
            // From 1 to 100, position 0.5 gives 10.
            const double e = minVal > 0 ? std::log(minVal) : 0;
            values[i] = std::exp(e + p * (std::log(maxVal) - e));
        } else {
            values[i] = minVal + p * (maxVal - minVal);
        }
    }
    return values;
}

std::optional<TCursorPair>
VCursorsFromValues(double low, double high, double minVal, double maxVal) noexcept
{
    const double width = maxVal - minVal;
    const double a = (low - minVal) / width;
    const double b = (high - minVal) / width;
    // Dividing by a zero width gives infinity or NaN, caught here before clamping could turn
    // infinity into 0 or 1.
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return std::nullopt;
    }
    return TCursorPair{ClampRelative(a), ClampRelative(b)};
}

TCursorPair SavedFractions(const TCursorPair &positions,
                           double minVal,
                           double maxVal,
                           bool logarithmic) noexcept
{
    TCursorPair range{std::min(positions[0], positions[1]), std::max(positions[0], positions[1])};
    if (!logarithmic || !(maxVal > minVal)) {
        return range;
    }
    // On a scale from 1 to 100, position 0.5 stands for 10 and is saved as 9/99, about 0.09.
    const TCursorPair values = VCursorValues(range, minVal, maxVal, /*logarithmic=*/true);
    return {(values[0] - minVal) / (maxVal - minVal), (values[1] - minVal) / (maxVal - minVal)};
}

std::optional<TSavedSection> SavedSection(
    double lo, double hi, std::int64_t count, std::int64_t preSamples, bool frequency) noexcept
{
    if (count <= 0 || !(lo <= hi) || hi < 0 || lo > 1) {
        return std::nullopt;
    }
    const double top = static_cast<double>(count - 1);
    const double first = std::nearbyint(top * std::clamp(lo, 0.0, 1.0));
    const double last = std::nearbyint(top * std::clamp(hi, 0.0, 1.0));
    if (!(first <= last)) {
        return std::nullopt;
    }
    const std::int64_t shift = frequency ? 0 : preSamples;
    // On a time graph with 101 samples, 20 of them before the trigger, fractions 0.25 and 0.75
    // pick samples 25 and 75, saved as 5 and 55.
    return TSavedSection{static_cast<std::int64_t>(first) - shift,
                         static_cast<std::int64_t>(last) - shift};
}

} // namespace kelvara
