// Printing a graph onto any canvas: background, grid rectangle, grid, legend and lines
// recomputed for the target, without touching what the graph shows on screen.
#include "display/graph/TDXGraph.h"
#include "display/graph/TGridSettings.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/core/GraphPrintLayout.h"
#include "display/lines/LineDrawing.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TScaleSettings.h"
#include "display/lines/TSinkLine.h"
#include "signals/ISource.h"

namespace kelvara {

namespace {

// Puts the canvas's origin and clip back on every way out.
class TCanvasStateScope
{
public:
    explicit TCanvasStateScope(TCanvas &canvas)
        : FCanvas(canvas)
        , FState(canvas.SaveState())
    {}
    ~TCanvasStateScope() { FCanvas.RestoreState(FState); }
    TCanvasStateScope(const TCanvasStateScope &) = delete;
    TCanvasStateScope &operator=(const TCanvasStateScope &) = delete;

private:
    TCanvas &FCanvas;
    TCanvasState FState;
};

} // namespace

void TDXGraph::PrintTo(TCanvas &canvas, const TRect &rect, const TGraphSettings *looks)
{
    const TGraphSettings &l = looks != nullptr ? *looks : PrintLooks();
    const TScaleSettings &scales = l.ScaleSettings();
    canvas.Pen = {scales.BackGndColor(), 1, TPenStyle::psSolid, TPenMode::pmCopy};
    canvas.Brush = {scales.BackGndColor(), TBrushStyle::bsSolid};
    canvas.Rectangle(rect);

    TPrintChildren children;
    children.ShowControls = FShowControls;
    const auto space = [&canvas](TScaleContainer &container) {
        TPrintScaleSpace s;
        s.Visible = !container.isHidden();
        if (s.Visible) {
            s.Size = container.RequiredSize(canvas);
            s.BeginSpace = container.RequiredBeginSpace(canvas);
            s.EndSpace = container.RequiredEndSpace(canvas);
        }
        return s;
    };
    if (FShowControls) {
        children.Left = space(*FLeftScales);
        children.Right = space(*FRightScales);
        children.Bottom = space(*FBottomScales);
        children.ScrollBarVisible = !FScrollBar->isHidden();
        if (children.ScrollBarVisible) {
            children.ScrollBarSize = FScrollBar->RequiredSize(canvas);
        }
    }
    const TPrintLayout layout = GraphPrintLayout(rect, children);
    if (layout.Left) {
        FLeftScales->PrintTo(canvas, *layout.Left, layout.Grid, &scales);
    }
    if (layout.Right) {
        FRightScales->PrintTo(canvas, *layout.Right, layout.Grid, &scales);
    }
    if (layout.Bottom) {
        FBottomScales->PrintTo(canvas, *layout.Bottom, layout.Grid, &scales);
    }
    if (layout.ScrollBar) {
        FScrollBar->PrintTo(canvas,
                            *layout.ScrollBar,
                            scales.BackGndColor(),
                            scales.DefaultTextColor(),
                            l.BackGndColor());
    }
    if (!layout.DrawsInside) {
        return;
    }

    canvas.Pen = {l.GridSettings().Color(), 1, TPenStyle::psSolid, TPenMode::pmCopy};
    canvas.Brush = {l.BackGndColor(), TBrushStyle::bsSolid};
    canvas.Rectangle(layout.Grid);
    const TRect inner = PrintInnerGrid(layout.Grid);

    const TCanvasStateScope state(canvas);
    canvas.IntersectClipRect(inner);
    canvas.Pen = {l.GridSettings().Color(), 1, TPenStyle::psSolid, TPenMode::pmCopy};
    if (FGrid.Visible()) {
        FGrid.PrintTo(canvas, inner);
    }
    const TPoint legend = PrintLegendPoint(inner, canvas.TextExtent(u"a").X);
    if (l.ShowLegend()) {
        DrawLegend(canvas, legend, &l, false);
    }
    PrintLines(canvas, inner, l);
}

void TDXGraph::PrintLines(TCanvas &canvas, const TRect &inner, const TGraphSettings &l)
{
    const TScaleSettings &scales = l.ScaleSettings();
    // Only a canvas of pixels has raster operations; elsewhere the XOR pen would print in
    // copy mode, so a line prints in its own colour, which is what XOR leaves on the uniform
    // background.
    const bool xorPen = FDrawXOR && canvas.Surface() != nullptr;
    const auto penFor = [&](const TSinkLine &line) {
        TPen pen{line.Color(), 1, TPenStyle::psSolid, TPenMode::pmCopy};
        if (scales.AlwaysUseDefaultColor()) {
            pen.Color = scales.DefaultTextColor();
        } else if (xorPen) {
            pen.Color = ColorToRGB(line.Color()) ^ ColorToRGB(l.BackGndColor());
            pen.Mode = TPenMode::pmXor;
        }
        return pen;
    };

    if (FGraphType == gtXY) {
        for (TSinkLine *line : FLines) {
            if (line->Visible()) {
                canvas.Pen = penFor(*line);
                line->DrawXY(canvas, inner);
            }
        }
        return;
    }
    const TPoint origin = canvas.Origin();
    canvas.SetOrigin({origin.X + inner.Left, origin.Y + inner.Top});
    const std::int32_t w = inner.Right - inner.Left + 1;
    const std::int32_t h = inner.Bottom - inner.Top + 1;
    const auto columns = static_cast<std::size_t>(std::max(w - 1, 0));
    for (TSinkLine *line : FLines) {
        if (!line->Visible() || line->GetSourceCount() == 0) {
            continue;
        }
        // Arrays of the print's own: the line's columns stay those on the screen.
        TDrawList list{TDrawArray(columns, EmptyColumn), TDrawArray(columns, EmptyColumn)};
        CalculateDrawArray(list, h - 1, LineSourceInfo(*line->GetSource(0)), line->DrawSettings());
        canvas.Pen = penFor(*line);
        DrawColumns(canvas, list, false, false);
        if (l.ShowMarkers()) {
            DrawMarkers(canvas, list, false, line->GetNumber(), LineCount());
        }
    }
    canvas.SetOrigin(origin);
}

} // namespace kelvara
