/*
 * Turns a chain of points into shaded strokes on a canvas. MoveTo records where a line starts, and
 * each LineTo has ShadowSegment work out the strokes from that state, then paints them in the
 * configured colours.
 */
#include "ui/instrument/TShadowLines.h"

namespace kelvara {

TColor TShadowLines::Color(TShadowColor which) const noexcept
{
    return FColors[static_cast<std::size_t>(which)];
}

void TShadowLines::SetColor(TShadowColor which, TColor value) noexcept
{
    FColors[static_cast<std::size_t>(which)] = value;
}

void TShadowLines::MoveTo(std::int32_t X, std::int32_t Y, bool bStartRounded)
{
    FState.NewDrawStart = true;
    FState.DrawStartRounded = bStartRounded;
    FState.Last = {X, Y};
}

void TShadowLines::LineTo(std::int32_t X, std::int32_t Y, bool bEnd)
{
    // Runs before the canvas test, so the segment is worked out even with no canvas set.
    const std::vector<TShadowStroke> strokes = ShadowSegment(FState, {X, Y}, bEnd);
    if (FCanvas == nullptr) {
        return;
    }
    TCanvas &canvas = *FCanvas;
    const TPen pen = canvas.Pen;
    canvas.Pen.Width = 1;
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.Pen.Mode = TPenMode::pmCopy;
    for (const TShadowStroke &stroke : strokes) {
        const TColor color = Color(stroke.Color);
        if (stroke.Pixel) {
            canvas.SetPixel(stroke.From.X, stroke.From.Y, color);
        } else {
            canvas.Pen.Color = color;
            canvas.MoveTo(stroke.From.X, stroke.From.Y);
            canvas.LineTo(stroke.To.X, stroke.To.Y);
        }
    }
    canvas.Pen = pen;
    // The strokes leave the canvas position elsewhere, so it is put at the segment's end.
    canvas.MoveTo(X, Y);
}

} // namespace kelvara
