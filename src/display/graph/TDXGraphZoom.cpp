// Zoom: the steps of dragged rectangles, stepping back, the full view and the state of the
// reset command.
#include "display/graph/TDXGraph.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "ui/base/TJXAction.h"

namespace kelvara {

namespace {

// Every scale of `container` (none without one), in order.
template <class Visit>
void ForEachScale(TScaleContainer *container, Visit visit)
{
    if (container == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < container->ScaleCount(); ++i) {
        if (TCustomScale *scale = container->GetScale(i)) {
            visit(*scale);
        }
    }
}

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
        acUnZoom->SetEnabled(false);
    }
    UpdateResetZoom();
    return more;
}

void TDXGraph::ApplyZoomStep(const TZoomStep &step, bool undo)
{
    const auto map = [undo](const TBounds &range, double fLow, double fHigh) {
        return undo ? ZoomUnmap(range, fLow, fHigh) : ZoomMap(range, fLow, fHigh);
    };
    BeginUpdate();
    HoldBackBlit();
    try {
        if (FGraphType == gtXY) {
            FHorizontalRange = map(FHorizontalRange, step.xLow, step.xHigh);
            ForEachScale(FBottomScales, [&](TCustomScale &scale) {
                scale.SetMinMax(map(scale.Bounds(), step.xLow, step.xHigh));
            });
        }
        FVerticalRange = map(FVerticalRange, step.yLow, step.yHigh);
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
    FVerticalRange = {0, 1};
    FHorizontalRange = {0, 1};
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
    FAcResetZoom->SetEnabled(
        ResetZoomWanted(!FZoomFactors.empty(), std::nullopt, FVerticalRange, lineScales));
}

} // namespace kelvara
