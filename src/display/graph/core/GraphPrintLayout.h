#pragma once

#include "foundation/ValueRecords.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <optional>

namespace kelvara {

// What a scale container needs on a print target: its size across (width of a side
// container, height of the bottom one) and the space its outermost labels need beyond the
// grid at its beginning (bottom or left end) and at its end (top or right end).
struct TPrintScaleSpace
{
    bool Visible = false;
    std::int32_t Size = 0;
    std::int32_t BeginSpace = 0;
    std::int32_t EndSpace = 0;
};

// A graph's child controls as a print target sees them.
struct TPrintChildren
{
    bool ShowControls = true;
    TPrintScaleSpace Left;
    TPrintScaleSpace Right;
    TPrintScaleSpace Bottom;
    bool ScrollBarVisible = false;
    std::int32_t ScrollBarSize = 0;
};

// Where a printed graph puts its parts inside the area (canvas coordinates, right and
// bottom as the canvas's rectangles count them): the grid rectangle G, the band u between G
// and the bottom container where the scroll bar goes, and the rectangles of the containers
// and the scroll bar that are printed. The inside of G (grid, legend, cursors, lines) is
// drawn only when G is more than 5 pixels each way.
struct TPrintLayout
{
    TRect Grid;
    std::int32_t U = 0;
    std::optional<TRect> Left;
    std::optional<TRect> Right;
    std::optional<TRect> ScrollBar;
    std::optional<TRect> Bottom;
    bool DrawsInside = false;
};

TPrintLayout GraphPrintLayout(const TRect &area, const TPrintChildren &children);

// The part of G inside its one-pixel frame; the lines' columns and rows count from its
// top-left.
TRect PrintInnerGrid(const TRect &grid) noexcept;
// The legend's top-left in the inner grid: one width of "a" in from its corner.
TPoint PrintLegendPoint(const TRect &inner, std::int32_t textWidthA) noexcept;
// The row of a horizontal cursor at value p of the vertical range, and the column of a
// vertical one at p of the horizontal range, on the inner grid; a position outside the
// range falls outside it.
std::int32_t PrintHCursorRow(const TRect &inner, double p, const TBounds &range) noexcept;
std::int32_t PrintVCursorColumn(const TRect &inner, double p, const TBounds &range) noexcept;

} // namespace kelvara
