/*
 * Keeps the horizontal scroll bar and the base scale of a graph on the same range and moves
 * everything that depends on it. Both report to BaseRangeChanged, which uses the sender to pass
 * the range to the other one and then updates grid, cursors, zero line, comments and arrows. With
 * Shift held, a scroll is carried over to the graphs of the same type in the view. The scroll bar
 * must exist before NewBaseScale runs, as the new scale takes its first range from it.
 */
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXGraph_p.h"
#include "display/graph/TDXView.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSourceFreqScale.h"
#include "display/lines/TSourceTimeScale.h"
#include "signals/TMarkScope.h"
#include "ui/base/TJXAction.h"

namespace kelvara {

namespace {

bool IsLogarithmic(const TCustomScale *scale)
{
    return scale != nullptr && scale->AxisType() == TAxisType::atLog;
}

} // namespace

void TDXGraph::CreateScrollBar()
{
    FScrollBar = new TMinMaxScrollBar(this);
    FScrollBar->SetNoSizeChangingOnPosChanging(true);
    FScrollBar->SetVertical(false);
    // It acts once the graph has lines.
    FScrollBar->setEnabled(false);
    FScrollBar->OnChanged = TNotifyEvent(this, &TDXGraph::BaseRangeChanged);
    FScrollBar->OnSizeChanged = TNotifyEvent(this, &TDXGraph::ScrollBarSizeChanged);
    FScrollBar->OnEndChanged = TNotifyEvent(this, &TDXGraph::ScrollBarEndChanged);
    FScrollBar->OnPreTriggerPopup = TNotifyEvent(this, &TDXGraph::PreTriggerPopup);
    FScrollBar->setToolTip(GraphHint());
    WatchChildMouseDown(*FScrollBar);
}

void TDXGraph::DestroyScrollBar() noexcept
{
    // The handlers are emptied before the delete so that the dying scroll bar cannot call back
    // into the graph. The null pointer afterwards is what BaseRangeChanged and others test, and it
    // makes a second call harmless.
    if (FScrollBar != nullptr) {
        FScrollBar->OnChanged = {};
        FScrollBar->OnSizeChanged = {};
        FScrollBar->OnEndChanged = {};
        FScrollBar->OnPreTriggerPopup = {};
        delete FScrollBar;
        FScrollBar = nullptr;
    }
}

void TDXGraph::ScrollBarSizeChanged(TObject *)
{
    ChildSizeChanged(FScrollBar);
}

void TDXGraph::UpdateScrollBarEnabled()
{
    if (FScrollBar != nullptr && !FDestroying) {
        FScrollBar->setEnabled(!FLines.empty());
    }
}

TSourceScale *TDXGraph::NewBaseScale()
{
    TSourceScale *scale = nullptr;
    if (FGraphType == gtTime) {
        scale = new TSourceTimeScale(this);
    } else {
        scale = new TSourceFreqScale(this);
        // Only the frequency scale is handed to the grid as its X scale here.
        FGrid.SetScaleX(scale);
    }
    scale->SetGridPos(&FGrid.FrXLabel());
    scale->SetSettings(FSettings->ScaleSettings());
    FBottomScales->InsertScale(scale);
    // The range is set before OnChanged is attached, so the handler does not run on a
    // half-prepared scale; the direct call further down does that work once, and gives the scroll
    // bar the range the scale really holds.
    scale->SetMinMax(FScrollBar->Bounds());

    scale->OnChanged = TNotifyEvent(this, &TDXGraph::BaseRangeChanged);
    scale->OnGetAutoChangingAllowed = TCanChangeEvent(this, &TDXGraph::BaseScaleAutoChangeAllowed);
    scale->OnSampleStepCountChanged = TNotifyEvent(this, &TDXGraph::BaseScaleSampleStepsChanged);
    scale->OnBeginUpdate = TNotifyEvent(this, &TDXGraph::BaseScaleBeginUpdate);
    scale->OnCancelUpdate = TNotifyEvent(this, &TDXGraph::BaseScaleCancelUpdate);
    scale->OnEndUpdate = TNotifyEvent(this, &TDXGraph::BaseScaleEndUpdate);
    scale->OnAxisTypeChanged = TNotifyEvent(this, &TDXGraph::BaseScaleAxisTypeChanged);
    scale->OnTextFormatChanged = TNotifyEvent(this, &TDXGraph::BaseScaleTextFormatChanged);
    scale->OnMouseWheel = [this](TShiftState shift, std::int32_t delta, TPoint) {
        return BaseScaleMouseWheel(shift, delta);
    };
    BaseRangeChanged(scale);

    scale->setToolTip(GraphHint());
    // Snapping of the vertical cursors is not offered on a logarithmic axis.
    acSnapVCursors->setVisible(scale->AxisType() != TAxisType::atLog);
    return scale;
}

void TDXGraph::RegenerateLogGrid()
{
    if (IsLogarithmic(FGrid.ScaleX())) {
        FGrid.Generate();
    }
}

void TDXGraph::BaseRangeChanged(TObject *sender)
{
    if (FDestroying || FScrollBar == nullptr) {
        return;
    }
    // An XY graph has no shared base range to follow, so it only redraws its lines and updates the
    // zoom reset.
    if (FGraphType != gtXY) {
        TCustomScale *base = BaseScale();
        if (sender == static_cast<TObject *>(FScrollBar)) {
            RegenerateLogGrid();
            if (base != nullptr) {
                // The scale's change brings this handler back with the scale as sender.
                if (FView == nullptr || FView->FHandlingShiftKey || !ShiftKeyDown()) {
                    base->SetMinMax(FScrollBar->Bounds());
                } else {
                    // The mark is shared through the view. While it is set, scroll bars that
                    // change as a result take the plain branch above, so the group is not scrolled
                    // again from within.
                    TMarkScope handling(FView->FHandlingShiftKey);
                    ScrollGraphsOfSameType(*base);
                }
                return;
            }
        } else if (auto *scale = dynamic_cast<TCustomMinMax *>(sender)) {
            // Absolute cursors keep their values, so their positions are fetched anew for the
            // changed range.
            if (FShowVCursors && FVCursorsAbsolute) {
                VCursorsFromValueCollection();
            }
            RegenerateLogGrid();
            if (base != nullptr) {
                FScrollBar->SetMinMax(scale->Bounds());
            }
        }
        // The scroll bar places the vertical cursors also while no scale follows it.
        if (FShowVCursors) {
            for (std::int32_t i = 0; i < 2; ++i) {
                MoveCursorMark(*GetVCursor(i));
            }
            // Relative cursors keep their positions, so their values change with the range.
            // Absolute ones need this only when the scroll bar moved without a base scale.
            if (!FVCursorsAbsolute || sender == static_cast<TObject *>(FScrollBar)) {
                UpdateVCursorValues();
            }
        }
        PlaceZeroLine();
        // Comments and arrow targets stay on their places of the record.
        PlaceAllComments();
        UpdateAllArrowEnds();
    }
    RedrawLines();
    UpdateResetZoom();
}

bool TDXGraph::ShiftKeyDown() const
{
    return KeyboardShift().Contains(TShiftStateItem::ssShift);
}

void TDXGraph::ScrollGraphsOfSameType(const TCustomScale &base)
{
    // At this point the scroll bar has the new range and the base scale still the old one; the
    // step is the difference between them.
    std::optional<TCoupledStep> step = CoupledScrollStep(FScrollBar->Bounds(), base.Bounds());
    if (!step) {
        return;
    }
    // The graphs that scroll along: the same type, a source scale first in the bottom
    // container; in window order.
    std::vector<TCustomScale *> scales;
    for (std::int32_t i = 0; i < FView->GraphCount(); ++i) {
        const TDXGraph &graph = *FView->GetGraph(i);
        if (graph.FGraphType != FGraphType) {
            continue;
        }
        auto *scale = dynamic_cast<TSourceScale *>(graph.BaseScale());
        if (scale == nullptr) {
            continue;
        }
        scales.push_back(scale);
        if (&graph != this) {
            // Every other graph may narrow the step before any scale moves. Applying it in a
            // second loop gives all graphs, this one included, the same limited step.
            LimitCoupledStep(*step, scale->Bounds());
        }
    }
    for (TCustomScale *scale : scales) {
        scale->SetMinMax(CoupledRange(*step, scale->Bounds()));
    }
}

void TDXGraph::BaseScaleAutoChangeAllowed(TObject *, bool &bChangingAllowed)
{
    // While the user is moving the scroll bar, the scale may not change its range by itself.
    bChangingAllowed = FScrollBar == nullptr || !FScrollBar->IsUserManipulating();
}

void TDXGraph::BaseScaleSampleStepsChanged(TObject *sender)
{
    // A new sample step shifts the places to snap to, so relative cursors are snapped again from
    // where they are.
    if (FShowVCursors && FSnapVCursors && !FVCursorsAbsolute) {
        for (std::int32_t i = 0; i < 2; ++i) {
            TGraphCursor &cursor = *GetVCursor(i);
            cursor.Reposition(SnapVCursorPosition(cursor.Position()));
        }
    }
    if (IsLogarithmic(dynamic_cast<TCustomScale *>(sender))) {
        FGrid.Generate();
    }
}

} // namespace kelvara
