/*
 * Converts a comment's position between client bounds, a pixel offset in the draw rect and
 * relative coordinates, and keeps arrow tips in step with their targets. Client bounds are reduced
 * to a centre offset, which can be clamped and then turned into an anchor; the way back to bounds
 * starts from the offset again. Both directions halve the size in integers, so they have to round
 * alike or a comment would creep by a pixel.
 */
#include "display/graph/core/CommentPlacement.h"

#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "display/graph/core/GraphCore_p.h"
#include "display/graph/core/GraphZoom.h"

namespace kelvara {

namespace {

using graph_core::InclusiveSize;

std::int32_t Half(std::int64_t value) noexcept
{
    // Callers add two coordinates in 64 bits before halving, so the sum cannot overflow; -3
    // becomes -1.
    return static_cast<std::int32_t>(value / 2);
}

} // namespace

TRect NewCommentBounds(const TRect &drawRect,
                       std::int32_t nX,
                       std::int32_t nY,
                       std::int32_t width,
                       std::int32_t height) noexcept
{
    // Each axis decides on its own whether -1 asks for centring. A draw rect from 0 to 199 and a
    // width of 100 give (199 - 100) / 2 = 49.
    const std::int32_t left =
        nX == -1 ? Half(static_cast<std::int64_t>(drawRect.Left) + drawRect.Right - width)
                 : nX - width / 2;
    const std::int32_t top =
        nY == -1 ? Half(static_cast<std::int64_t>(drawRect.Top) + drawRect.Bottom - height)
                 : nY - height / 2;
    return {left, top, left + width, top + height};
}

TPoint CommentCentre(const TRect &bounds, const TRect &drawRect) noexcept
{
    return {Half(static_cast<std::int64_t>(bounds.Left) + bounds.Right) - drawRect.Left,
            Half(static_cast<std::int64_t>(bounds.Top) + bounds.Bottom) - drawRect.Top};
}

TFloatPoint
CommentAnchor(TGraphType type, const TBounds &window, const TRect &drawRect, TPoint centre) noexcept
{
    const std::int64_t w = InclusiveSize(drawRect.Left, drawRect.Right);
    const std::int64_t h = InclusiveSize(drawRect.Top, drawRect.Bottom);
    TFloatPoint anchor;
    // Pixel rows count downwards but rY upwards, hence the subtraction: offset 25 of height 100
    // gives 0.75. An empty extent yields 1 instead of a division by zero.
    anchor.rY = h == 0 ? 1.0 : 1.0 - static_cast<double>(centre.Y) / static_cast<double>(h);
    anchor.rX = w == 0 ? 1.0 : static_cast<double>(centre.X) / static_cast<double>(w);
    if (type != gtXY) {
        // Maps the fraction of the visible part onto the whole range: a quarter of the way into a
        // window from 0.2 to 0.6 is 0.3.
        anchor.rX = window.rLow + anchor.rX * (window.rHigh - window.rLow);
    }
    return anchor;
}

TFloatPoint CentreCommentAnchor(TGraphType type, const TBounds &window) noexcept
{
    TFloatPoint anchor{0.5, 0.5};
    if (type != gtXY) {
        anchor.rX = window.rLow + 0.5 * (window.rHigh - window.rLow);
    }
    return anchor;
}

TRect PlacedCommentBounds(const TRect &drawRect,
                          TPoint centre,
                          std::int32_t width,
                          std::int32_t height) noexcept
{
    const std::int32_t left = drawRect.Left + centre.X - width / 2;
    const std::int32_t top = drawRect.Top + centre.Y - height / 2;
    return {left, top, left + width, top + height};
}

TPoint ClampCommentCentre(TPoint centre, const TRect &drawRect) noexcept
{
    const auto w = static_cast<std::int32_t>(InclusiveSize(drawRect.Left, drawRect.Right));
    const auto h = static_cast<std::int32_t>(InclusiveSize(drawRect.Top, drawRect.Bottom));
    if (centre.X < 0) {
        centre.X = 0;
    } else if (centre.X > w) {
        centre.X = w;
    }
    if (centre.Y < 0) {
        centre.Y = 0;
    } else if (centre.Y >= h) {
        centre.Y = h - 1;
    }
    return centre;
}

void MoveArrowTarget(TArrow &arrow,
                     std::int32_t dx,
                     std::int32_t dy,
                     TGraphType type,
                     const TBounds &window,
                     const TRect &drawRect) noexcept
{
    // Starts from the current tip, which this call also updates, so dx and dy are the movement
    // since the last call, not since the press.
    const TFloatPoint target =
        ScreenToRel(type, window, drawRect, arrow.Bounds.Right + dx, arrow.Bounds.Bottom + dy);
    arrow.rX = target.rX;
    arrow.rY = target.rY;
    // The pixel tip is derived again from the limited coordinates so that both describe the same
    // point. The arrow's start stays untouched.
    const TPoint tip = RelToScreen(type, window, target.rX, target.rY, drawRect);
    arrow.Bounds.Right = tip.X;
    arrow.Bounds.Bottom = tip.Y;
}

bool RemoveArrow(TArrowArray &arrows, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= arrows.size()) {
        return false;
    }
    // Indices held for later arrows are one too high after this.
    arrows.erase(arrows.begin() + index);
    return true;
}

WideString CommentHint()
{
    const WideString lines[] = {
        UITexts.GetItem(0x100281), UITexts.GetItem(0x100279), UITexts.GetItem(0x10027E)};
    return LetteredList(lines);
}

} // namespace kelvara
