/*
 * Lets the user move and resize a control with the left mouse button. A press records the zone
 * under the pointer, the pointer's place and the control's bounds; moves compute new bounds from
 * these, and the release ends the drag. With no drag under way, moves only choose the cursor
 * shape. Mouse events of child controls enter through the Child methods and take the same path.
 */
#include "display/graph/TCustomSizeableControl.h"

#include <QMoveEvent>

namespace kelvara {

namespace {

TCursorShape CursorOf(TSizeZone zone) noexcept
{
    switch (zone) {
    case TSizeZone::szMove:
        return TCursorShape::crSizeAll;
    case TSizeZone::szLeft:
    case TSizeZone::szRight:
        return TCursorShape::crSizeWE;
    case TSizeZone::szTop:
    case TSizeZone::szBottom:
        return TCursorShape::crSizeNS;
    case TSizeZone::szTopLeft:
    case TSizeZone::szBottomRight:
        return TCursorShape::crSizeNWSE;
    case TSizeZone::szTopRight:
    case TSizeZone::szBottomLeft:
        return TCursorShape::crSizeNESW;
    }
    // Reached only by a value outside the enumeration's named zones.
    return TCursorShape::crDefault;
}

} // namespace

TCustomSizeableControl::TCustomSizeableControl(QWidget *parent)
    : TPaintedControl(parent)
{
    // Without tracking, Qt sends moves only while a button is held, and the cursor shape would not
    // follow a hovering pointer.
    setMouseTracking(true);
}

void TCustomSizeableControl::ChildMouseDown(TMouseButton button,
                                            TShiftState shift,
                                            std::int32_t x,
                                            std::int32_t y)
{
    // The coordinates are passed on unchanged, so they must already be relative to this control
    // and not to the child.
    MouseDown(button, shift, x, y);
}

void TCustomSizeableControl::ChildMouseMove(TShiftState shift, std::int32_t x, std::int32_t y)
{
    MouseMove(shift, x, y);
}

void TCustomSizeableControl::ChildMouseUp(TMouseButton button,
                                          TShiftState shift,
                                          std::int32_t x,
                                          std::int32_t y)
{
    MouseUp(button, shift, x, y);
}

void TCustomSizeableControl::ChildDblClick()
{
    DblClick();
}

void TCustomSizeableControl::Moved()
{
    if (OnMoved) {
        OnMoved(*this);
    }
}

void TCustomSizeableControl::DblClick()
{
    TPaintedControl::DblClick();
    if (OnDblClick) {
        OnDblClick(*this);
    }
}

void TCustomSizeableControl::resizeEvent(QResizeEvent *event)
{
    TPaintedControl::resizeEvent(event);
    if (OnResize) {
        OnResize(*this);
    }
}

void TCustomSizeableControl::UpdateSizeCursor(TShiftState, std::int32_t x, std::int32_t y)
{
    // x and y start inside the border while width() and height() include it: with a border of 2, x
    // 0 is tested as 2.
    SetCursorShape(CursorOf(SizeZoneAt(width(), height(), x + BorderWidth(), y + BorderWidth())));
}

TPoint TCustomSizeableControl::InParent(std::int32_t x, std::int32_t y) const
{
    // Parent coordinates stay steady while the control itself moves. Without a border, a press at
    // x 10 in a control at 100 gives 110; once the control is at 120, the same local 10 gives 130,
    // still an offset of 20.
    const QPoint p = mapToParent(QPoint(x + BorderWidth(), y + BorderWidth()));
    return {p.x(), p.y()};
}

void TCustomSizeableControl::MouseDown(TMouseButton button,
                                       TShiftState shift,
                                       std::int32_t x,
                                       std::int32_t y)
{
    TPaintedControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) {
        return;
    }
    FZone = SizeZoneAt(width(), height(), x + BorderWidth(), y + BorderWidth());
    FPressInParent = InParent(x, y);
    FStartBounds = {this->x(), this->y(), this->x() + width(), this->y() + height()};
}

void TCustomSizeableControl::MouseMove(TShiftState shift, std::int32_t x, std::int32_t y)
{
    TPaintedControl::MouseMove(shift, x, y);
    // An empty FZone means that no drag is under way.
    if (!FZone) {
        UpdateSizeCursor(shift, x, y);
        return;
    }
    const TPoint now = InParent(x, y);
    // The whole offset since the press is applied to the starting bounds, so single steps do not
    // add up their errors.
    const TRect r = TrackedBounds(
        FStartBounds, *FZone, now.X - FPressInParent.X, now.Y - FPressInParent.Y, MinTrackSize);
    setGeometry(r.Left, r.Top, r.Width(), r.Height());
}

void TCustomSizeableControl::MouseUp(TMouseButton button,
                                     TShiftState shift,
                                     std::int32_t x,
                                     std::int32_t y)
{
    TPaintedControl::MouseUp(button, shift, x, y);
    // Releasing another button leaves a running drag alone.
    if (button == TMouseButton::mbLeft) {
        FZone.reset();
    }
}

void TCustomSizeableControl::moveEvent(QMoveEvent *event)
{
    TPaintedControl::moveEvent(event);
    // Qt also sends this event for moves made by code, so OnMoved is not limited to dragging.
    Moved();
}

} // namespace kelvara
