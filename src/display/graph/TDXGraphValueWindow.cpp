// The value window of a graph: the value collection with its floating or embedded view on
// time and spectrum graphs, the XY cursor window on XY graphs, cursor auto-enabling and the
// state kept between openings.
#include "common/FieldReplace.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "display/graph/TCursorView.h"
#include "display/graph/TCursorWindow.h"
#include "display/graph/TCursorWindowXY.h"
#include "display/graph/TCursorWindow_p.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/core/TValueCollection.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "foundation/IHide.h"
#include "platform/rtl/NumberFormat.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"

namespace kelvara {

namespace {

// The text before the graph's number in the value window's caption.
constexpr std::uint32_t JXID_ValueWindow = 0x1000DC;

// Gives null for a null collection as well as for another implementation of the interface, so
// callers that may have neither check the result.
TValueCollection *CollectionObject(IValueCollection *collection)
{
    return dynamic_cast<TValueCollection *>(collection);
}

} // namespace

TCursorWindow *TDXGraph::CursorWindow() const noexcept
{
    return FCursorWindow;
}

TCursorWindowXY *TDXGraph::CursorWindowXY() const noexcept
{
    return FCursorWindowXY;
}

// The collection stands for the floating window and the embedded view alike, so neither of these
// is asked here.
bool TDXGraph::ShowValueWindow() const noexcept
{
    return FValueCollection != nullptr || FCursorWindowXY != nullptr;
}

void TDXGraph::SetShowValueWindow(bool value)
{
    if (value) {
        // One value window at a time, also on XY graphs.
        if (ShowValueWindow()) {
            return;
        }
        if (FGraphType == gtXY) {
            CreateCursorWindowXY();
        } else {
            (void)CreateValueCollection();
            // Both views are built on the collection, which is why it is created first.
            // CreateCursorWindow enables the cursors itself; for the embedded view it is done
            // here.
            if (FEmbeddedCursorView) {
                CreateCursorView();
                AutoEnableCursors();
            } else {
                CreateCursorWindow();
            }
        }
        acClear->SetEnabled(true);
        acShowValueWindow->setChecked(true);
        return;
    }
    if (FValueCollection == nullptr) {
        return;
    }
    // Every holder lets the collection go; the graph's own handler closes the view.
    const TComPtr<IValueCollection> collection = FValueCollection;
    // The local reference keeps the collection alive while ValueCollectionHiding clears the field.
    if (const TComPtr<IHideNotify> hide = Query<IHideNotify>(collection.Get())) {
        hide->HideNotify();
    }
    if (!FDestroying) {
        UpdateClearAction();
    }
}

TComPtr<IValueCollection> TDXGraph::CreateValueCollection()
{
    TValueCollection *collection = CreateObject<TValueCollection>();
    FValueCollection = TComPtr<IValueCollection>(static_cast<IValueCollection *>(collection));
    // This reference does not keep the collection alive; it is there to call ValueCollectionHiding
    // when the collection goes.
    FValueCollectionRef =
        CreateOwned<TObjectRef>(static_cast<ISink *>(collection), /*keepAlive=*/false);
    FValueCollectionRef->OnObjectHiding = TNotifyEvent(this, &TDXGraph::ValueCollectionHiding);
    // The graph's number counts from 0 and the caption from 1, so graph 0 gets the text followed
    // by 1.
    collection->SetCaption(UITexts.GetItem(JXID_ValueWindow) + u" " + IntToStr(FNumber + 1));
    collection->SetUseDefaultName(false);
    // The cursor state is copied in before the two change handlers are attached, so this first
    // copy cannot come back as a change of the cursors.
    collection->SetUseAxisBoundsRange(FShowHCursors);
    collection->SetUseSubRange(FShowVCursors);
    collection->SetCanEnableSubRange(true);
    collection->SetCanEnableAxisBoundsRange(true);
    collection->OnUseSubRangeChanged2 =
        TNotifyEvent(this, &TDXGraph::ValueCollectionSubRangeChanged);
    collection->OnUseAxisBoundsRangeChanged =
        TNotifyEvent(this, &TDXGraph::ValueCollectionAxisBoundsRangeChanged);
    // Source 0 of a line is the one measured; a line without it is passed over.
    for (TSinkLine *line : FLines) {
        if (const TComPtr<ISource> source = line->GetSource(0)) {
            (void)collection->ConnectSource(source.Get());
        }
    }
    if (FShowHCursors) {
        UpdateHCursorValues();
        UpdateVisibleAxisBounds();
    }
    if (FShowVCursors) {
        UpdateVCursorValues();
    }
    collection->SetStdMeasurements(GetDefaultCursorStdMeasurements());
    return FValueCollection;
}

// A kept rectangle is used as soon as it has a width. Otherwise the window starts 10 pixels inside
// the drawing area: a corner at 300, 200 on the screen gives 300, 200, 835, 200, which is 535 wide
// with no height of its own.
TRect TDXGraph::NewCursorWindowBounds(const TRect &kept) const
{
    if (kept.Width() > 0) {
        return kept;
    }
    const TPoint corner = ClientToScreenPoint({FDrawRect.Left + 10, FDrawRect.Top + 10});
    return {corner.X, corner.Y, corner.X + 535, corner.Y};
}

void TDXGraph::CreateCursorWindow()
{
    TValueCollection *collection = CollectionObject(FValueCollection.Get());
    auto *window = new TCursorWindow(this, collection);
    FCursorWindow = window;
    // This also fires when the user closes the window and it is destroyed. Code that gives the
    // window up on purpose cuts the connection first.
    connect(window, &QObject::destroyed, this, [this](QObject *w) { CursorWindowDestroyed(w); });
    const TRect bounds = NewCursorWindowBounds(FCurWinBackupRect);
    window->SetKeepsStoredWidth(FCurWinBackupRect.Width() > 0);
    PlaceCursorWindow(*window, bounds);
    // The kept measurements replace the defaults CreateValueCollection has set, but only when a
    // window was open before and its collection could still be read.
    if (FCurWinBackupRect.Width() > 0 && FCurWinBackupStdMeasurementsValid) {
        collection->SetStdMeasurements(FCurWinBackupStdMeasurements);
    }
    collection->SetInterpolate(FDrawStyle == dsLinearInterpolation);
    if (const TCustomScale *base = BaseScale()) {
        collection->SetShowDateTime(base->TextFormat() == TTextFormat::tfDateTime);
    }
    // Its kind of window is set before it is shown: new flags would hide and show it again.
    window->SetAlwaysOnTop(true);
    window->show();
    AutoEnableCursors();
    // Placed again with the same bounds, so that whatever showing the window or enabling the
    // cursors did to its place does not last.
    PlaceCursorWindow(*window, bounds);
    window->FitToolbarsWidth();
    window->SetShowBaseInfo(FCurWinBackupShowBaseInfo);
}

void TDXGraph::CreateCursorWindowXY()
{
    auto *window = new TCursorWindowXY(this);
    FCursorWindowXY = window;
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this](QObject *w) { CursorWindowDestroyed(w); });
    window->setWindowTitle(
        ToQString(UITexts.GetItem(JXID_ValueWindow) + u" " + IntToStr(FNumber + 1)));
    const TRect bounds = NewCursorWindowBounds(FCurWinXYBackupRect);
    PlaceCursorWindow(*window, bounds);
    if (FCurWinXYBackupRect.Width() > 0 && FCurWinXYBackupStdMeasurementsValid) {
        window->SetStdMeasurements(FCurWinXYBackupStdMeasurements);
    }
    // Its kind of window is set before it is shown: new flags would hide and show it again.
    window->SetAlwaysOnTop(true);
    window->show();
    // Cursors are enabled before the window is told about them, so the two switches and the values
    // below carry the state after that change.
    AutoEnableCursors();
    window->SetHorizontalCursorEnabled(FShowHCursors);
    window->SetVerticalCursorEnabled(FShowVCursors);
    UpdateHCursorValues();
    UpdateVCursorValues();
    PlaceCursorWindow(*window, bounds);
    // An XY line is a pair, so sources 0 and 1 both go in, while the value collection takes source
    // 0 alone.
    for (TSinkLine *line : FLines) {
        window->Add(line->GetSource(0).Get(), line->GetSource(1).Get());
    }
}

void TDXGraph::CreateCursorView()
{
    FCursorView = new TCursorView(this, CollectionObject(FValueCollection.Get()));
    FCursorView->OnChange = TNotifyEvent(this, &TDXGraph::CursorViewChanged);
    RedrawAll();
}

// Exchanges the floating window and the embedded view over the same collection, so its sources and
// settings carry over. Without a collection just the flag changes, and it decides which view the
// next opening makes.
void TDXGraph::SetEmbeddedCursorView(bool value)
{
    if (!Replace(FEmbeddedCursorView, value)) {
        return;
    }
    if (FValueCollection == nullptr) {
        return;
    }
    if (FCursorWindow != nullptr) {
        TCursorWindow *window = FCursorWindow;
        // Must come before the field is cleared, because the state is read from FCursorWindow.
        // CreateCursorWindow uses it when the floating window comes back.
        KeepCursorWindowState();
        // The collection stays: the window lets it go without hiding it.
        disconnect(window, &QObject::destroyed, this, nullptr);
        FCursorWindow = nullptr;
        window->ReleaseValueCollection();
        delete window;
    }
    if (FCursorView != nullptr) {
        delete FCursorView;
        FCursorView = nullptr;
        RedrawAll();
    }
    if (value) {
        CreateCursorView();
    } else {
        CreateCursorWindow();
    }
}

// The marks set here record which cursors were switched on for the value window and not by other
// means. SwitchOffAutoEnabledCursors passes them to CursorsToDisable when the window goes.
void TDXGraph::AutoEnableCursors()
{
    const TPairSwitch on = CursorsToEnable(FCursorsAuto, FShowHCursors, FShowVCursors);
    if (on.H) {
        SetShowHCursors(true);
        FCursorsAuto.HAuto = true;
    }
    if (on.V) {
        SetShowVCursors(true);
        FCursorsAuto.VAuto = true;
    }
    if (on.H || on.V) {
        FCursorsAuto.Enable = true;
    }
}

void TDXGraph::SwitchOffAutoEnabledCursors()
{
    // Read before the cursors are switched and written back at the end, so the switching leaves
    // this flag as it was. What to switch off is likewise decided for both directions before the
    // first one changes.
    const bool enable = FCursorsAuto.Enable;
    const TPairSwitch off = CursorsToDisable(FCursorsAuto, FShowHCursors, FShowVCursors);
    if (off.H) {
        SetShowHCursors(false);
    }
    if (off.V) {
        SetShowVCursors(false);
    }
    FCursorsAuto.Enable = enable;
}

void TDXGraph::KeepCursorWindowState()
{
    if (FCursorWindow != nullptr) {
        FCurWinBackupRect = CursorWindowBounds(*FCursorWindow);
        FCurWinBackupShowBaseInfo = FCursorWindow->ShowBaseInfo();
        // The measurements of the floating window belong to the collection, so they can be kept
        // only while the field is set; ValueCollectionHiding calls this before it clears the
        // field. The XY window holds its own.
        if (FValueCollection != nullptr) {
            FCurWinBackupStdMeasurements = FValueCollection->GetStdMeasurements();
            FCurWinBackupStdMeasurementsValid = true;
        }
    }
    if (FCursorWindowXY != nullptr) {
        FCurWinXYBackupRect = CursorWindowBounds(*FCursorWindowXY);
        FCurWinXYBackupStdMeasurements = FCursorWindowXY->StdMeasurements();
        FCurWinXYBackupStdMeasurementsValid = true;
    }
}

void TDXGraph::CursorWindowDestroyed(QObject *window)
{
    if (FDestroying) {
        return;
    }
    // The XY window's state was kept when it closed; the Yt window goes with its collection.
    (void)window;
    // Qt emits destroyed from the QObject destructor, when the window's own part is already gone.
    // Both fields are cleared before the collection is hidden, so that ValueCollectionHiding does
    // not read bounds from it.
    FCursorWindowXY = nullptr;
    FCursorWindow = nullptr;
    if (FValueCollection != nullptr) {
        // A window that goes takes the collection with it.
        SetShowValueWindow(false);
        return;
    }
    // Reached when there is no collection, as with the XY window. With one, ValueCollectionHiding
    // and SetShowValueWindow do these three steps.
    acShowValueWindow->setChecked(false);
    SwitchOffAutoEnabledCursors();
    UpdateClearAction();
}

// Takes the graph's side of the value window down when the collection goes, whoever started it.
// While the graph itself is being destroyed, pointers and handlers are still dropped, but no
// action, cursor or drawing is touched.
void TDXGraph::ValueCollectionHiding(TObject *)
{
    if (FCursorView != nullptr) {
        delete FCursorView;
        FCursorView = nullptr;
        if (!FDestroying) {
            RedrawAll();
        }
    }
    if (TValueCollection *collection = CollectionObject(FValueCollection.Get())) {
        // Someone else may still hold the collection; without handlers it can no longer switch
        // this graph's cursors.
        collection->OnUseSubRangeChanged2 = {};
        collection->OnUseAxisBoundsRangeChanged = {};
    }
    if (FCursorWindow != nullptr) {
        KeepCursorWindowState();
        // The window is not deleted here. The graph keeps its state and forgets it, so its later
        // end does not reach CursorWindowDestroyed.
        disconnect(FCursorWindow, &QObject::destroyed, this, nullptr);
        FCursorWindow = nullptr;
    }
    FValueCollection = nullptr;
    if (FValueCollectionRef != nullptr) {
        // The handler is emptied and the field released before Free, so freeing the reference
        // cannot lead back into this method.
        FValueCollectionRef->OnObjectHiding = {};
        FValueCollectionRef.release()->Free();
    }
    if (FDestroying) {
        return;
    }
    acShowValueWindow->setChecked(false);
    // Comes after the collection field is cleared, so the cursors are switched off with no
    // collection attached to the graph.
    SwitchOffAutoEnabledCursors();
}

// The sub-range of the collection and the vertical cursors are one switch: a change made in the
// value window shows or hides the cursors. The axis bounds range does the same for the horizontal
// ones.
void TDXGraph::ValueCollectionSubRangeChanged(TObject *)
{
    if (FValueCollection != nullptr) {
        SetShowVCursors(FValueCollection->GetUseSubRange());
    }
}

void TDXGraph::ValueCollectionAxisBoundsRangeChanged(TObject *)
{
    if (FValueCollection != nullptr) {
        SetShowHCursors(FValueCollection->GetUseAxisBoundsRange());
    }
}

void TDXGraph::CursorViewChanged(TObject *)
{
    RedrawAll();
}

// Keeps the date and time display in step with the scale after CreateCursorWindow has set it once.
// A sender that is no scale, or a graph without a collection, changes nothing.
void TDXGraph::BaseScaleTextFormatChanged(TObject *sender)
{
    const auto *scale = dynamic_cast<const TCustomScale *>(sender);
    if (TValueCollection *collection = CollectionObject(FValueCollection.Get());
        collection != nullptr && scale != nullptr) {
        collection->SetShowDateTime(scale->TextFormat() == TTextFormat::tfDateTime);
    }
}

} // namespace kelvara
