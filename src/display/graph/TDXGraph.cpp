/*
 * Builds and tears down a graph control, keeps its draw rect and selection state, and paints it. A
 * paint draws the background (grid, legend, cursors, comment arrows) and then has each line draw
 * itself; in full-redraw mode the picture passes through the back buffer, which BlitBackBuffer
 * copies to the window. Screen and buffer share PaintBackground and DrawCursor, both working from
 * the draw rect's top-left. Changes of geometry go through UpdateDrawRect, which drops the buffer,
 * while blit requests gather in FBlitWhole and FBlitRects until the hold lets one copy through.
 * Cursor marks are XOR drawn, so screen and buffer must receive the same strokes.
 */
#include "display/graph/TDXGraph.h"

#include "common/FieldReplace.h"
#include "common/TextTable.h"
#include "common/ui/CanvasDrawing.h"
#include "display/graph/TCursorView.h"
#include "display/graph/TDXGraph_p.h"
#include "display/graph/TDXView.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/TTopPanel.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TScalePopupMenu.h"
#include "display/lines/TScalePopupMenuView.h"
#include "display/lines/TSinkLine.h"
#include "foundation/TObjectReferences.h"
#include "foundation/TSourceEventsSingleSink.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/gui/SystemColors.h"
#include "platform/messages/TJxTimerOneShot.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/SoftCheck.h"
#include "signals/ISource.h"

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_Graph = 0x1000C7;

} // namespace

TDXGraph::TDXGraph(TDXView *view)
    : TDXViewChild(view)
    , FView(view)
{
    FSubObjects = new TObjectReferences();
    CreateReferenceParts();
    // The grid gets the address of the draw rect, not a copy: UpdateDrawRect assigns the member
    // first and then calls Resize. The handlers are set after the first Generate, so nothing it
    // raises reaches a graph that has no settings or children yet.
    FGrid.SetRect(&FDrawRect);
    FGrid.Generate();
    FGrid.OnRedrawNeeded = TNotifyEvent(this, &TDXGraph::GridRedrawNeeded);
    FGrid.OnXChanged = TNotifyEvent(this, &TDXGraph::GridXChanged);
    FGrid.OnYChanged = TNotifyEvent(this, &TDXGraph::GridYChanged);
    FSettings = std::make_unique<TGraphSettings>(this);
    SetBorderWidth(2);

    CreateScrollBar();
    FTopPanel = new TTopPanel(this);
    FTopPanel->resize(width(), GraphIconSize + 14);
    FTopPanel->setMinimumHeight(GraphIconSize + 14);
    FTopPanel->OnSizeChanged = [this] { ChildSizeChanged(FTopPanel); };
    CreateTopPanelParts();
    CreateScaleContainers();
    ConnectScaleContainerDrops();

    // The graph's own pool starts as a copy of the shared one. It is filled before its handler is
    // added, so this first fill does not run PoolColorsChanged.
    FLineColors.Add(GraphColorPool().Colors());
    FLineColors.OnChanged.Add({this, &TDXGraph::PoolColorsChanged});
    GraphColorPool().OnChanged.Add({this, &TDXGraph::GraphColorsChanged});

    FSettings->Assign(DisplayLooks());
    CreateActions();
    CreatePopup();
    FAngleSourceEvents = std::make_unique<TSourceEventsSingleSink>();
    FAngleSourceEvents->OnSourceChanged = TChangedEvent(this, &TDXGraph::AngleSourceChanged);
    FCoupledScalePopup = std::make_unique<TScalePopupMenu>();
    FCoupledScalePopupView = new TScalePopupMenuView(*FCoupledScalePopup, this);
    FCoupledScalePopupView->OnPopup = [this](TCustomScale *scale) { ScalePopupMenuPopup(scale); };
    setToolTip(GraphHint());
    setWindowTitle(QStringLiteral("*Test*"));
    UpdateDrawRect();
    // Registration comes last, when the children, settings, menus and draw rect exist and the
    // window may use the graph.
    if (FView != nullptr) {
        FView->AddGraph(this);
    }
}

TDXGraph::~TDXGraph()
{
    // Set before anything is taken apart: GridRedrawNeeded and SetSelectedColor check it, and
    // GraphDestroying reports it to the lines and scales.
    FDestroying = true;
    UpdateShortCutsEnabled();
    FreeCursors();
    DeleteAllComments();
    if (FView != nullptr) {
        FView->RemoveGraph(this);
    }
    FreeLines();
    SetInstrument(nullptr);
    SetAngleSource(nullptr);
    FreePopup();
    DestroyScaleContainers();
    DestroyScrollBar();
    // The menu's view goes with its window before the model it shows.
    if (FCoupledScalePopupView != nullptr) {
        delete FCoupledScalePopupView->Menu();
    }
    // The shared pool does not belong to the graph, so a handler left in it would be called on a
    // freed object at the next colour change.
    GraphColorPool().OnChanged.Remove({this, &TDXGraph::GraphColorsChanged});
    FLineColors.OnChanged.Remove({this, &TDXGraph::PoolColorsChanged});
    FGrid.OnRedrawNeeded = {};
    FGrid.OnXChanged = {};
    FGrid.OnYChanged = {};
    // The list is emptied while its removal handler is still in place; the handler goes before the
    // list is freed, so that Free cannot call back into the graph.
    ClearSubObjects();
    FSubObjects->OnObjectRemoved = {};
    FSubObjects->Free();
    FSubObjects = nullptr;
    ReleaseBackBuffer();
    // The sibling takes the space the graph leaves.
    if (FView != nullptr && !FView->FDestroying) {
        // With FDestroying already set, MoveTo takes the graph out of its panel without freeing it
        // a second time.
        MoveTo(nullptr);
    }
    if (FOwnForm != nullptr && parentWidget() == FOwnForm) {
        // The floating window is the parent of this graph, so its deletion waits for the event
        // loop instead of running inside its child's destructor.
        FOwnForm->deleteLater();
    }
}

void TDXGraph::SetSettings(const TGraphSettings &value)
{
    FSettings->Assign(value);
}

void TDXGraph::SetGraphType(TGraphType value)
{
    if (value == FGraphType) {
        return;
    }
    // Only a change to or from XY disturbs the lines: time to spectrum keeps them, time to XY
    // collects their sources and deletes them. PrepareTypeSwitch runs before any member changes,
    // so a cancel leaves the graph as it was.
    const bool xySwitch = value == TGraphType::gtXY || FGraphType == TGraphType::gtXY;
    std::vector<TComPtr<ISource>> sources;
    if (xySwitch && !FLines.empty() && !PrepareTypeSwitch(value, sources)) {
        return;
    }
    // A buffer left over from XY would be copied to the window at the end of the next paint, over
    // what a time or spectrum graph had just drawn there.
    if (FGraphType == TGraphType::gtXY) {
        ReleaseBackBuffer();
    }
    FGraphType = value;
    UpdateGraphTypeActions();
    if (value != TGraphType::gtTime) {
        SetShowZeroH(false);
    }
    if (FScrollBar != nullptr) {
        FScrollBar->ShowCursorMarks(FShowVCursors && value != TGraphType::gtXY);
    }
    if (xySwitch) {
        FGrid.SetSquared(value == TGraphType::gtXY);
        Invalidate();
        // The sources come back only after the type and the grid have changed, because the new
        // lines are made for the type in force.
        ShowAgainAfterTypeSwitch(sources);
    }
}

void TDXGraph::SetScreenBorderSize(std::int32_t value)
{
    if (Replace(FScreenBorderSize, value)) {
        UpdateDrawRect();
        Invalidate();
    }
}

void TDXGraph::SetScreenBorderColor(TColor value)
{
    // The colour moves nothing, so layout and back buffer stay; the next paint draws the frame
    // again.
    if (Replace(FScreenBorderColor, value)) {
        Invalidate();
    }
}

void TDXGraph::SetShowControls(bool value)
{
    if (!Replace(FShowControls, value)) {
        return;
    }
    for (QObject *child : children()) {
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            widget->setVisible(value);
        }
    }
    UpdateMinimumSize();
    // The visible children bound the draw rect, so it is computed only after all of them have been
    // switched.
    UpdateDrawRect();
    Invalidate();
}

void TDXGraph::SetSelected(bool value)
{
    if (!Replace(FSelected, value)) {
        return;
    }
    UpdateShortCutsEnabled();
    const bool shown = isEnabled() && FView != nullptr && FView->GraphCount() > 1;
    if (value) {
        if (shown) {
            SetColor(FSelectedColor);
        }
        if (FView != nullptr) {
            TDXGraph *previous = FView->FSelectedGraph;
            // The window must name this graph before the previous one is deselected. The nested
            // SetSelected(false) clears FSelectedGraph only if it still names the graph being
            // deselected, so the new selection survives.
            FView->FSelectedGraph = this;
            if (previous != nullptr && previous != this) {
                previous->SetSelected(false);
            }
        }
    } else {
        if (shown) {
            SetColor(FUnSelectedColor);
        }
        if (FView != nullptr && FView->FSelectedGraph == this) {
            FView->FSelectedGraph = nullptr;
        }
    }
}

void TDXGraph::SetSelectedColor(TColor value)
{
    if (!Replace(FSelectedColor, value)) {
        return;
    }
    if (isEnabled() && FSelected && FView != nullptr && FView->GraphCount() > 1 && !FDestroying) {
        SetColor(value);
    }
}

void TDXGraph::UpdateBorderColor()
{
    const bool several = FView != nullptr && FView->GraphCount() > 1;
    SetColor(several && FSelected && isEnabled() ? FSelectedColor : FUnSelectedColor);
}

bool TDXGraph::LeavingAllowed() const
{
    if (FView == nullptr || !FView->isAncestorOf(this)) {
        return false;
    }
    std::int32_t inside = 0;
    for (std::int32_t i = 0; i < FView->GraphCount(); ++i) {
        // A graph in a floating window still counts in GraphCount but is not inside the view. With
        // three graphs, one of them floating, two are inside and one may leave; with two graphs,
        // one floating, the remaining one must stay.
        inside += FView->isAncestorOf(FView->GetGraph(i)) ? 1 : 0;
    }
    return inside >= 2;
}

void TDXGraph::changeEvent(QEvent *event)
{
    TDXViewChild::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        SetColor(isEnabled() && FSelected ? FSelectedColor : FUnSelectedColor);
        UpdateShortCutsEnabled();
    } else if (event->type() == QEvent::WindowTitleChange && FOwnForm != nullptr
               && parentWidget() == FOwnForm) {
        // SetNumber changes the graph's title, and this passes it on to the caption of the
        // floating window while the graph sits in it.
        FOwnForm->setWindowTitle(windowTitle());
    }
}

void TDXGraph::SetNumber(std::int32_t n)
{
    if (!Replace(FNumber, n)) {
        return;
    }
    const WideString text = UITexts.GetItem(JXID_Graph) + u" " + IntToStr(n + 1);
    setWindowTitle(QString::fromStdU16String(text));
    if (FNumberLabel != nullptr) {
        FNumberLabel->setText(QString::number(n + 1));
        LayoutRightPanel();
    }
}

WideString TDXGraph::GetGraphName(std::uint32_t flags) const
{
    WideString name = UITexts.GetItem(JXID_Graph);
    if ((flags & 4) == 0) {
        name += IntToStr(FNumber + 1);
    }
    return name;
}

void TDXGraph::BeginUpdate()
{
    if (FHoldCount == 0) {
        for (TSinkLine *line : FLines) {
            line->BeginUpdate();
        }
    }
    ++FHoldCount;
}

void TDXGraph::EndUpdate()
{
    if (!KELVARA_SOFT_CHECK(FHoldCount > 0, "graph update ended without a begin")) {
        return;
    }
    // The count reaches 0 before the lines are told, so IsUpdating already answers false when they
    // draw. An inner end, such as from 2 to 1, does nothing else.
    if (--FHoldCount == 0) {
        // Each line draws what it deferred.
        const std::vector<TSinkLine *> lines = FLines;
        WithBackBlitHeld([&] {
            for (TSinkLine *line : lines) {
                line->EndUpdate();
            }
        });
    }
}

bool TDXGraph::IsFullRedraw() const noexcept
{
    return FGraphType == TGraphType::gtXY || FDrawOnlyOnPaint;
}

void TDXGraph::EnsureBackBuffer()
{
    // The draw rect includes its right and bottom edges: a Width() of 100 means pixel columns 0 to
    // 100, so the buffer is 101 wide. The same + 1 is needed in CreateBackBuffer, or every call
    // would find a mismatch and start the picture again.
    if (FBackBuffer == nullptr || FBackBuffer->Width() != FDrawRect.Width() + 1
        || FBackBuffer->Height() != FDrawRect.Height() + 1) {
        CreateBackBuffer();
    }
}

void TDXGraph::CreateBackBuffer()
{
    const std::int32_t w = FDrawRect.Width() + 1;
    const std::int32_t h = FDrawRect.Height() + 1;
    // The kept canvas goes before the surface is resized or made, so that no canvas prepared for
    // the old size is used on the new one.
    FBackCanvas.reset();
    if (FBackBuffer == nullptr) {
        FBackBuffer = std::make_unique<TSurface>(w, h);
    } else {
        FBackBuffer->Resize(w, h);
    }
    ClearBackBuffer();
    TCanvas canvas(*FBackBuffer);
    PaintBackground(canvas);
}

void TDXGraph::ClearBackBuffer()
{
    if (FBackBuffer != nullptr) {
        // A clip or an origin left by earlier drawing would keep part of the old picture from
        // being filled.
        FBackBuffer->ResetClip();
        FBackBuffer->SetOrigin({});
        FBackBuffer->FillRect({0, 0, FDrawRect.Width(), FDrawRect.Height()},
                              ColorToRGB(FSettings->BackGndColor()),
                              TPenMode::pmCopy);
    }
}

// Drops the picture without painting. A caller that wants the window to change also calls
// Invalidate, as RedrawAll does; EnsureBackBuffer makes the next buffer.
void TDXGraph::ReleaseBackBuffer()
{
    FBackCanvas.reset();
    FBackBuffer.reset();
    for (TSinkLine *line : FLines) {
        line->SetOtherData();
    }
}

void TDXGraph::RedrawAll()
{
    ReleaseBackBuffer();
    Invalidate();
}

TCanvas &TDXGraph::Screen()
{
    // The qualified call goes to the base class, past this class's own override of ScreenCanvas.
    return FPaintCanvas != nullptr ? *FPaintCanvas : TPaintedControl::ScreenCanvas();
}

void TDXGraph::BlitBackBuffer()
{
    if (FBackBuffer != nullptr) {
        TSurface &screen = *Screen().Surface();
        // Named rectangles are copied alone only if nobody asked for the whole; with neither, the
        // whole buffer goes. For a draw rect at (50, 20), the buffer rectangle (10, 5, 30, 15)
        // lands at (60, 25, 80, 35).
        if (!FBlitWhole && !FBlitRects.empty()) {
            // The rectangles are back-buffer pixels: the screen's origin moves to the draw
            // rect's top-left for them.
            const TPoint origin = screen.Origin();
            screen.SetOrigin({origin.X + FDrawRect.Left, origin.Y + FDrawRect.Top});
            screen.BlockTransfers(FBlitRects, TBlockOp::boSourceCopy, &FBackBuffer->Image());
            screen.SetOrigin(origin);
        } else {
            const TRect dest{FDrawRect.Left,
                             FDrawRect.Top,
                             FDrawRect.Left + FBackBuffer->Width(),
                             FDrawRect.Top + FBackBuffer->Height()};
            screen.BlockTransfer(dest, TBlockOp::boSourceCopy, &FBackBuffer->Image());
        }
        PaintOverlaysUnlessHeld();
    }
    // The requests are cleared even without a buffer, so that old rectangles are not applied to a
    // later buffer of another size.
    FBlitWhole = false;
    FBlitRects.clear();
    FBlitHold.Done();
}

void TDXGraph::RequestBackBlit()
{
    // Noted before the hold is asked: if the blit may run now it reads the flag at once, otherwise
    // the flag waits for ReleaseBackBlit.
    FBlitWhole = true;
    if (FBlitHold.Request()) {
        BlitBackBuffer();
    }
}

void TDXGraph::RequestBackBlitOf(std::span<const TRect> changed)
{
    if (!FBlitWhole) {
        FBlitRects.insert(FBlitRects.end(), changed.begin(), changed.end());
    }
    if (FBlitHold.Request()) {
        BlitBackBuffer();
    }
}

void TDXGraph::ReleaseBackBlit()
{
    if (FBlitHold.Release()) {
        BlitBackBuffer();
    }
}

void TDXGraph::PaintContent(TCanvas &canvas)
{
    NotePictureChanged();
    FPaintCanvas = &canvas;
    // The destructor clears the paint canvas also when drawing throws; otherwise Screen() would go
    // on returning a canvas whose paint is over.
    struct TReset
    {
        TCanvas *&Canvas;
        ~TReset() { Canvas = nullptr; }
    } reset{FPaintCanvas};

    const bool xy = FGraphType == TGraphType::gtXY;
    if (FBackBuffer == nullptr || (FDrawOnlyOnPaint && !xy)) {
        // The background is painted over whatever the lines had drawn.
        for (TSinkLine *line : FLines) {
            line->ClearDrawnState();
        }
    }
    // Drawing only on paint, a time or spectrum graph starts from a cleared buffer each time. An
    // XY graph keeps its buffer, and its lines keep their drawn state with it. Outside full redraw
    // the background goes straight to the window.
    if (IsFullRedraw()) {
        if (FBackBuffer != nullptr && !xy) {
            ClearBackBuffer();
            TCanvas back(*FBackBuffer);
            PaintBackground(back);
        }
    } else {
        PaintBackgroundOnScreen(canvas);
    }
    HoldBackBlit();
    try {
        const std::vector<TSinkLine *> lines = FLines;
        for (TSinkLine *line : lines) {
            line->Draw();
        }
    } catch (...) {
        // The hold is released on a failure too, since a hold left open would keep back every
        // later blit.
        FBlitHold.Need();
        FBlitWhole = true;
        ReleaseBackBlit();
        throw;
    }
    // The paint drew everything: the whole buffer goes to the window.
    FBlitHold.Need();
    FBlitWhole = true;
    ReleaseBackBlit();
    // No buffer exists even after the lines had their turn, as on a graph without lines, so
    // nothing was blitted and the background is painted directly.
    if (IsFullRedraw() && FBackBuffer == nullptr) {
        PaintBackgroundOnScreen(canvas);
    }
    if (FScreenBorderSize > 0) {
        FrameDrawRect(canvas);
    }
    FResized = false;
}

void TDXGraph::FrameDrawRect(TCanvas &canvas) const
{
    canvas.Brush = {FScreenBorderColor, TBrushStyle::bsSolid};
    TRect r = FDrawRect;
    // The frame grows outwards into the margin that UpdateDrawRect left: with size 2, a draw rect
    // of (10, 10, 110, 60) gets frames at (9, 9, 111, 61) and (8, 8, 112, 62).
    for (std::int32_t i = 0; i < FScreenBorderSize; ++i) {
        r = {r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
        canvas.FrameRect(r);
    }
}

void TDXGraph::PaintBackgroundOnScreen(TCanvas &screen)
{
    screen.Brush = {FSettings->BackGndColor(), TBrushStyle::bsSolid};
    screen.FillRect(FDrawRect);
    const TPoint origin = screen.Origin();
    // PaintBackground counts from the draw rect's top-left, as in the back buffer, so the origin
    // moves there and is put back on both ways out.
    screen.SetOrigin({origin.X + FDrawRect.Left, origin.Y + FDrawRect.Top});
    try {
        PaintBackground(screen);
    } catch (...) {
        screen.SetOrigin(origin);
        throw;
    }
    screen.SetOrigin(origin);
}

void TDXGraph::PaintBackground(TCanvas &canvas)
{
    // DrawCursor leaves the pen in XOR mode, and the grid must not be drawn with it on a canvas
    // that is used again.
    canvas.Pen.Mode = TPenMode::pmCopy;
    FGrid.Draw(canvas, {0, 0});
    if (FCursorView != nullptr) {
        FCursorView->LegendReplacesSourceCol = FSettings->ShowLegend();
        FCursorView->PrintTo(
            canvas, {4, 5, FDrawRect.Width() + 1, FDrawRect.Height() + 1}, FSettings.get());
    }
    if (FSettings->ShowLegend() && !FLines.empty()) {
        // The legend moves below the cursor view's text by 1.25 text heights: with a height of 16
        // it moves 20 pixels and starts at y = 25.
        const std::int32_t down =
            FCursorView != nullptr
                ? static_cast<std::int32_t>(std::nearbyint(1.25 * TextHeightW(canvas, u"A")))
                : 0;
        DrawLegend(canvas, {4, 5 + down}, nullptr, false);
    }
    for (const auto &cursor : FHCursors) {
        if (cursor != nullptr) {
            DrawCursor(canvas, CursorMark(*cursor));
        }
    }
    for (const auto &cursor : FVCursors) {
        if (cursor != nullptr) {
            DrawCursor(canvas, CursorMark(*cursor));
        }
    }
    if (FShowZeroH && FZeroCursor != nullptr) {
        TCursorMark mark = CursorMark(*FZeroCursor);
        mark.OwnColor = true;
        mark.Color = FZeroCursor->Color();
        DrawCursor(canvas, mark);
    }
    for (const TArrowArray &arrows : FCommentLines) {
        for (const TArrow &arrow : arrows) {
            DrawCommentArrow(canvas, arrow);
        }
    }
}

void TDXGraph::DrawCursor(TCanvas &canvas, const TCursorMark &mark) const
{
    if (mark.ScreenPos < 0 || !mark.Long) {
        return;
    }
    const TColor color = mark.OwnColor ? mark.Color : FSettings->CursorColor();
    // XOR with this pen turns background into cursor colour and back. Cursor 0x0000FF on
    // background 0xFFFFFF gives pen 0xFFFF00; the first stroke leaves 0x0000FF, the second
    // 0xFFFFFF again. Both colours must be the same at both strokes, or a trace remains.
    canvas.Pen = {ColorToRGB(color) ^ ColorToRGB(FSettings->BackGndColor()),
                  1,
                  mark.PenStyle,
                  TPenMode::pmXor};
    canvas.Brush.Style = TBrushStyle::bsClear;
    if (mark.Orientation == TObjectOrientation::ooHorizontal) {
        canvas.MoveTo(0, mark.ScreenPos);
        canvas.LineTo(FDrawRect.Width(), mark.ScreenPos);
    } else {
        canvas.MoveTo(mark.ScreenPos, 0);
        canvas.LineTo(mark.ScreenPos, FDrawRect.Height());
    }
}

void TDXGraph::XorCursorMark(const TCursorMark &mark)
{
    TCanvas &screen = Screen();
    const TPoint origin = screen.Origin();
    screen.SetOrigin({origin.X + FDrawRect.Left, origin.Y + FDrawRect.Top});
    DrawCursor(screen, mark);
    screen.SetOrigin(origin);
    // The buffer takes the same stroke, or the next blit would bring back a removed mark or lose a
    // new one. Its origin is already the draw rect's corner, so it needs no shift.
    if (FBackBuffer != nullptr) {
        TCanvas back(*FBackBuffer);
        DrawCursor(back, mark);
    }
}

void TDXGraph::UpdateDrawRect()
{
    // The order matters: the children's places give the draw rect, and the grid, cursors, comments
    // and arrows are then placed from the new one. Nothing is invalidated here; the setters do
    // that themselves.
    LayoutChildControls();
    const TRect client = ClientRect();
    FDrawRect = GraphDrawRect(ChildBoxes(), client.Width(), client.Height(), FScreenBorderSize);
    FResized = true;
    ReleaseBackBuffer();
    FGrid.Resize();
    UpdateAllCursorScreenPos();
    PlaceAllComments();
    UpdateAllArrowEnds();
}

void TDXGraph::resizeEvent(QResizeEvent *event)
{
    TDXViewChild::resizeEvent(event);
    UpdateDrawRect();
}

TGridSettings &TDXGraph::GridSettings()
{
    return *FGrid.Settings();
}

void TDXGraph::ApplyScaleSettings(const TScaleSettings &settings)
{
    for (const TScaleContainer *container : {FLeftScales, FRightScales, FBottomScales}) {
        ForEachScale(container, [&](TCustomScale &scale) { scale.SetSettings(settings); });
    }
}

void TDXGraph::GridRedrawNeeded(TObject *)
{
    if (!FDestroying) {
        RedrawAll();
    }
}

void TDXGraph::GraphColorsChanged(TColorPool *)
{
    // One change for the lines.
    FLineColors.HoldChanges();
    // PoolColorsChanged makes the lines take their colours again, so it must not run between Clear
    // and Add, while the pool is empty.
    FLineColors.Clear();
    FLineColors.Add(GraphColorPool().Colors());
    FLineColors.ReleaseChanges();
}

} // namespace kelvara
