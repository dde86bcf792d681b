#pragma once

#include "display/lines/kernels/LineColumns.h"
#include "foundation/ValueRecords.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <optional>
#include <span>

namespace kelvara {

// The relative coordinates and zoom steps of a graph, free of windows. Rectangles are in
// pixels with Right and Bottom inclusive (the graph's draw rect).

// Relative coordinates of a draw-rect offset: rY from 0 at the bottom to 1 at the top; rX
// over the scroll bar's whole range on time and spectrum graphs (the draw rect shows
// `window`), over the draw rect on XY graphs. Both limited to 0..1 (NaN stays NaN); a draw
// rect of no width or height gives 1.
TFloatPoint ScreenToRel(TGraphType type,
                        const TBounds &window,
                        const TRect &drawRect,
                        std::int32_t x,
                        std::int32_t y) noexcept;
// The offset within `r` of relative coordinates, rounded halves to even; not limited. A
// value that cannot be rounded into 32 bits (an empty window, NaN, infinite, too large)
// gives -30000 when it lies before the rectangle's start and 30000 otherwise.
TPoint
RelToScreen(TGraphType type, const TBounds &window, double rX, double rY, const TRect &r) noexcept;

// The pixel offsets used for a place that cannot be drawn.
constexpr std::int32_t OffScreenPixel = 30000;

// One zoom step: the rectangle's edges as fractions of the draw rect's width (from the
// left) and height (from the bottom), right and top edges inclusive.
struct TZoomStep
{
    double xLow = 0;
    double xHigh = 1;
    double yLow = 0;
    double yHigh = 1;
    friend constexpr bool operator==(const TZoomStep &, const TZoomStep &) = default;
};

// Rectangles narrower or lower than this many pixels make no zoom step.
constexpr std::int32_t MinZoomPixels = 16;

// The step of a dragged rectangle (corners in any order): cut to the draw rect when they
// overlap, used as it is when not (a pan or zoom-out); none when it is less than
// MinZoomPixels wide or high.
std::optional<TZoomStep> ZoomStepOf(const TRect &rect, const TRect &drawRect) noexcept;

// The corners of a rectangle dragged from `start` to `mouse` (client pixels): with `ctrl` it
// spans the draw rect's whole height (a horizontal zoom), otherwise with `shift` its whole
// width (a vertical zoom).
struct TDragCorners
{
    TPoint Corner1;
    TPoint Corner2;
    friend constexpr bool operator==(const TDragCorners &, const TDragCorners &) = default;
};
TDragCorners
DragRectCorners(TPoint start, TPoint mouse, const TRect &drawRect, bool ctrl, bool shift) noexcept;

// The part (fLow, fHigh) of `range`, and its inverse: the range of which `range` is that
// part. Undoing a step of no width leaves the range as it is.
TBounds ZoomMap(const TBounds &range, double fLow, double fHigh) noexcept;
TBounds ZoomUnmap(const TBounds &range, double fLow, double fHigh) noexcept;

// Exactly the whole range (0, 1); NaN bounds are not.
constexpr bool IsWholeRange(const TBounds &range) noexcept
{
    return range.rLow == 0 && range.rHigh == 1;
}

// Whether resetting the zoom would change anything: zoom steps recorded, the scroll bar
// (when there is one) or the cursors' vertical window off the whole range, or a line's
// vertical scale off its whole range.
bool ResetZoomWanted(bool zoomed,
                     const std::optional<TBounds> &scrollBar,
                     const TBounds &verticalRange,
                     std::span<const TBounds> lineScales) noexcept;

} // namespace kelvara
