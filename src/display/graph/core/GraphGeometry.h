#pragma once

#include "foundation/ValueRecords.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <optional>
#include <span>

namespace kelvara {

// The pixel rules of a graph, free of windows: where its lines are drawn, where its cursors
// stand, how relative cursor positions snap, and how a Shift-scroll carries over to the
// other graphs of a window.

// How the draw-rect rule sees one child control of a graph.
enum class TGraphChildSide : std::uint8_t { gcsNone, gcsTop, gcsBottom, gcsLeft, gcsRight };

struct TGraphChildBox
{
    TGraphChildSide Side = TGraphChildSide::gcsNone;
    bool Visible = true;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // A child placed by hand (no side) still takes room: the scroll bar at the bottom, the
    // top panel at the top.
    bool IsScrollBar = false;
    bool IsTopPanel = false;
};

// The area in which lines are drawn, in client pixels: the client area less the visible
// children on each side, shrunk by `borderSize` on every side for the frame; never less
// than one pixel wide and high.
TRect GraphDrawRect(std::span<const TGraphChildBox> children,
                    std::int32_t clientWidth,
                    std::int32_t clientHeight,
                    std::int32_t borderSize) noexcept;

// Pixel positions of a cursor outside the shown range: before its low end, after its high.
constexpr std::int32_t CursorBelowRange = -10;
constexpr std::int32_t CursorAboveRange = -20;

// The row of a horizontal cursor at relative position `p` within the shown vertical range,
// counted from the top of a draw area `height` pixels high (edges included). A range of no
// width shows nothing.
std::int32_t HCursorScreenPos(double p, const TBounds &range, std::int32_t height) noexcept;
// The column of a vertical cursor within the shown horizontal range, over a draw area
// `width` pixels wide (edges included).
std::int32_t VCursorScreenPos(double p, const TBounds &range, std::int32_t width) noexcept;
// The same over the whole relative range, for a graph without a scroll bar.
std::int32_t VCursorScreenPos(double p, std::int32_t width) noexcept;
// `computed`, moved on by one pixel when both cursors of a pair stand at the same visible
// pixel, so that their XOR lines do not cancel.
constexpr std::int32_t
SeparatedCursorPos(std::int32_t first, std::int32_t second, std::int32_t computed) noexcept
{
    return first >= 0 && first == second ? computed + 1 : computed;
}

// A relative position limited to 0..1 (NaN stays NaN).
double ClampRelative(double x) noexcept;
// `x` on the nearest of `steps` sample steps, limited to 0..1; no steps leaves it as it is.
double SnapRelative(double x, std::int64_t steps) noexcept;

// A Shift-scroll of one graph as start and width relative to its base scale's range.
struct TCoupledStep
{
    double Start = 0;
    double Width = 1;
};

// The step from the scroll bar's bounds over the base scale's bounds; none for a base
// range of no width.
std::optional<TCoupledStep> CoupledScrollStep(const TBounds &scroll, const TBounds &base) noexcept;
// Limits the step so that another graph with the base range `other` stays inside 0..1.
void LimitCoupledStep(TCoupledStep &step, const TBounds &other) noexcept;
// The range a graph with the base range `base` takes for the step.
TBounds CoupledRange(const TCoupledStep &step, const TBounds &base) noexcept;

// The hold on copying a back buffer to the screen: requests while held become one copy at
// the release of the outermost hold.
class TBlitHold
{
public:
    // True when the caller copies now; otherwise the copy is remembered.
    bool Request() noexcept;
    void Hold() noexcept { ++FCount; }
    // True when the caller copies now (the outermost hold ends with a copy pending).
    bool Release() noexcept;
    // A copy was made.
    void Done() noexcept { FNeeded = false; }
    // A copy is wanted whatever has been requested (a paint draws everything).
    void Need() noexcept { FNeeded = true; }
    bool Needed() const noexcept { return FNeeded; }
    std::int32_t Count() const noexcept { return FCount; }

private:
    std::int32_t FCount = 0;
    bool FNeeded = false;
};

} // namespace kelvara
