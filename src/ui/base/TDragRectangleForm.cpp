/*
 * Lays a frameless window over the two corners of a drag and paints only an outline in it.
 */
#include "ui/base/TDragRectangleForm.h"

#include "common/RectRoutines.h"

#include <QPainter>

namespace kelvara {

TDragRectangleForm::TDragRectangleForm(QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                  | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TDragRectangleForm::SetCorners(TPoint corner1, TPoint corner2)
{
    FCorner1 = corner1;
    FCorner2 = corner2;
    const TRect r = BoundsRect();
    // A QRect built from two points includes both: corners (10,10) and (14,12) give 5 by 3 pixels.
    setGeometry(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)));
    update();
}

TRect TDragRectangleForm::BoundsRect() const noexcept
{
    TRect r{FCorner1.X, FCorner1.Y, FCorner2.X, FCorner2.Y};
    NormalizeRect(r);
    return r;
}

void TDragRectangleForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A one-pixel pen draws one pixel beyond the rectangle's size, so the right and bottom lines
    // would otherwise be cut off.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    // Dots over the solid line alternate two colours.
    painter.setPen(QPen(palette().color(QPalette::Base), 1, Qt::DotLine));
    painter.drawRect(frame);
}

} // namespace kelvara
