/*
 * Turns mouse positions into cursor and arrow hits, and drags or wheel turns into new relative
 * positions. A press is tested against the marks on screen first and only then against the edges,
 * where cursors outside the shown range can be picked up; hovering runs the same test, so the
 * shape shown agrees with what a press would grab. The index found this way goes into the drag
 * functions, which return a new pair and leave the one passed in untouched. Nothing is stored
 * between calls.
 */
#include "display/graph/core/GraphMouse.h"

#include <cstdlib>

namespace kelvara {

namespace {

// The cursor of a pair whose mark lies within reach of `offset`, cursor 0 first. Marks off
// the shown range are no place on the graph and are grabbed only from the edges.
std::int32_t NearMark(const TCursorPairMarks &pair, std::int32_t offset) noexcept
{
    for (std::int32_t i = 0; i < 2; ++i) {
        const std::int32_t pos = pair.ScreenPos[static_cast<std::size_t>(i)];
        if (pos >= 0 && pos - CursorGrabReach <= offset && offset <= pos + CursorGrabReach) {
            return i;
        }
    }
    return -1;
}

// The cursor of a pair with screen position `offRange`; of two, the one with the smaller
// position when `smaller`, else the larger.
std::int32_t OffRange(const TCursorPairMarks &pair, std::int32_t offRange, bool smaller) noexcept
{
    const bool first = pair.ScreenPos[0] == offRange;
    const bool second = pair.ScreenPos[1] == offRange;
    if (first && second) {
        // Equal positions count as the first being smaller, so cursor 0 is taken when the smaller
        // is wanted and cursor 1 when the larger is.
        const bool firstSmaller = pair.Position[0] <= pair.Position[1];
        return firstSmaller == smaller ? 0 : 1;
    }
    return first ? 0 : second ? 1 : -1;
}

std::int32_t Other(std::int32_t i) noexcept
{
    return i == 0 ? 1 : 0;
}

} // namespace

namespace {

// One edge of the draw rect as a press grabs off-range cursors from it: the screen position
// of the cursors beyond it and which of two is the nearer.
struct TGrabEdge
{
    bool Reached = false;
    std::int32_t OffRangePos = CursorBelowRange;
    bool Smaller = false;
};

std::int32_t CursorAt(const TCursorPairMarks &pair,
                      std::int32_t offset,
                      const TGrabEdge &low,
                      const TGrabEdge &high) noexcept
{
    if (!pair.Shown) {
        return -1;
    }
    if (const std::int32_t i = NearMark(pair, offset); i >= 0) {
        return i;
    }
    // The first edge reached decides alone, even when no cursor lies beyond it. In a draw rect so
    // small that both edges are within reach, the low edge therefore wins.
    for (const TGrabEdge &edge : {low, high}) {
        if (edge.Reached) {
            return OffRange(pair, edge.OffRangePos, edge.Smaller);
        }
    }
    return -1;
}

} // namespace

std::int32_t HCursorAt(const TCursorPairMarks &pair, const TRect &drawRect, std::int32_t y) noexcept
{
    // Rows grow downwards while values grow upwards, so the low edge here holds the cursors above
    // the range; VCursorAt has the two swapped. The edge tests are open outwards, so a row above
    // the draw rect also counts as the top.
    return CursorAt(pair,
                    y - drawRect.Top,
                    {y <= drawRect.Top + CursorGrabReach, CursorAboveRange, true},
                    {y >= drawRect.Bottom - CursorGrabReach, CursorBelowRange, false});
}

std::int32_t VCursorAt(const TCursorPairMarks &pair, const TRect &drawRect, std::int32_t x) noexcept
{
    return CursorAt(pair,
                    x - drawRect.Left,
                    {x <= drawRect.Left + CursorGrabReach, CursorBelowRange, false},
                    {x >= drawRect.Right - CursorGrabReach, CursorAboveRange, true});
}

TCursorGrab CursorsAt(const TCursorPairMarks &h,
                      const TCursorPairMarks &v,
                      const TRect &drawRect,
                      TPoint mouse) noexcept
{
    return {HCursorAt(h, drawRect, mouse.Y), VCursorAt(v, drawRect, mouse.X)};
}

TCommentLineIndex ArrowTipAt(std::span<const TArrowArray> commentLines,
                             std::int32_t dx,
                             std::int32_t dy) noexcept
{
    TCommentLineIndex hit;
    for (std::size_t c = 0; c < commentLines.size(); ++c) {
        const TArrowArray &arrows = commentLines[c];
        for (std::size_t a = 0; a < arrows.size(); ++a) {
            const TRect &b = arrows[a].Bounds;
            if (std::abs(dx - b.Right) < ArrowTipReach && std::abs(dy - b.Bottom) < ArrowTipReach) {
                hit = {static_cast<std::int32_t>(c), static_cast<std::int32_t>(a)};
                // Leaves only the arrow loop: the search goes on with the next comment, whose hit
                // would overwrite this one.
                break;
            }
        }
    }
    return hit;
}

TCursorHover CursorHoverAt(const TCursorPairMarks &h,
                           const TCursorPairMarks &v,
                           const TRect &drawRect,
                           TPoint mouse) noexcept
{
    const TCursorGrab grab = CursorsAt(h, v, drawRect, mouse);
    if (grab.H >= 0) {
        return grab.V >= 0 ? TCursorHover::chBoth : TCursorHover::chHorizontal;
    }
    return grab.V >= 0 ? TCursorHover::chVertical : TCursorHover::chNone;
}

TCursorPair DragHCursor(const TCursorPair &positions,
                        std::int32_t i,
                        std::int32_t y,
                        const TRect &drawRect,
                        const TBounds &vertical,
                        bool shift) noexcept
{
    TCursorPair result = positions;
    if (i != 0 && i != 1) {
        return result;
    }
    // The bottom row is inclusive, hence the 1. With Top 0, Bottom 99 and a window of 0..1, row 99
    // gives 0, row 49 gives 0.5 and row 0 gives 0.99.
    const double h = static_cast<double>(drawRect.Bottom) - drawRect.Top + 1;
    double p = ClampRelative(vertical.rLow
                             + (vertical.rHigh - vertical.rLow) * (drawRect.Bottom - y) / h);
    const std::int32_t j = Other(i);
    if (shift) {
        // The other cursor's target is its old position plus the dragged one's movement; any
        // excess is taken back from both. Dragging 0.3 to 0.15 with the other at 0.1 gives e =
        // -0.05, so the pair ends at 0.2 and 0, still 0.2 apart.
        double e = positions[static_cast<std::size_t>(j)] + p - positions[static_cast<std::size_t>(i)];
        if (e < 0) {
            p -= e;
            e = 0;
        } else if (e > 1) {
            p = p - e + 1;
            e = 1;
        }
        result[static_cast<std::size_t>(j)] = e;
    }
    result[static_cast<std::size_t>(i)] = p;
    return result;
}

TCursorPair DragVCursor(const TCursorPair &positions,
                        std::int32_t i,
                        std::int32_t x,
                        const TRect &drawRect,
                        const TBounds &window,
                        std::int64_t steps,
                        bool ctrl) noexcept
{
    TCursorPair result = positions;
    if (i != 0 && i != 1) {
        return result;
    }
    // A draw rect one pixel wide has a single column: the window's start.
    const double span = static_cast<double>(drawRect.Right) - drawRect.Left;
    // Divided by the distance between the outer columns, not their count, so the right column
    // reaches the window's end exactly: with Left 0, Right 100 and a window of 0.2..0.6, column 25
    // gives 0.3.
    const double offset = span > 0 ? (x - drawRect.Left) / span : 0;
    double p = SnapRelative(window.rLow + (window.rHigh - window.rLow) * offset, steps);
    const std::int32_t j = Other(i);
    if (ctrl) {
        double f = positions[static_cast<std::size_t>(j)] + p - positions[static_cast<std::size_t>(i)];
        if (f < 0) {
            // Taking back the excess can move the position off the sample steps, so it is snapped
            // again.
            p = SnapRelative(p - f, steps);
            f = 0;
        } else if (f > 1) {
            p = SnapRelative(p - f + 1, steps);
            f = 1;
        }
        result[static_cast<std::size_t>(j)] = SnapRelative(f, steps);
    }
    result[static_cast<std::size_t>(i)] = p;
    return result;
}

std::optional<TBounds> WheelVerticalRange(const TBounds &range,
                                          std::int32_t delta,
                                          std::int32_t height,
                                          bool shift) noexcept
{
    // Division truncates towards zero, so deltas from -14 to 14 do nothing, and a negative delta
    // reverses the direction: it moves the window up or, with shift, widens it.
    const std::int32_t notches = delta / 15;
    if (height <= 2 || notches == 0) {
        return std::nullopt;
    }
    // A delta of 120 gives 8 units; at height 402 and a window of 0.2..0.7, d is 8 / 400 × 0.5 =
    // 0.01. The plain turn gives 0.19..0.69, the shifted one 0.21..0.69. The result is not limited
    // to 0..1 here.
    const double d = static_cast<double>(notches) / (height - 2) * (range.rHigh - range.rLow);
    if (shift) {
        const TBounds narrowed{range.rLow + d, range.rHigh - d};
        if (!(narrowed.rHigh > narrowed.rLow)) {
            return std::nullopt;
        }
        return narrowed;
    }
    return TBounds{range.rLow - d, range.rHigh - d};
}

} // namespace kelvara
