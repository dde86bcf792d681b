/*
 * Draws shapes whose coordinates are computed elsewhere, and measures text for table columns. The
 * shape functions get their points from MarkerGeometry, OrGateSymbolPoints or ArrowLineGeometry
 * and only choose the canvas calls and the brush or pen state. The width and height functions all
 * go through TextExtentW, so a change there reaches the column widths too.
 */
#include "common/ui/CanvasDrawing.h"

#include "platform/gui/TCanvas.h"

#include <algorithm>

namespace kelvara {

void DrawMarker(const TLineMarker &marker, TCanvas &canvas, TPoint center, std::int32_t size)
{
    using TKind = TMarkerGeometry::TKind;
    const TMarkerGeometry geometry = MarkerGeometry(marker.Shape, center, size);
    // Returning here, before the brush is set, leaves the caller's brush untouched when there is
    // nothing to draw.
    if (geometry.Kind == TKind::None) {
        return;
    }
    if (marker.Filled) {
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = canvas.Pen.Color;
    } else {
        canvas.Brush.Style = TBrushStyle::bsClear;
    }
    switch (geometry.Kind) {
    case TKind::Polygon:
        if (marker.Filled) {
            canvas.Polygon(geometry.Points);
        } else {
            canvas.Polyline(geometry.Points);
        }
        break;
    case TKind::Ellipse:
        // There is one call for both cases: the brush chosen above decides whether the ellipse is
        // filled or hollow.
        canvas.Ellipse(geometry.Bounds);
        break;
    case TKind::Lines:
        for (const auto &[from, to] : geometry.Lines) {
            // Moving first keeps the segments separate instead of joining each to the end of the
            // last.
            canvas.MoveTo(from.X, from.Y);
            canvas.LineTo(to.X, to.Y);
        }
        break;
    case TKind::None:
        break;
    }
}

void DrawOrGateSymbol(TCanvas &canvas, const TRect &r)
{
    canvas.ClosedBezier(OrGateSymbolPoints(r));
}

void DrawArrowLine(TCanvas &canvas, TPoint from, TPoint to, double headSize, bool bothEnds)
{
    const TArrowGeometry geometry = ArrowLineGeometry(from, to, headSize, bothEnds);
    if (geometry.HasShaft) {
        canvas.MoveTo(geometry.ShaftFrom.X, geometry.ShaftFrom.Y);
        canvas.LineTo(geometry.ShaftTo.X, geometry.ShaftTo.Y);
    }
    // The style changes only after the shaft is drawn, so a dashed pen gives a dashed shaft with
    // solid-edged heads.
    const TPenStyle style = canvas.Pen.Style;
    canvas.Pen.Style = TPenStyle::psSolid;
    // HeadCount, not the size of Heads, says how many entries are to be drawn.
    for (std::int32_t i = 0; i < geometry.HeadCount; ++i) {
        canvas.Polygon(geometry.Heads[static_cast<std::size_t>(i)]);
    }
    canvas.Pen.Style = style;
}

std::int32_t TextWidthW(const TCanvas &canvas, std::u16string_view s)
{
    return TextExtentW(canvas, s).X;
}

std::int32_t TextHeightW(const TCanvas &canvas, std::u16string_view s)
{
    return TextExtentW(canvas, s).Y;
}

TPoint TextExtentW(const TCanvas &canvas, std::u16string_view s)
{
    return canvas.TextExtent(s);
}

void CanvasTextOutW(TCanvas &canvas, std::int32_t x, std::int32_t y, std::u16string_view s)
{
    canvas.TextOut(x, y, s);
}

std::vector<std::int32_t>
TextWidthsW(const TCanvas &canvas, std::span<const WideString> strings, std::int32_t margin)
{
    std::vector<std::int32_t> widths;
    widths.reserve(strings.size());
    for (const WideString &s : strings) {
        // The margin counts on both sides: a text 40 wide with margin 3 gives 46.
        widths.push_back(TextWidthW(canvas, s) + 2 * margin);
    }
    return widths;
}

std::vector<std::int32_t> ColumnTextWidths(const TCanvas &canvas,
                                           std::span<const std::vector<WideString>> rows,
                                           std::int32_t margin)
{
    std::vector<std::int32_t> widths;
    for (const std::vector<WideString> &row : rows) {
        // The result grows to the longest row so far, and a new column starts at the width of an
        // empty cell. With margin 2, rows with text widths {10} and {6, 20} give {14} first, then
        // {14, 24}.
        if (widths.size() < row.size()) {
            widths.resize(row.size(), 2 * margin);
        }
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], TextWidthW(canvas, row[i]) + 2 * margin);
        }
    }
    return widths;
}

void SetLength2D(std::vector<std::vector<WideString>> &a, std::int32_t rows, std::int32_t cols)
{
    // The clamp must come before the cast, since -1 as size_t would ask for a huge table. Texts
    // inside the new size are kept, and added cells are empty.
    a.resize(static_cast<std::size_t>(std::max(rows, 0)));
    for (std::vector<WideString> &row : a) {
        row.resize(static_cast<std::size_t>(std::max(cols, 0)));
    }
}

} // namespace kelvara
