// Printing a graph onto any canvas: background, value table, grid rectangle, grid, cursor
// view, legend, cursors, lines recomputed for the target, comment arrows and comments,
// without touching what the graph shows on screen.
#include "common/ui/CanvasDrawing.h"
#include "display/graph/TCursorView.h"
#include "display/graph/TCursorWindow.h"
#include "display/graph/TCursorWindowXY.h"
#include "display/graph/TCustomComment.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TGridSettings.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/core/GraphPrintLayout.h"
#include "display/lines/LineDrawing.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TScaleSettings.h"
#include "display/graph/TValueCollectionActions.h"
#include "display/lines/TSinkLine.h"
#include "signals/ISource.h"

#include <cmath>

namespace kelvara {

namespace {

// Puts the canvas's origin and clip back on every way out.
class TCanvasStateScope
{
public:
    // The canvas is held by reference and must outlive the scope. Copying is ruled out because a
    // second destructor would restore the same state again.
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

// Prints from the outside in: background and value table, then scales and scroll bar, then the
// plot's contents under a clip. Each step takes its space from what the one before left over.
// Without looks, the graph's own PrintLooks() are used.
void TDXGraph::PrintTo(TCanvas &canvas, const TRect &rect, const TGraphSettings *looks)
{
    const TGraphSettings &l = looks != nullptr ? *looks : PrintLooks();
    const TScaleSettings &scales = l.ScaleSettings();
    canvas.Pen = {scales.BackGndColor(), 1, TPenStyle::psSolid, TPenMode::pmCopy};
    canvas.Brush = {scales.BackGndColor(), TBrushStyle::bsSolid};
    canvas.Rectangle(rect);
    const TRect area = PrintValueWindowTable(canvas, rect, l);

    TPrintChildren children;
    children.ShowControls = FShowControls;
    // Sizes are asked of the containers with the target canvas, because its text measures can
    // differ from the screen's. A hidden container keeps the default values and is not measured.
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
    // The layout has an entry only for the parts to be printed. The scales also receive the grid
    // rectangle, so that their ticks can line up with the plot.
    const TPrintLayout layout = GraphPrintLayout(area, children);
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
    // The layout left no room for the plot's contents, so the print ends after the outer parts.
    if (!layout.DrawsInside) {
        return;
    }

    canvas.Pen = {l.GridSettings().Color(), 1, TPenStyle::psSolid, TPenMode::pmCopy};
    canvas.Brush = {l.BackGndColor(), TBrushStyle::bsSolid};
    canvas.Rectangle(layout.Grid);
    const TRect inner = PrintInnerGrid(layout.Grid);

    // From here on the clip is narrowed and PrintLines moves the origin; the scope puts both back
    // for the caller.
    const TCanvasStateScope state(canvas);
    canvas.IntersectClipRect(inner);
    canvas.Pen = {l.GridSettings().Color(), 1, TPenStyle::psSolid, TPenMode::pmCopy};
    if (FGrid.Visible()) {
        FGrid.PrintTo(canvas, inner);
    }
    TPoint legend = PrintLegendPoint(inner, canvas.TextExtent(u"a").X);
    if (FCursorView != nullptr) {
        // The flag belongs to the cursor view on the screen, so it is changed for this one call
        // and then put back.
        const bool replaces = FCursorView->LegendReplacesSourceCol;
        FCursorView->LegendReplacesSourceCol = FSettings->ShowLegend();
        FCursorView->PrintTo(canvas, {legend.X, legend.Y, inner.Right, inner.Bottom}, &l);
        FCursorView->LegendReplacesSourceCol = replaces;
    }
    if (l.ShowLegend()) {
        if (FCursorView != nullptr) {
            // Moves the legend below the cursor view's first row. nearbyint rounds halves to even
            // in the default mode: a text height of 16 gives 20, and 18 gives 22.5 and so 22.
            legend.Y += static_cast<std::int32_t>(std::nearbyint(1.25 * TextHeightW(canvas, u"A")));
        }
        DrawLegend(canvas, legend, &l, false);
    }
    PrintCursors(canvas, inner, l);
    PrintLines(canvas, inner, l);
    PrintComments(canvas, inner, l);
}

// Prints the value table across the top of rect and returns what remains below it. A cursor window
// with a value collection comes first, then the XY window; with neither, rect comes back whole.
TRect TDXGraph::PrintValueWindowTable(TCanvas &canvas, const TRect &rect, const TGraphSettings &l)
{
    const TScaleSettings &scales = l.ScaleSettings();
    const TValueTableColors colors{
        l.BackGndColor(), scales.BackGndColor(), scales.DefaultTextColor()};
    TPoint size{0, 0};
    if (TCursorWindow *window = CursorWindow(); window != nullptr && window->ValueCollection()) {
        TValueCollection &collection = *window->ValueCollection();
        size = ValueTableRequiredSize(collection, canvas, window->ShowBaseInfo());
        PrintValueTable(collection,
                        canvas,
                        {rect.Left, rect.Top, rect.Right, rect.Top + size.Y},
                        colors,
                        window->ShowBaseInfo());
    } else if (TCursorWindowXY *xy = CursorWindowXY()) {
        size = xy->RequiredSize(canvas);
        xy->PrintTo(canvas, {rect.Left, rect.Top, rect.Right, rect.Top + size.Y}, colors);
    } else {
        return rect;
    }
    TRect rest = rect;
    // Half a text height separates the table from the graph: a table 40 high with text 15 high
    // moves the top down by 47.
    rest.Top += size.Y + TextHeightW(canvas, u"a") / 2;
    return rest;
}

// Draws the cursors as full lines across the plot. Their positions are relative, so they are
// worked out anew for the target rectangle and the current ranges instead of being taken from
// nScreenPos.
void TDXGraph::PrintCursors(TCanvas &canvas, const TRect &inner, const TGraphSettings &l) const
{
    canvas.Pen = {l.CursorColor(), 1, TPenStyle::psSolid, TPenMode::pmCopy};
    const auto shows = [](const TCustomGraphCursor *cursor) {
        return cursor != nullptr && cursor->Style() != TCursorStyle::csInvisible;
    };
    for (const auto &cursor : FHCursors) {
        if (shows(cursor.get())) {
            const std::int32_t y = PrintHCursorRow(inner, cursor->Position(), FVerticalRange);
            canvas.MoveTo(inner.Left, y);
            canvas.LineTo(inner.Right, y);
        }
    }
    TBounds range{0, 1};
    if (FGraphType == gtXY) {
        range = FHorizontalRange;
    } else if (FScrollBar != nullptr) {
        range = FScrollBar->Bounds();
    }
    for (const auto &cursor : FVCursors) {
        if (shows(cursor.get())) {
            const std::int32_t x = PrintVCursorColumn(inner, cursor->Position(), range);
            canvas.MoveTo(x, inner.Top);
            canvas.LineTo(x, inner.Bottom);
        }
    }
}

void TDXGraph::PrintComments(TCanvas &canvas, const TRect &inner, const TGraphSettings &l)
{
    // RelToScreen gives a point relative to the corner of the rectangle; adding inner's corner
    // makes it a canvas point. This needs the canvas origin as PrintTo had it, which PrintLines
    // restores.
    const auto at = [this, &inner](double rX, double rY) {
        const TPoint p = RelToScreen(rX, rY, inner);
        return TPoint{inner.Left + p.X, inner.Top + p.Y};
    };
    canvas.Pen = {l.CursorColor(), 1, TPenStyle::psSolid, TPenMode::pmCopy};
    canvas.Brush = {l.CursorColor(), TBrushStyle::bsSolid};
    // Comments and their arrows are matched by index, so the loop stops at the shorter of the two
    // arrays.
    for (std::size_t i = 0; i < FComments.size() && i < FCommentLines.size(); ++i) {
        const TPoint from = at(FComments[i]->FX, FComments[i]->FY);
        for (const TArrow &arrow : FCommentLines[i]) {
            DrawArrowLine(canvas, from, at(arrow.rX, arrow.rY), PrintArrowHeadSize, false);
        }
    }
    // The comments come after all arrows, so that an arrow's start lies beneath its comment and
    // not across it.
    for (TCustomComment *comment : FComments) {
        comment->PrintTo(canvas, at(comment->FX, comment->FY), &l.CommentSettings());
    }
}

// Draws the visible lines for the target's size. XY lines take the rectangle directly, the others
// are reduced to one low and high entry per pixel column and drawn from a shifted origin.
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
            // The default colour wins over XOR, so such lines print in plain copy mode.
            pen.Color = scales.DefaultTextColor();
        } else if (xorPen) {
            // Mixing the background into the pen makes XOR yield the line's colour: 0x0000FF on
            // 0xFFFFFF gives a pen of 0xFFFF00, and that XOR the white background gives 0x0000FF
            // again.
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
    // The column arrays count from 0, so the origin moves to the plot's corner while they are
    // drawn.
    canvas.SetOrigin({origin.X + inner.Left, origin.Y + inner.Top});
    const std::int32_t w = inner.Right - inner.Left + 1;
    const std::int32_t h = inner.Bottom - inner.Top + 1;
    // Without the lower limit, an empty rectangle would give a negative number, which becomes a
    // huge array size when converted. Edges 0 and 100 give w = 101 and 100 columns.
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
    // Must be undone before PrintComments runs, because that adds inner's corner itself and would
    // otherwise shift everything twice.
    canvas.SetOrigin(origin);
}

} // namespace kelvara
