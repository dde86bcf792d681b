/*
 * Converts between pixel offsets in a graph's draw rect and relative coordinates, and turns
 * dragged rectangles into zoom steps. Corners from DragRectCorners can go to ZoomStepOf in any
 * order; the fractions it returns are what ZoomMap applies to a range and ZoomUnmap takes back.
 * The functions share no state, so the caller keeps the steps and ranges.
 */
#include "display/graph/core/GraphZoom.h"

#include "display/graph/core/GraphCore_p.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

using graph_core::InclusiveSize;

// `value` rounded halves to even, or ±OffScreenPixel when it is no finite number within 32
// bits; `before` picks the sign. Checked before any conversion.
std::int32_t PixelOrLimit(double value, bool before) noexcept
{
    const double whole = std::nearbyint(value);
    // The test is written as a negated "inside" so that NaN, which fails both comparisons, is
    // limited as well. Converting such a value to an integer would be undefined.
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) {
        return before ? -OffScreenPixel : OffScreenPixel;
    }
    return static_cast<std::int32_t>(whole);
}

double Clamp01(double v) noexcept
{
    // NaN fails both comparisons and is returned unchanged.
    if (v < 0) {
        return 0;
    }
    return v > 1 ? 1 : v;
}

} // namespace

TFloatPoint ScreenToRel(TGraphType type,
                        const TBounds &window,
                        const TRect &drawRect,
                        std::int32_t x,
                        std::int32_t y) noexcept
{
    const std::int64_t w = InclusiveSize(drawRect.Left, drawRect.Right);
    const std::int64_t h = InclusiveSize(drawRect.Top, drawRect.Bottom);
    // Pixels count downwards and rY upwards, hence the subtraction: y 50 of a height of 200 gives
    // 0.75.
    double rY = h == 0 ? 1.0 : 1.0 - static_cast<double>(y) / static_cast<double>(h);
    double rX = w == 0 ? 1.0 : static_cast<double>(x) / static_cast<double>(w);
    // The draw rect shows just the part `window` of the whole range. With window 0.25..0.75, x 100
    // of a width of 400 is a quarter of the way across and gives 0.375; RelToScreen turns 0.375
    // back into 100.
    if (type != gtXY) {
        rX = window.rLow + rX * (window.rHigh - window.rLow);
    }
    return {Clamp01(rX), Clamp01(rY)};
}

TPoint
RelToScreen(TGraphType type, const TBounds &window, double rX, double rY, const TRect &r) noexcept
{
    const auto w = static_cast<double>(InclusiveSize(r.Left, r.Right));
    const auto h = static_cast<double>(InclusiveSize(r.Top, r.Bottom));
    TPoint p;
    if (type == gtXY) {
        p.X = PixelOrLimit(rX * w, rX < 0);
    } else {
        // An empty window divides by zero: the quotient is infinite or NaN and so limited.
        p.X = PixelOrLimit((rX - window.rLow) * w / (window.rHigh - window.rLow), rX < window.rLow);
    }
    // An rY above 1 lies over the top edge, which is before the rectangle's start in pixels.
    p.Y = PixelOrLimit((1 - rY) * h, rY > 1);
    return p;
}

std::optional<TZoomStep> ZoomStepOf(const TRect &rect, const TRect &drawRect) noexcept
{
    TRect r{std::min(rect.Left, rect.Right),
            std::min(rect.Top, rect.Bottom),
            std::max(rect.Left, rect.Right),
            std::max(rect.Top, rect.Bottom)};
    const bool overlap = r.Left <= drawRect.Right && drawRect.Left <= r.Right
                         && r.Top <= drawRect.Bottom && drawRect.Top <= r.Bottom;
    // Cutting without an overlap would leave edges in the wrong order. The uncut rectangle gives
    // fractions outside 0..1, which ZoomMap carries beyond the current range.
    if (overlap) {
        r = {std::max(r.Left, drawRect.Left),
             std::max(r.Top, drawRect.Top),
             std::min(r.Right, drawRect.Right),
             std::min(r.Bottom, drawRect.Bottom)};
    }
    // Measured after the cut, so a large rectangle that covers just a narrow edge of the draw rect
    // gives no step.
    if (InclusiveSize(r.Top, r.Bottom) < MinZoomPixels
        || InclusiveSize(r.Left, r.Right) < MinZoomPixels) {
        return std::nullopt;
    }
    const auto w = static_cast<double>(InclusiveSize(drawRect.Left, drawRect.Right));
    const auto h = static_cast<double>(InclusiveSize(drawRect.Top, drawRect.Bottom));
    const auto diff = [](std::int32_t a, std::int32_t b) {
        return static_cast<double>(static_cast<std::int64_t>(a) - b);
    };
    // The added 1 takes in the whole last pixel. In a draw rect of 0..99 both ways, a rectangle of
    // 20..69 both ways gives x 0.2..0.7 and, counted from the bottom, y 0.3..0.8.
    return TZoomStep{diff(r.Left, drawRect.Left) / w,
                     (diff(r.Right, drawRect.Left) + 1) / w,
                     diff(drawRect.Bottom, r.Bottom) / h,
                     (diff(drawRect.Bottom, r.Top) + 1) / h};
}

TDragCorners
DragRectCorners(TPoint start, TPoint mouse, const TRect &drawRect, bool ctrl, bool shift) noexcept
{
    TDragCorners corners{start, mouse};
    // With both keys down `ctrl` wins; the other axis keeps the dragged positions.
    if (ctrl) {
        corners.Corner1.Y = drawRect.Top;
        corners.Corner2.Y = drawRect.Bottom;
    } else if (shift) {
        corners.Corner1.X = drawRect.Left;
        corners.Corner2.X = drawRect.Right;
    }
    return corners;
}

TBounds ZoomMap(const TBounds &range, double fLow, double fHigh) noexcept
{
    const double span = range.rHigh - range.rLow;
    return {range.rLow + fLow * span, range.rLow + fHigh * span};
}

TBounds ZoomUnmap(const TBounds &range, double fLow, double fHigh) noexcept
{
    const double f = fHigh - fLow;
    if (f == 0) {
        return range;
    }
    // Solves ZoomMap's two equations for the original range. ZoomMap takes 0.2..0.6 with the part
    // 0.25..0.75 to 0.3..0.5; here low is (0.3 * 0.75 - 0.25 * 0.5) / 0.5 = 0.2, and the span 0.2
    // / 0.5 = 0.4 brings back 0.6.
    const double low = (range.rLow * fHigh - fLow * range.rHigh) / f;
    return {low, low + (range.rHigh - range.rLow) / f};
}

bool ResetZoomWanted(bool zoomed,
                     const std::optional<TBounds> &scrollBar,
                     const TBounds &verticalRange,
                     std::span<const TBounds> lineScales) noexcept
{
    // A missing scroll bar counts as unzoomed. The line scales are looked at last, when nothing
    // else has given an answer.
    if (zoomed || (scrollBar && !IsWholeRange(*scrollBar)) || !IsWholeRange(verticalRange)) {
        return true;
    }
    return std::any_of(
        lineScales.begin(), lineScales.end(), [](const TBounds &b) { return !IsWholeRange(b); });
}

} // namespace kelvara
