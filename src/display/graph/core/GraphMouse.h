#pragma once

#include "display/graph/core/CommentPlacement.h"
#include "display/graph/core/GraphCursors.h"
#include "display/graph/core/GraphGeometry.h"
#include "foundation/ValueRecords.h"
#include "platform/rtl/TRect.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvara {

// What the mouse and the wheel do on a graph, free of windows: which cursor or arrow tip a
// press grabs, the hover shape, where a dragged cursor goes and how the wheel moves the
// cursors' vertical window. Points are client pixels of the graph; the draw rect's Right
// and Bottom are inclusive.

// A cursor pair as a press sees it: shown or not, each cursor's screen position (its pixel
// offset from the draw rect's top or left; CursorBelowRange or CursorAboveRange off the
// shown range) and its relative position.
struct TCursorPairMarks
{
    bool Shown = false;
    std::array<std::int32_t, 2> ScreenPos{CursorBelowRange, CursorBelowRange};
    TCursorPair Position{0, 0};
};

// A press grabs a cursor within this many pixels of its mark, and an arrow tip closer than
// ArrowTipReach in both directions.
constexpr std::int32_t CursorGrabReach = 2;
constexpr std::int32_t ArrowTipReach = 9;

// The horizontal cursor (0 or 1, cursor 0 first) a press at row `y` grabs; -1 for none.
// Within CursorGrabReach of a shown mark; otherwise one off the shown range from the edge
// it lies beyond: at the top a cursor above the range (of two, the smaller position, the
// nearer one), at the bottom one below it (of two, the larger).
std::int32_t HCursorAt(const TCursorPairMarks &pair, const TRect &drawRect, std::int32_t y) noexcept;
// The vertical cursor a press at column `x` grabs, likewise: at the left edge a cursor
// below the range (of two, the larger position), at the right edge one above it (of two,
// the smaller).
std::int32_t VCursorAt(const TCursorPairMarks &pair, const TRect &drawRect, std::int32_t x) noexcept;

// A press grabs a horizontal and a vertical cursor independently; both are then dragged.
struct TCursorGrab
{
    std::int32_t H = -1;
    std::int32_t V = -1;
    friend constexpr bool operator==(const TCursorGrab &, const TCursorGrab &) = default;
};
TCursorGrab CursorsAt(const TCursorPairMarks &h,
                      const TCursorPairMarks &v,
                      const TRect &drawRect,
                      TPoint mouse) noexcept;

// The arrow whose tip lies closer than ArrowTipReach in both directions to the offset
// (dx, dy) within the draw rect: the first such arrow of a comment, a later comment's
// replacing an earlier one's; none: nCommentIndex -1.
TCommentLineIndex ArrowTipAt(std::span<const TArrowArray> commentLines,
                             std::int32_t dx,
                             std::int32_t dy) noexcept;

// What the mouse hovers over: the graph shows a split shape over one kind of cursor and the
// four-way shape over both.
enum class TCursorHover : std::uint8_t { chNone, chHorizontal, chVertical, chBoth };
TCursorHover CursorHoverAt(const TCursorPairMarks &h,
                           const TCursorPairMarks &v,
                           const TRect &drawRect,
                           TPoint mouse) noexcept;

// The horizontal cursors after cursor `i` was dragged to row `y` over the vertical window
// `vertical`: its position from the row, limited to 0..1. With `shift` the other cursor
// moves by the same amount; where it would leave 0..1 it stops at the limit and the dragged
// one keeps the distance from it.
TCursorPair DragHCursor(const TCursorPair &positions,
                        std::int32_t i,
                        std::int32_t y,
                        const TRect &drawRect,
                        const TBounds &vertical,
                        bool shift) noexcept;
// The vertical cursors after cursor `i` was dragged to column `x` over the horizontal
// window `window` (an XY graph's window, the scroll bar's, or 0..1), snapped to `steps`
// sample steps (0: none) and within 0..1. With `ctrl` the other cursor moves along, the
// limits applied through the snap.
TCursorPair DragVCursor(const TCursorPair &positions,
                        std::int32_t i,
                        std::int32_t x,
                        const TRect &drawRect,
                        const TBounds &window,
                        std::int64_t steps,
                        bool ctrl) noexcept;

// The cursors' vertical window after a wheel turn of `delta` (120ths of a notch) over a
// draw rect `height` pixels high: d = (delta div 15) / (height - 2) of the window's width;
// with `shift` the window narrows by d at both ends, otherwise it moves down by d. None
// when nothing changes or the step cannot be made: a draw rect of 2 pixels or less, a
// delta below 15, or a Shift step that would leave the window no width.
std::optional<TBounds> WheelVerticalRange(const TBounds &range,
                                          std::int32_t delta,
                                          std::int32_t height,
                                          bool shift) noexcept;

} // namespace kelvara
