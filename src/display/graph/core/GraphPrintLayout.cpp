/*
 * Divides a print area among the grid, its scales and the scroll bar, then places legend and
 * cursors inside the grid. GraphPrintLayout comes first; its Grid goes through PrintInnerGrid, and
 * the resulting rectangle is the base for the legend point and the cursor rows and columns.
 */
#include "display/graph/core/GraphPrintLayout.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

// Rounded to the nearest integer, halves to even; far off or not a number gives a position
// well outside any target.
std::int32_t RoundPosition(double v) noexcept
{
    constexpr double limit = 1e9;
    // Tested before the cast, which is undefined for values beyond 32 bits. NaN fails both
    // comparisons and ends at the negative limit, which also covers a cursor range of zero width.
    if (!(v > -limit && v < limit)) {
        return v > 0 ? static_cast<std::int32_t>(limit) : -static_cast<std::int32_t>(limit);
    }
    return static_cast<std::int32_t>(std::nearbyint(v));
}

} // namespace

TPrintLayout GraphPrintLayout(const TRect &area, const TPrintChildren &children)
{
    TPrintLayout layout;
    TRect g = area;
    if (children.ShowControls) {
        const TPrintScaleSpace &left = children.Left;
        const TPrintScaleSpace &right = children.Right;
        const TPrintScaleSpace &bottom = children.Bottom;
        std::int32_t leftMargin = left.Visible ? left.Size : 0;
        std::int32_t rightMargin = right.Visible ? right.Size : 0;
        if (bottom.Visible) {
            // The bottom scale's outer labels may stick out past the grid, so each side takes the
            // larger of the two needs, not their sum.
            leftMargin = std::max(leftMargin, bottom.BeginSpace);
            rightMargin = std::max(rightMargin, bottom.EndSpace);
        }
        g.Left += leftMargin;
        g.Right -= rightMargin;
        std::int32_t u =
            std::max(left.Visible ? left.BeginSpace : 0, right.Visible ? right.BeginSpace : 0);
        // The side scales' lowest labels and the scroll bar share one band below the grid. With
        // label space 6, a scroll bar of 16 and a bottom scale of 30, u is 16 and the grid ends 46
        // above the area's bottom.
        if (children.ScrollBarVisible && children.ScrollBarSize > u) {
            u = children.ScrollBarSize;
        }
        g.Bottom -= (bottom.Visible ? bottom.Size : 0) + u;
        g.Top +=
            std::max({left.Visible ? left.EndSpace : 0, right.Visible ? right.EndSpace : 0, 0});
        layout.U = u;
        if (left.Visible) {
            layout.Left = TRect{area.Left, area.Top, g.Left, area.Bottom};
        }
        if (right.Visible) {
            layout.Right = TRect{g.Right, area.Top, area.Right, area.Bottom};
        }
        if (children.ScrollBarVisible) {
            layout.ScrollBar = TRect{g.Left, g.Bottom, g.Right, g.Bottom + u};
        }
        if (bottom.Visible) {
            layout.Bottom = TRect{area.Left, g.Bottom + u, area.Right, area.Bottom};
        }
    }
    layout.Grid = g;
    // Six pixels each way is the least that passes, which leaves the inner grid at least four.
    layout.DrawsInside = g.Right - g.Left + 1 > 5 && g.Bottom - g.Top + 1 > 5;
    return layout;
}

TRect PrintInnerGrid(const TRect &grid) noexcept
{
    return {grid.Left + 1, grid.Top + 1, grid.Right - 1, grid.Bottom - 1};
}

TPoint PrintLegendPoint(const TRect &inner, std::int32_t textWidthA) noexcept
{
    return {inner.Left + textWidthA, inner.Top + textWidthA};
}

std::int32_t PrintHCursorRow(const TRect &inner, double p, const TBounds &range) noexcept
{
    const double h = inner.Bottom - inner.Top + 1;
    // The top of the range falls on the first row and its low end on the last but one: with rows 1
    // to 100, h is 100 and the low end lands on 1 + 98 = 99.
    return inner.Top + RoundPosition((1 - (p - range.rLow) / (range.rHigh - range.rLow)) * (h - 2));
}

std::int32_t PrintVCursorColumn(const TRect &inner, double p, const TBounds &range) noexcept
{
    const double w = inner.Right - inner.Left + 1;
    // Unlike the rows, the columns use the full width, so the range's high end lands on the inner
    // grid's last column.
    return inner.Left + RoundPosition((p - range.rLow) * (w - 1) / (range.rHigh - range.rLow));
}

} // namespace kelvara
