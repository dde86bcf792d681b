/*
 * Holds the rules of a panel that collapses to a bar: its size limits, the side its bar sits on,
 * and the geometry of the bar's arrow and button. The state object changes the caller's extent in
 * place and returns whether its value changed, so the caller can skip further work on false. The
 * other functions keep no state and compute from their arguments alone.
 */
#include "ui/base/HidePanelRules.h"

#include "common/FieldReplace.h"

namespace kelvara {

namespace {

// The collapsed panel keeps exactly the size of its bar.
void HoldCollapsed(TPanelExtent &extent, std::int32_t bevelWidth, std::int32_t minSize) noexcept
{
    // Equal limits pin the size, so all three fields have to be set together.
    extent.Size = HidePanelCollapsedSize(bevelWidth, minSize);
    extent.MinSize = extent.Size;
    extent.MaxSize = extent.Size;
}

} // namespace

TAlign HidePanelBarAlign(TObjectOrientation orientation, TBarPosition barPosition) noexcept
{
    const bool far = barPosition == TBarPosition::bpRightOrBottom;
    if (orientation == TObjectOrientation::ooHorizontal) {
        return far ? TAlign::alBottom : TAlign::alTop;
    }
    return far ? TAlign::alRight : TAlign::alLeft;
}

TArrowDirection HidePanelArrowDirection(TObjectOrientation orientation,
                                        TBarPosition barPosition,
                                        bool minimized) noexcept
{
    // Minimizing flips the arrow: for a bar at the right it points left while the panel is open
    // and right once it is collapsed.
    const bool k = (barPosition == TBarPosition::bpRightOrBottom) != minimized;
    if (orientation == TObjectOrientation::ooHorizontal) {
        return k ? TArrowDirection::adUp : TArrowDirection::adDown;
    }
    return k ? TArrowDirection::adLeft : TArrowDirection::adRight;
}

bool THidePanelState::SetMinimized(bool value,
                                   TPanelExtent &extent,
                                   std::int32_t bevelWidth) noexcept
{
    // Leaving here also protects FOldSize: saving again while collapsed would overwrite the open
    // size with the bar's.
    if (!Replace(FMinimized, value)) {
        return false;
    }
    if (value) {
        FOldSize = extent.Size;
        HoldCollapsed(extent, bevelWidth, FMinSize);
    } else {
        // Limits from before the collapse are not saved; both become 0, and only the size comes
        // back.
        extent.MinSize = 0;
        extent.MaxSize = 0;
        extent.Size = FOldSize;
    }
    return true;
}

bool THidePanelState::SetMinimizedSize(std::int32_t value,
                                       TPanelExtent &extent,
                                       std::int32_t bevelWidth) noexcept
{
    if (!Replace(FMinSize, value)) {
        return false;
    }
    // An open panel keeps its extent; the new minimum then counts from the next collapse.
    if (FMinimized) {
        HoldCollapsed(extent, bevelWidth, value);
    }
    return true;
}

bool THidePanelState::SetOrientation(TObjectOrientation value) noexcept
{
    return Replace(FOrientation, value);
}

bool THidePanelState::SetBarPosition(TBarPosition value) noexcept
{
    return Replace(FBarPosition, value);
}

std::array<TPoint, 3> ArrowPoints(TArrowDirection direction, const TRect &area) noexcept
{
    // Right and Bottom count as part of the area, hence the + 1. An area from 0 to 11 both ways
    // gives 12 by 12, and adLeft yields (7, 3), (3, 5), (7, 7), the tip being the middle point.
    const std::int32_t w = area.Right - area.Left + 1;
    const std::int32_t h = area.Bottom - area.Top + 1;
    std::array<TPoint, 3> points{};
    switch (direction) {
    case TArrowDirection::adLeft:
        points = {
            {{2 * w / 3 - 1, h / 3 - 1}, {w / 3 - 1, h / 2 - 1}, {2 * w / 3 - 1, 2 * h / 3 - 1}}};
        break;
    case TArrowDirection::adRight:
        points = {{{w / 3, h / 3 - 1}, {2 * w / 3, h / 2 - 1}, {w / 3, 2 * h / 3 - 1}}};
        break;
    case TArrowDirection::adUp:
        points = {
            {{w / 3 - 1, 2 * h / 3 - 1}, {w / 2 - 1, h / 3 - 1}, {2 * w / 3 - 1, 2 * h / 3 - 1}}};
        break;
    case TArrowDirection::adDown:
        points = {{{w / 3 - 1, h / 3}, {w / 2 - 1, 2 * h / 3}, {2 * w / 3 - 1, h / 3}}};
        break;
    }
    for (TPoint &p : points) {
        p.X += area.Left;
        p.Y += area.Top;
    }
    return points;
}

TButtonPanelRects ButtonPanelRects(TAlign align, const TRect &client) noexcept
{
    // The edges below are set from width and height alone, so they fit a client that starts at (0,
    // 0). In an upright bar 12 wide, the arrow's square ends at 12 and the bar part starts at 8,
    // or 11 after the inset of 3. Other alignments leave the arrow the whole client.
    TButtonPanelRects rects{client, client};
    const std::int32_t width = client.Width();
    const std::int32_t height = client.Height();
    if (align == TAlign::alLeft || align == TAlign::alRight) {
        rects.Arrow.Bottom = width;
        rects.Bar.Top = width - 4;
    } else if (align == TAlign::alTop || align == TAlign::alBottom) {
        rects.Arrow.Left = width - height;
        rects.Bar.Right = width - height + 2;
    }
    rects.Bar = {rects.Bar.Left + 3, rects.Bar.Top + 3, rects.Bar.Right - 3, rects.Bar.Bottom - 3};
    return rects;
}

bool ButtonPanelPressHits(
    TAlign align, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y) noexcept
{
    // Only the coordinate along the bar is tested, against the same edge that bounds the arrow's
    // square, with the edge itself included. The caller must already know that the press lies on
    // the panel.
    if (align == TAlign::alLeft || align == TAlign::alRight) {
        return y <= width;
    }
    if (align == TAlign::alTop || align == TAlign::alBottom) {
        return x >= width - height;
    }
    return false;
}

} // namespace kelvara
