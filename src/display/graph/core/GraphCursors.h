#pragma once

#include "foundation/ValueRecords.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

namespace kelvara {

// The rules of a graph's cursor pairs and zero line, free of windows. A vertical cursor
// stands at a relative position of the horizontal axis, a horizontal one at a relative
// position of the whole vertical range; the visible windows are relative bounds too.

using TCursorPair = std::array<double, 2>;

// A pair without kept positions.
inline constexpr TCursorPair NoCursorPair{std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::quiet_NaN()};

// A kept pair counts only when both positions are numbers.
bool KeptPairValid(const TCursorPair &kept) noexcept;

// Where a reset puts the horizontal cursors: 20 % and 80 % of the visible vertical window.
TCursorPair HCursorResetPositions(const TBounds &vertical) noexcept;
// Where a reset puts the vertical cursors: 25 % and 75 % of the visible horizontal window,
// on the nearest of `steps` sample steps (0: no snapping) and within 0..1.
TCursorPair VCursorResetPositions(const TBounds &horizontal, std::int64_t steps) noexcept;

// What decides whether vertical cursors snap to the sample grid.
struct TSnapConditions
{
    bool Snap = false;
    bool XY = false;
    bool Absolute = false;
    std::int32_t BottomScaleCount = 0;
    bool Linear = true;
    double SampleSteps = 0;
};
// The sample step count snapping rounds to; 0 when the cursors do not snap.
std::int64_t SnapSteps(const TSnapConditions &conditions) noexcept;

// Opening a value window switches hidden cursors on while the graph allows it; closing it
// switches off again what the opening switched on. Any switch by the user clears the
// permission and the marks.
struct TCursorAutoState
{
    bool Enable = true;
    bool HAuto = false;
    bool VAuto = false;
};
struct TPairSwitch
{
    bool H = false;
    bool V = false;
};
TPairSwitch CursorsToEnable(const TCursorAutoState &state, bool hShown, bool vShown) noexcept;
TPairSwitch CursorsToDisable(const TCursorAutoState &state, bool hShown, bool vShown) noexcept;

// Where the value 0 of a horizontal axis from `minVal` to `maxVal` lies; NaN (not drawn)
// for an axis of no width.
double ZeroLinePosition(double minVal, double maxVal) noexcept;

// A pair's values as fractions of a visible window: horizontal cursors over the vertical
// window, vertical cursors of an XY graph over the horizontal one; none for a window of no
// width.
std::optional<TCursorPair> CursorFractions(const TCursorPair &positions,
                                           const TBounds &window) noexcept;
// The vertical cursors' values on a base scale from `minVal` to `maxVal`: linear, or on a
// logarithmic scale exp(e + p·(ln max − e)) with e = ln min for a positive minimum, else 0.
TCursorPair VCursorValues(const TCursorPair &positions,
                          double minVal,
                          double maxVal,
                          bool logarithmic) noexcept;
// Vertical cursor positions for the values `low` and `high` on a base scale from `minVal`
// to `maxVal`, within 0..1; none when the computation fails (the cursors stay).
std::optional<TCursorPair>
VCursorsFromValues(double low, double high, double minVal, double maxVal) noexcept;

// The part of the horizontal axis saved between vertical cursors at `positions` (in either
// order) as fractions lo <= hi of the record. On a logarithmic base scale from `minVal` to
// `maxVal` a position stands for the frequency VCursorValues gives, whose fraction of the
// scale is (f - min) / (max - min); a scale of no width keeps the positions.
TCursorPair SavedFractions(const TCursorPair &positions,
                           double minVal,
                           double maxVal,
                           bool logarithmic) noexcept;

// The samples a line saves between the fractions lo and hi of its record of `count` samples
// with `preSamples` before the trigger: round((count - 1) * fraction) (halves to even), on
// time graphs counted from the trigger point (less preSamples), clipped to the record. None
// when nothing of the record lies between.
struct TSavedSection
{
    std::int64_t First = 0;
    std::int64_t Last = 0;
    bool operator==(const TSavedSection &) const = default;
};
std::optional<TSavedSection> SavedSection(
    double lo, double hi, std::int64_t count, std::int64_t preSamples, bool frequency) noexcept;

} // namespace kelvara
