// Zoom: the rectangle the mouse drags, the steps it makes, stepping back, the full view and
// the state of the reset command.
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXGraph_p.h"
#include "display/graph/TDXView.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "platform/rtl/TShortCut.h"
#include "signals/TMarkScope.h"
#include "ui/base/TDragRectangleForm.h"
#include "ui/base/TJXAction.h"

namespace kelvara {

namespace {

// Closes the bracket ApplyZoomStep opened: the lines draw once and the back buffer reaches
// the screen once; the blit is released also when drawing fails.
void CloseZoomBracket(TDXGraph &graph)
{
    try {
        graph.EndUpdate();
    } catch (...) {
        graph.ReleaseBackBlit();
        throw;
    }
    graph.ReleaseBackBlit();
}

} // namespace

void TDXGraph::ZoomRect(const TRect &rect)
{
    const std::optional<TZoomStep> step = ZoomStepOf(rect, FDrawRect);
    if (!step) {
        return;
    }
    if (FZoomFactors.empty()) {
        acUnZoom->SetEnabled(true);
    }
    FZoomFactors.push_back(*step);
    ApplyZoomStep(*step, /*undo=*/false);
}

bool TDXGraph::UnZoom()
{
    if (FZoomFactors.empty()) {
        return false;
    }
    ApplyZoomStep(FZoomFactors.back(), /*undo=*/true);
    FZoomFactors.pop_back();
    const bool more = !FZoomFactors.empty();
    if (!more) {
        acUnZoom->SetEnabled(false, "nothing is zoomed in");
    }
    UpdateResetZoom();
    return more;
}

void TDXGraph::ApplyZoomStep(const TZoomStep &step, bool undo)
{
    const auto map = [undo](const TBounds &range, double fLow, double fHigh) {
        return undo ? ZoomUnmap(range, fLow, fHigh) : ZoomMap(range, fLow, fHigh);
    };
    // The zoom moves the base scale through the scroll bar: the other graphs of the window
    // must not scroll along as with Shift.
    std::optional<TMarkScope> handlingShift;
    if (FView != nullptr) {
        handlingShift.emplace(FView->FHandlingShiftKey);
    }
    BeginUpdate();
    HoldBackBlit();
    try {
        if (FGraphType == gtXY) {
            FHorizontalRange = map(FHorizontalRange, step.xLow, step.xHigh);
            RedrawVCursors();
            ForEachScale(FBottomScales, [&](TCustomScale &scale) {
                scale.SetMinMax(map(scale.Bounds(), step.xLow, step.xHigh));
            });
        } else if (FScrollBar != nullptr) {
            FScrollBar->SetMinMax(map(FScrollBar->Bounds(), step.xLow, step.xHigh));
        }
        FVerticalRange = map(FVerticalRange, step.yLow, step.yHigh);
        RedrawHCursors();
        for (TScaleContainer *side : {FLeftScales, FRightScales}) {
            ForEachScale(side, [&](TCustomScale &scale) {
                scale.SetMinMax(map(scale.Bounds(), step.yLow, step.yHigh));
            });
        }
    } catch (...) {
        CloseZoomBracket(*this);
        throw;
    }
    CloseZoomBracket(*this);
}

void TDXGraph::ResetZoom()
{
    const std::vector<TSinkLine *> lines = FLines;
    for (TSinkLine *line : lines) {
        for (std::int32_t slot = 0; slot < 2; ++slot) {
            if (TCustomScale *scale = line->GetScale(slot)) {
                scale->SetMinMax(0, 1);
            }
        }
    }
    FZoomFactors.clear();
    if (FScrollBar != nullptr) {
        FScrollBar->SetMinMax(0, 1);
    }
    FVerticalRange = {0, 1};
    FHorizontalRange = {0, 1};
    RedrawHCursors();
    if (FGraphType == gtXY) {
        RedrawVCursors();
    }
    acUnZoom->SetEnabled(false);
    FAcResetZoom->SetEnabled(false);
}

void TDXGraph::UpdateResetZoom()
{
    std::vector<TBounds> lineScales;
    for (TSinkLine *line : FLines) {
        if (const TCustomScale *scale = line->GetScale(0)) {
            lineScales.push_back(scale->Bounds());
        }
    }
    const std::optional<TBounds> scrollBar =
        FScrollBar != nullptr ? std::optional<TBounds>(FScrollBar->Bounds()) : std::nullopt;
    FAcResetZoom->SetEnabled(
        ResetZoomWanted(!FZoomFactors.empty(), scrollBar, FVerticalRange, lineScales),
        "the graph shows its whole range");
}

// The mouse rectangle.

TDragRectangleForm *TDXGraph::DragRectWindow() const noexcept
{
    return FDragRectWindow;
}

TDragRectFuction TDXGraph::DragFunction() const
{
    return FView != nullptr ? FView->DragRectFunction() : TDragRectFuction::drZoom;
}

TPoint TDXGraph::ClientToScreenPoint(TPoint client) const
{
    const QPoint p = mapToGlobal(QPoint(client.X + BorderWidth(), client.Y + BorderWidth()));
    return {p.x(), p.y()};
}

void TDXGraph::CloseDragRect() noexcept
{
    // Out of the field first: nothing reaches the window while it goes.
    TDragRectangleForm *window = FDragRectWindow;
    FDragRectWindow = nullptr;
    delete window;
}

} // namespace kelvara
