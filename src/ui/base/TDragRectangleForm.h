#pragma once

#include "platform/rtl/TRect.h"

#include <QWidget>

namespace kelvara {

// The frameless window that shows a rectangle while the user drags it over a graph (for a
// zoom or a new graph): it spans its two corners, screen pixels that both lie inside it.
// Shown without taking the focus; the mouse passes through it. Owned by its Qt parent (the
// control dragged over); main thread.
class TDragRectangleForm : public QWidget
{
public:
    explicit TDragRectangleForm(QWidget *parent);

    // Moves the window over the rectangle of the two corners, given in any order.
    void SetCorners(TPoint corner1, TPoint corner2);
    // The rectangle in screen pixels, both corners inside (Right and Bottom inclusive).
    TRect BoundsRect() const noexcept;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TPoint FCorner1;
    TPoint FCorner2;
};

} // namespace kelvara
