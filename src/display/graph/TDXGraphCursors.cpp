// Cursors: the two cursor pairs and the zero line of a graph, their marks and the commands
// that switch and reset them.
#include "common/FieldReplace.h"
#include "display/graph/TCursorWindowXY.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXGraph_p.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/core/IValueCollection.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "display/lines/TSourceScale.h"
#include "display/lines/TSourceTimeScale.h"
#include "signals/ISource.h"
#include "ui/base/TJXAction.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

// Gives null for an index other than 0 or 1, and also while the pair is hidden, since the objects
// exist only while shown.
TGraphCursor *TDXGraph::GetVCursor(std::int32_t i) const noexcept
{
    return i == 0 || i == 1 ? FVCursors[static_cast<std::size_t>(i)].get() : nullptr;
}

TGraphHorizontalCursor *TDXGraph::GetHCursor(std::int32_t i) const noexcept
{
    return i == 0 || i == 1 ? FHCursors[static_cast<std::size_t>(i)].get() : nullptr;
}

TCursorMark TDXGraph::CursorMark(const TCustomGraphCursor &cursor) noexcept
{
    return {cursor.Style() == TCursorStyle::csLong,
            cursor.Orientation(),
            cursor.PenStyle(),
            cursor.nScreenPos};
}

// Toggles a cursor's mark at its stored nScreenPos. It is attached to both style events, so the
// old look is erased before a style change and the new one drawn after it.
void TDXGraph::XorCursorObject(TObject *sender)
{
    if (const auto *cursor = dynamic_cast<TCustomGraphCursor *>(sender)) {
        TCursorMark mark = CursorMark(*cursor);
        // Only the zero line brings its own colour to the mark.
        if (cursor == FZeroCursor.get()) {
            mark.OwnColor = true;
            mark.Color = cursor->Color();
        }
        XorCursorMark(mark);
    }
}

// Computes nScreenPos from the relative position without drawing. Which axis applies is decided by
// comparing the cursor's address with the pairs, so a cursor must already be in its slot when this
// is called.
void TDXGraph::UpdateCursorScreenPos(TCustomGraphCursor &cursor)
{
    const std::int32_t width = FDrawRect.Width() + 1;
    const std::int32_t height = FDrawRect.Height() + 1;
    const double p = cursor.Position();
    if (&cursor == FHCursors[0].get() || &cursor == FHCursors[1].get()) {
        const std::int32_t pos = HCursorScreenPos(p, FVerticalRange, height);
        // Two XOR marks on the same pixels would cancel each other out, so when both cursors exist
        // the new position goes through SeparatedCursorPos together with both present ones.
        cursor.nScreenPos =
            FHCursors[0] != nullptr && FHCursors[1] != nullptr
                ? SeparatedCursorPos(FHCursors[0]->nScreenPos, FHCursors[1]->nScreenPos, pos)
                : pos;
        return;
    }
    std::int32_t pos = 0;
    if (FScrollBar == nullptr) {
        pos = VCursorScreenPos(p, width);
    } else {
        // With a scroll bar only a part of the whole range is visible, and the position is mapped
        // into that part. An XY graph uses its own horizontal range instead.
        const TBounds range = FGraphType == gtXY ? FHorizontalRange : FScrollBar->Bounds();
        pos = VCursorScreenPos(p, range, width);
    }
    // The zero line also gets here but belongs to no pair, so its position stays as computed.
    if ((&cursor == FVCursors[0].get() || &cursor == FVCursors[1].get()) && FVCursors[0] != nullptr
        && FVCursors[1] != nullptr) {
        pos = SeparatedCursorPos(FVCursors[0]->nScreenPos, FVCursors[1]->nScreenPos, pos);
    }
    cursor.nScreenPos = pos;
}

// Draws nothing. Where a mark is on the screen, MoveCursorMark is needed instead, or the old mark
// could no longer be erased at its place.
void TDXGraph::UpdateAllCursorScreenPos()
{
    for (auto &cursor : FHCursors) {
        if (cursor != nullptr) {
            UpdateCursorScreenPos(*cursor);
        }
    }
    for (auto &cursor : FVCursors) {
        if (cursor != nullptr) {
            UpdateCursorScreenPos(*cursor);
        }
    }
    if (FZeroCursor != nullptr) {
        UpdateCursorScreenPos(*FZeroCursor);
    }
}

void TDXGraph::MoveCursorMark(TCustomGraphCursor &cursor)
{
    // The mark is erased at the old nScreenPos before that is overwritten, and then drawn at the
    // new one. In another order the old mark would stay behind.
    XorCursorObject(&cursor);
    UpdateCursorScreenPos(cursor);
    XorCursorObject(&cursor);
}

// The common handler for position changes, whether they come from the user or from Reposition. It
// moves the mark first and then passes the new values on.
void TDXGraph::CursorMoved(TObject *sender)
{
    auto *cursor = dynamic_cast<TCustomGraphCursor *>(sender);
    if (cursor == nullptr || FDestroying) {
        return;
    }
    MoveCursorMark(*cursor);
    if (cursor == FHCursors[0].get() || cursor == FHCursors[1].get()) {
        UpdateHCursorValues();
        return;
    }
    // The zero line matches neither slot, so for it only the mark moves. A vertical cursor also
    // updates its mark in the scroll bar.
    for (std::int32_t i = 0; i < 2; ++i) {
        if (cursor == FVCursors[static_cast<std::size_t>(i)].get()) {
            UpdateVCursorValues();
            if (FScrollBar != nullptr) {
                FScrollBar->SetCursorPosition(i, cursor->Position());
            }
        }
    }
}

void TDXGraph::RedrawVCursors()
{
    if (!FShowVCursors) {
        return;
    }
    // The cursors are used without a null check: this relies on both objects existing while
    // FShowVCursors is set.
    for (auto &cursor : FVCursors) {
        MoveCursorMark(*cursor);
    }
    UpdateVCursorValues();
}

void TDXGraph::RedrawHCursors()
{
    if (!FShowHCursors) {
        return;
    }
    for (auto &cursor : FHCursors) {
        MoveCursorMark(*cursor);
    }
    UpdateHCursorValues();
}

double TDXGraph::SnapVCursorPosition(double x) const
{
    return SnapRelative(x, VCursorSnapSteps());
}

// Collects what decides about snapping and leaves the decision to SnapSteps. Without a source
// scale as base, Linear and SampleSteps keep their defaults.
std::int64_t TDXGraph::VCursorSnapSteps() const
{
    TSnapConditions conditions;
    conditions.Snap = FSnapVCursors;
    conditions.XY = FGraphType == gtXY;
    conditions.Absolute = FVCursorsAbsolute;
    conditions.BottomScaleCount = FBottomScales != nullptr ? FBottomScales->ScaleCount() : 0;
    if (const auto *scale = dynamic_cast<const TSourceScale *>(BaseScale())) {
        conditions.Linear = scale->AxisType() == TAxisType::atLinear;
        conditions.SampleSteps = scale->SampleStepCount();
    }
    return SnapSteps(conditions);
}

// The caller owns the new cursor; ShowPair puts it into the pair at once. The handlers are
// attached from the start, so later repositioning reaches CursorMoved.
TGraphHorizontalCursor *TDXGraph::NewHCursor()
{
    auto *cursor = new TGraphHorizontalCursor;
    cursor->OnStyleChanging = TNotifyEvent(this, &TDXGraph::XorCursorObject);
    cursor->OnStyleChanged = TNotifyEvent(this, &TDXGraph::XorCursorObject);
    cursor->OnPositionChanged = TNotifyEvent(this, &TDXGraph::CursorMoved);
    return cursor;
}

TGraphCursor *TDXGraph::NewVCursor()
{
    auto *cursor = new TGraphCursor;
    // The orientation is set before the handlers are attached, so this change does not reach the
    // graph.
    cursor->SetOrientation(TObjectOrientation::ooVertical);
    cursor->OnStyleChanging = TNotifyEvent(this, &TDXGraph::XorCursorObject);
    cursor->OnStyleChanged = TNotifyEvent(this, &TDXGraph::XorCursorObject);
    cursor->OnPositionChanged = TNotifyEvent(this, &TDXGraph::CursorMoved);
    return cursor;
}

namespace {

// Shows a pair of cursor objects at the kept positions. A cursor stays invisible until it
// stands where it belongs, so that no mark is left behind.
template <class Cursor, class Create, class Place>
void ShowPair(std::array<std::unique_ptr<Cursor>, 2> &pair,
              const TCursorPair &kept,
              Create create,
              Place place)
{
    // Both cursors must exist before either is moved. The show flag is already set, and a
    // Reposition leads through CursorMoved to the value updates, which read both positions without
    // a null check.
    for (std::size_t i = 0; i < 2; ++i) {
        pair[i].reset(create());
    }
    for (std::size_t i = 0; i < 2; ++i) {
        // NaN stands for no kept position. The cursor then stays where it was created until the
        // caller resets the pair.
        if (!std::isnan(kept[i])) {
            pair[i]->Reposition(kept[i]);
        }
        place(*pair[i]);
        // Becoming long is what draws the mark, through the style handlers, so it comes last,
        // after the screen position is known.
        pair[i]->SetStyle(TCursorStyle::csLong);
    }
}

// Hides a pair, keeping its positions; the marks are erased unless the graph is going.
template <class Cursor, class Erase>
void HidePair(std::array<std::unique_ptr<Cursor>, 2> &pair,
              TCursorPair &kept,
              bool destroying,
              Erase erase)
{
    // Both positions are saved before any cursor goes; a missing cursor leaves its kept value
    // alone.
    for (std::size_t i = 0; i < 2; ++i) {
        if (pair[i] != nullptr) {
            kept[i] = pair[i]->Position();
        }
    }
    for (std::size_t i = 0; i < 2; ++i) {
        if (pair[i] == nullptr) {
            continue;
        }
        if (!destroying) {
            erase(*pair[i]);
        }
        // The handlers are emptied only after the mark is erased and before the object is
        // destroyed, so its end causes no further drawing or value updates.
        pair[i]->OnStyleChanging = {};
        pair[i]->OnStyleChanged = {};
        pair[i]->OnPositionChanged = {};
        pair[i].reset();
    }
}

} // namespace

// Creates or destroys the pair rather than hiding it; between two showings only the positions in
// FHCursorsLastPosition remain.
void TDXGraph::SetShowHCursors(bool value)
{
    // The flag changes before anything else, so a repeated call with the same value, such as one
    // coming back through the action, ends here.
    if (!Replace(FShowHCursors, value)) {
        return;
    }
    acShowHCursors->setChecked(value);
    // A real change of visibility ends the automatic mode for this pair, whichever way the call
    // came.
    FCursorsAuto.HAuto = false;
    FCursorsAuto.Enable = false;
    if (value) {
        ShowPair(
            FHCursors,
            FHCursorsLastPosition,
            [this] { return NewHCursor(); },
            [this](TCustomGraphCursor &c) { UpdateCursorScreenPos(c); });
        // When no usable positions were kept, as after a reset while hidden, the new pair goes to
        // the default places.
        if (!KeptPairValid(FHCursorsLastPosition)) {
            ResetHCursors();
        }
        if (FValueCollection != nullptr) {
            // The collection is told to use axis ranges and then gets the current ones straight
            // away, since they may have changed while the cursors were hidden.
            FValueCollection->SetUseAxisBoundsRange(true);
            UpdateVisibleAxisBounds();
        }
        acClear->SetEnabled(true);
    } else {
        HidePair(FHCursors, FHCursorsLastPosition, FDestroying, [this](TCustomGraphCursor &c) {
            XorCursorObject(&c);
        });
        if (FValueCollection != nullptr) {
            FValueCollection->SetUseAxisBoundsRange(false);
        }
        if (!FDestroying) {
            // Hiding cursors does not by itself disable Clear, because other things may remain to
            // be cleared, such as comments.
            UpdateClearAction();
        }
    }
    UpdateResetCursorsAction();
    if (FCursorWindowXY != nullptr) {
        FCursorWindowXY->SetHorizontalCursorEnabled(FShowHCursors);
    }
}

void TDXGraph::SetShowVCursors(bool value)
{
    if (!Replace(FShowVCursors, value)) {
        return;
    }
    acShowVCursors->setChecked(value);
    FCursorsAuto.VAuto = false;
    FCursorsAuto.Enable = false;
    if (value) {
        if (FValueCollection != nullptr) {
            // Switched on before the cursors are placed, because their Reposition already sends
            // the first values to the collection.
            FValueCollection->SetUseSubRange(true);
        }
        ShowPair(
            FVCursors,
            FVCursorsLastPosition,
            [this] { return NewVCursor(); },
            [this](TCustomGraphCursor &c) { UpdateCursorScreenPos(c); });
        if (!KeptPairValid(FVCursorsLastPosition)) {
            ResetVCursors();
        }
        acClear->SetEnabled(true);
    } else {
        HidePair(FVCursors, FVCursorsLastPosition, FDestroying, [this](TCustomGraphCursor &c) {
            XorCursorObject(&c);
        });
        if (FValueCollection != nullptr) {
            FValueCollection->SetUseSubRange(false);
        }
        if (!FDestroying) {
            UpdateClearAction();
        }
    }
    if (FScrollBar != nullptr && !FDestroying) {
        // The scroll bar shows no cursor marks for an XY graph. The positions are sent after this
        // switch, once any reset above has settled them.
        FScrollBar->ShowCursorMarks(FShowVCursors && FGraphType != gtXY);
        for (std::int32_t i = 0; i < VCursorCount(); ++i) {
            FScrollBar->SetCursorPosition(i, GetVCursor(i)->Position());
        }
    }
    UpdateResetCursorsAction();
    if (FCursorWindowXY != nullptr) {
        FCursorWindowXY->SetVerticalCursorEnabled(FShowVCursors);
    }
}

// There is no early return for an unchanged value, so setting true again snaps the cursors again.
// Switching it off leaves them where they are.
void TDXGraph::SetSnapVCursors(bool value)
{
    // Must be stored first, since SnapVCursorPosition below reads it through VCursorSnapSteps.
    FSnapVCursors = value;
    acSnapVCursors->setChecked(value);
    if (FShowVCursors && value && !FVCursorsAbsolute) {
        for (auto &cursor : FVCursors) {
            cursor->Reposition(SnapVCursorPosition(cursor->Position()));
        }
    }
}

// Takes relative positions, not values of the scale, and does not snap them. Missing cursors are
// skipped.
void TDXGraph::SetVerticalCursorPositions(double dMin, double dMax)
{
    if (FVCursors[0] != nullptr) {
        FVCursors[0]->Reposition(dMin);
    }
    if (FVCursors[1] != nullptr) {
        FVCursors[1]->Reposition(dMax);
    }
}

void TDXGraph::ResetHCursors()
{
    // The kept positions are dropped even while the cursors are hidden, so the next showing starts
    // from the default places.
    FHCursorsLastPosition = NoCursorPair;
    if (FShowHCursors) {
        const TCursorPair positions = HCursorResetPositions(FVerticalRange);
        for (std::size_t i = 0; i < 2; ++i) {
            FHCursors[i]->Reposition(positions[i]);
        }
    }
}

void TDXGraph::ResetVCursors()
{
    FVCursorsLastPosition = NoCursorPair;
    if (!FShowVCursors) {
        return;
    }
    // The cursors are spread over what is visible: the horizontal range of an XY graph, the scroll
    // bar's part otherwise, or the whole 0 to 1 without a scroll bar.
    TBounds window = FHorizontalRange;
    if (FGraphType != gtXY) {
        window = FScrollBar != nullptr ? FScrollBar->Bounds() : TBounds{0, 1};
    }
    const TCursorPair positions = VCursorResetPositions(window, 0);
    for (std::size_t i = 0; i < 2; ++i) {
        // Reset positions are snapped like others, so a cursor may end slightly beside its
        // computed place.
        FVCursors[i]->Reposition(SnapVCursorPosition(positions[i]));
    }
}

// Hidden pairs keep their remembered positions here, whereas ResetAllCursors makes them forget
// those too.
void TDXGraph::ResetShownCursors()
{
    if (FShowHCursors) {
        ResetHCursors();
    }
    if (FShowVCursors) {
        ResetVCursors();
    }
}

void TDXGraph::ResetAllCursors()
{
    ResetHCursors();
    ResetVCursors();
}

void TDXGraph::UpdateResetCursorsAction()
{
    if (FAcResetCursors != nullptr && !FDestroying) {
        FAcResetCursors->SetEnabled(FShowHCursors || FShowVCursors, "no cursors are shown");
    }
}

// The zero line is a single vertical cursor that lives only while shown. No position is kept for
// it, since it can be computed from the base scale at any time.
void TDXGraph::SetShowZeroH(bool value)
{
    if (!Replace(FShowZeroH, value)) {
        return;
    }
    if (acShowZeroH != nullptr) {
        acShowZeroH->setChecked(value);
    }
    if (value) {
        FZeroCursor = std::make_unique<TCustomGraphCursor>();
        TCustomGraphCursor &zero = *FZeroCursor;
        zero.SetOrientation(TObjectOrientation::ooVertical);
        zero.SetColor(0x00FFFF);
        zero.SetPenStyle(TPenStyle::psDashDot);
        // The line becomes long before its place is known, so it starts below the range; the later
        // move erases it from there.
        zero.nScreenPos = CursorBelowRange;
        zero.OnStyleChanging = TNotifyEvent(this, &TDXGraph::XorCursorObject);
        zero.OnStyleChanged = TNotifyEvent(this, &TDXGraph::XorCursorObject);
        zero.SetStyle(TCursorStyle::csLong);
        zero.Reposition(1);
        // Attached after the first Reposition, so that start value does not pass through
        // CursorMoved. The one below does, and brings the mark to its real place.
        zero.OnPositionChanged = TNotifyEvent(this, &TDXGraph::CursorMoved);
        if (const TCustomScale *base = BaseScale()) {
            zero.Reposition(ZeroLinePosition(base->MinVal(), base->MaxVal()));
        }
    } else if (FZeroCursor != nullptr) {
        if (!FDestroying) {
            XorCursorObject(FZeroCursor.get());
        }
        FZeroCursor->OnStyleChanging = {};
        FZeroCursor->OnStyleChanged = {};
        FZeroCursor->OnPositionChanged = {};
        FZeroCursor.reset();
    }
}

void TDXGraph::PlaceZeroLine()
{
    if (FZeroCursor == nullptr || FGraphType != gtTime) {
        return;
    }
    const TCustomScale *base = BaseScale();
    if (base == nullptr) {
        return;
    }
    const double position = ZeroLinePosition(base->MinVal(), base->MaxVal());
    if (position != FZeroCursor->Position()) {
        FZeroCursor->Reposition(position);
    } else {
        // The relative position is unchanged, but the visible part or the size may not be, so the
        // mark is moved directly instead of through a position event.
        MoveCursorMark(*FZeroCursor);
    }
}

// Relies on FDestroying to keep the calls below from drawing marks or updating actions while the
// graph is being torn down. Nothing may escape from here, as the method is noexcept.
void TDXGraph::FreeCursors() noexcept
{
    try {
        SetShowValueWindow(false);
        // The XY window goes with the graph, telling it nothing.
        if (TCursorWindowXY *window = FCursorWindowXY) {
            // The XY window goes before the cursors are hidden, and its pointer is cleared before
            // the delete, so neither the setters below nor its own end can reach a dead window.
            disconnect(window, nullptr, this, nullptr);
            window->removeEventFilter(this);
            FCursorWindowXY = nullptr;
            delete window;
        }
        SetShowVCursors(false);
        SetShowHCursors(false);
        SetShowZeroH(false);
    } catch (...) {
        // The graph goes whatever a listener of its value window reports.
    }
}

void TDXGraph::SetVisibleAxisBounds(ISource *source, double low, double high)
{
    if (FValueCollection != nullptr) {
        FValueCollection->SetVisisbleAxisBounds(source, low, high, false);
    }
}

void TDXGraph::UpdateHCursorValues()
{
    if (!FShowHCursors) {
        return;
    }
    // The positions become fractions of the vertical range. If that is not possible, the receivers
    // keep their last values.
    const std::optional<TCursorPair> values =
        CursorFractions({FHCursors[0]->Position(), FHCursors[1]->Position()}, FVerticalRange);
    if (!values) {
        return;
    }
    // An XY graph reports to its own window, any other to the value collection.
    if (FGraphType != gtXY && FValueCollection != nullptr) {
        FValueCollection->SetHorizontalCursorPositions((*values)[0], (*values)[1]);
    } else if (FGraphType == gtXY && FCursorWindowXY != nullptr) {
        FCursorWindowXY->SetHorizontalCursorPositions((*values)[0], (*values)[1]);
    }
}

// For an XY graph the window gets fractions of the horizontal range; otherwise the collection gets
// real values on the base scale, with a logarithmic axis taken into account.
void TDXGraph::UpdateVCursorValues()
{
    if (FGraphType == gtXY) {
        if (FCursorWindowXY != nullptr && FShowVCursors) {
            const std::optional<TCursorPair> values = CursorFractions(
                {FVCursors[0]->Position(), FVCursors[1]->Position()}, FHorizontalRange);
            if (values) {
                FCursorWindowXY->SetVerticalCursorPositions((*values)[0], (*values)[1]);
            }
        }
        return;
    }
    TCustomScale *base = BaseScale();
    if (base == nullptr || FValueCollection == nullptr) {
        return;
    }
    if (FShowVCursors) {
        const auto *time = dynamic_cast<const TSourceTimeScale *>(base);
        // Tells the collection how to read the values before they are sent. A base that is not a
        // time scale counts as not absolute.
        FValueCollection->SetAbsoluteMinMaxVal(time != nullptr && time->AbsoluteVal());
        const TCursorPair values =
            VCursorValues({FVCursors[0]->Position(), FVCursors[1]->Position()},
                          base->MinVal(),
                          base->MaxVal(),
                          base->AxisType() == TAxisType::atLog);
        FValueCollection->SetMinMaxVal(values[0], values[1]);
    }
    // Passed on even when the cursors are hidden, since it belongs to the scale and not to them.
    FValueCollection->SetMinMaxValUncertainty(base->ScaleValueUncertainty());
}

// The opposite way to UpdateVCursorValues: the values in the collection place the cursors.
void TDXGraph::VCursorsFromValueCollection()
{
    const TCustomScale *base = BaseScale();
    if (FGraphType == gtXY || base == nullptr || FValueCollection == nullptr || !FShowVCursors) {
        return;
    }
    // Values the scale cannot place leave the cursors where they are.
    if (const std::optional<TCursorPair> positions =
            VCursorsFromValues(FValueCollection->GetMinVal(),
                               FValueCollection->GetMaxVal(),
                               base->MinVal(),
                               base->MaxVal())) {
        // Both positions are computed before either cursor moves. Moving the first already writes
        // values back to the collection, where the maximum would then be that of the second
        // cursor's old place.
        SetVerticalCursorPositions((*positions)[0], (*positions)[1]);
    }
}

void TDXGraph::UpdateVisibleAxisBounds()
{
    if (FValueCollection == nullptr) {
        return;
    }
    // Shared by the left and right side, so a source is recognised across both. The pointers are
    // only compared, never used to reach a source.
    std::vector<ISource *> met;
    for (TScaleContainer *side : {FLeftScales, FRightScales}) {
        ForEachScale(side, [&](TCustomScale &scale) {
            const auto *coupled = dynamic_cast<const TCoupledScale *>(&scale);
            if (coupled == nullptr) {
                return;
            }
            // Relative positions 0 and 1 are the two ends of the scale, so these values are the
            // range it shows now.
            const double low = scale.ValueAtPos(0);
            const double high = scale.ValueAtPos(1);
            for (std::int32_t i = 0; i < coupled->GetLineCount(); ++i) {
                TSinkLine *line = coupled->GetLine(i);
                const TComPtr<ISource> source =
                    line != nullptr ? line->GetSource(0) : TComPtr<ISource>();
                if (source == nullptr) {
                    continue;
                }
                // A source on a left scale from -1 to 1 first gets that range. Met again on a
                // right scale from 0 to 10, it gets NaN for both ends, and further meetings leave
                // it so.
                if (std::find(met.begin(), met.end(), source.Get()) == met.end()) {
                    met.push_back(source.Get());
                    FValueCollection->SetVisisbleAxisBounds(source.Get(), low, high, false);
                } else {
                    // One source on two scales has no single visible range.
                    FValueCollection->SetVisisbleAxisBounds(
                        source.Get(), std::nan(""), std::nan(""), false);
                }
            }
        });
    }
}

} // namespace kelvara
