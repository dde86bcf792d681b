/*
 * Turns symbol coordinates into canvas calls. Placed does the exchange of X and Y for points, and
 * PolygonEx does it for whole polygons. The screen painter sends symbol lines to FShadowLines,
 * while the print painter remembers the current point so that it can draw dotted lines itself. A
 * canvas must be set before drawing, and on screen the shadow lines too, as neither pointer is
 * checked.
 */
#include "ui/instrument/TTriggerPainter.h"

#include "ui/instrument/TShadowLines.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kelvara {

TPoint TCustomTriggerPainter::Placed(std::int32_t X, std::int32_t Y) const noexcept
{
    // With the exchange on, (3, 10) lands at (10, 3).
    return FSwitchXY ? TPoint{Y, X} : TPoint{X, Y};
}

std::int32_t TCustomTriggerPainter::PenWidth() const
{
    return FCanvas->Pen.Width;
}

void TCustomTriggerPainter::MoveToEx(std::int32_t X, std::int32_t Y)
{
    const TPoint p = Placed(X, Y);
    FCanvas->MoveTo(p.X, p.Y);
}

void TCustomTriggerPainter::LineToEx(std::int32_t X, std::int32_t Y)
{
    const TPoint p = Placed(X, Y);
    FCanvas->LineTo(p.X, p.Y);
}

void TCustomTriggerPainter::PolygonEx(std::span<TPoint> points)
{
    if (FSwitchXY) {
        // Passing the same array a second time would turn the points back.
        for (TPoint &p : points) {
            std::swap(p.X, p.Y);
        }
    }
    FCanvas->Polygon(points);
}

void TCustomTriggerPainter::Triangle(std::int32_t nYBase, std::int32_t nYTip)
{
    // With AbsoluteLeft 20 and Width 15 the base runs from x = 20 to 34 and the tip is at 20 + 7 =
    // 27.
    std::array<TPoint, 3> points{TPoint{FAbsoluteLeft + FWidth - 1, nYBase},
                                 TPoint{FAbsoluteLeft, nYBase},
                                 TPoint{FAbsoluteLeft + FWidth / 2, nYTip}};
    const std::int32_t width = FCanvas->Pen.Width;
    FCanvas->Pen.Width = 1;
    PolygonEx(points);
    FCanvas->Pen.Width = width;
}

void TCustomTriggerPainter::MoveTo3d(std::int32_t X, std::int32_t Y, bool /*bStartRounded*/)
{
    // MoveToEx and LineToEx are virtual, so symbol lines on paper get the print painter's dots as
    // well.
    MoveToEx(X, Y);
}

void TCustomTriggerPainter::LineTo3d(std::int32_t X, std::int32_t Y, bool /*bEnd*/)
{
    LineToEx(X, Y);
}

std::int32_t TTriggerPainterScreen::PenWidth() const
{
    return 3;
}

void TTriggerPainterScreen::Triangle(std::int32_t nYBase, std::int32_t nYTip)
{
    TCanvas &canvas = *Canvas();
    // A tip level with the base counts as pointing up.
    const bool pointsDown = nYTip > nYBase;
    canvas.Pen.Color = FShadowLines->Color(pointsDown ? TShadowColor::scHighlight
                                                      : TShadowColor::scShadow);
    canvas.Brush.Color = FShadowLines->Color(TShadowColor::scNormal);
    canvas.Brush.Style = TBrushStyle::bsSolid;
    TCustomTriggerPainter::Triangle(nYBase, nYTip);
    // The base class has outlined the triangle in one colour; the edge from the tip is now drawn
    // over it in the other. The pen and brush colours stay changed for the caller.
    MoveToEx(AbsoluteLeft() + Width() / 2, nYTip);
    if (pointsDown) {
        canvas.Pen.Color = FShadowLines->Color(TShadowColor::scShadow);
        LineToEx(AbsoluteLeft() + Width() - 1, nYBase);
    } else {
        canvas.Pen.Color = FShadowLines->Color(TShadowColor::scHighlight);
        LineToEx(AbsoluteLeft(), nYBase);
    }
}

void TTriggerPainterScreen::MoveTo3d(std::int32_t X, std::int32_t Y, bool bStartRounded)
{
    const TPoint p = Placed(X, Y);
    FShadowLines->MoveTo(p.X, p.Y, bStartRounded);
}

void TTriggerPainterScreen::LineTo3d(std::int32_t X, std::int32_t Y, bool bEnd)
{
    const TPoint p = Placed(X, Y);
    FShadowLines->LineTo(p.X, p.Y, bEnd);
}

void TTriggerPainterPrint::MoveToEx(std::int32_t X, std::int32_t Y)
{
    const TPoint p = Placed(X, Y);
    // Kept in canvas coordinates, after the exchange, to match what LineToEx compares.
    FLastX = p.X;
    FLastY = p.Y;
    TCustomTriggerPainter::MoveToEx(X, Y);
}

void TTriggerPainterPrint::LineToEx(std::int32_t X, std::int32_t Y)
{
    TCanvas &canvas = *Canvas();
    const TPoint p = Placed(X, Y);
    if (canvas.Pen.Style != TPenStyle::psDot) {
        TCustomTriggerPainter::LineToEx(X, Y);
    } else {
        // Dots are one-pixel solid strokes, so the dotted style is put aside while they are drawn.
        canvas.Pen.Style = TPenStyle::psSolid;
        // The minimum of 1 keeps the loops moving when the pen width is 0. With width 2 the step
        // is 4, so a line from y = 10 to 20 gets dots at 10, 14 and 18, in either direction.
        const std::int32_t step = std::max(2 * PenWidth(), 1);
        if (FLastX == p.X) {
            for (std::int32_t y = std::min(FLastY, p.Y); y < std::max(FLastY, p.Y); y += step) {
                canvas.MoveTo(p.X, y);
                canvas.LineTo(p.X, y + 1);
            }
        } else if (FLastY == p.Y) {
            for (std::int32_t x = std::min(FLastX, p.X); x < std::max(FLastX, p.X); x += step) {
                canvas.MoveTo(x, p.Y);
                canvas.LineTo(x + 1, p.Y);
            }
        }
        canvas.Pen.Style = TPenStyle::psDot;
        // The canvas point is at the last dot, or unmoved if none was drawn; the next segment must
        // start from the line's true end.
        canvas.MoveTo(p.X, p.Y);
    }
    FLastX = p.X;
    FLastY = p.Y;
}

} // namespace kelvara
