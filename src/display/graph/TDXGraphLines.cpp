// The graph's side of its lines: the line list, the update bracket's holds, the legend, the
// references' visibility and the sink container.

#include "common/TextTable.h"
#include "common/ui/CanvasDrawing.h"
#include "display/graph/DXViewRoutines.h"
#include "display/graph/LineNames.h"
#include "display/graph/TCursorWindowXY.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXGraph_p.h"
#include "display/graph/TGraphSignalCombiner.h"
#include "display/graph/TGridSettings.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/core/GraphActionTable.h"
#include "display/lines/LineDrawing.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TScalePopupMenuView.h"
#include "display/lines/TScaleSettings.h"
#include "display/lines/TSinkLine.h"
#include "foundation/IJXObject.h"
#include "foundation/TObjectReferences.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/IMIMO.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TImageGeneratorColoredResourceEMF.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_ContainerHint = 0x10027C;

// nearbyint follows the current rounding mode, by default to the nearest whole number with halves
// going to the even one: 2.5 gives 2 and 3.5 gives 4.
std::int32_t RoundHalfEven(double value)
{
    return static_cast<std::int32_t>(std::nearbyint(value));
}

// The signal of `sink`, after the graph's processing objects that feed it (depth first,
// each once).
void AddSignalGraph(const TDXGraph &graph, TCustomSignalCombiner &combiner, ISink *sink)
{
    const std::int32_t count = sink->GetSourceCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const TComPtr<ISource> source = sink->GetSource(i);
        const TComPtr<IMIMO> processing = source ? Query<IMIMO>(source.Get()) : nullptr;
        // Only blocks belonging to this graph are followed, so outside sources end the walk and
        // aren't added. A block that feeds two lines is found in the combiner the second time, and
        // its whole branch is skipped.
        if (processing && graph.HasSubObject(processing.Get())
            && combiner.IndexOfSubObject(processing.Get()) < 0) {
            if (const TComPtr<ISink> upstream = Query<ISink>(processing.Get())) {
                AddSignalGraph(graph, combiner, upstream.Get());
            }
        }
    }
    // Added after the recursion, so a block stands before whatever it feeds: for a line L fed by
    // F, the combiner gets F and then L.
    const TComPtr<ISignal> signal = Query<ISignal>(sink);
    if (signal && combiner.IndexOfSubObject(signal.Get()) < 0) {
        combiner.Add(signal.Get());
    }
}

} // namespace

// Line list.

std::int32_t TDXGraph::IndexOfLine(const TSinkLine &line) const
{
    // Compares addresses only and gives -1 for a line that isn't listed; callers use that to tell
    // whether a line still belongs to the graph.
    const auto it = std::find(FLines.begin(), FLines.end(), &line);
    return it == FLines.end() ? -1 : static_cast<std::int32_t>(it - FLines.begin());
}

void TDXGraph::RegisterLine(TSinkLine &line)
{
    // Registering a line twice changes nothing, which keeps each line at one place in the list.
    if (IndexOfLine(line) < 0) {
        FLines.push_back(&line);
        UpdateScrollBarEnabled();
        for (TJXAction *action : {acClear, acZoom, acAxisLayout}) {
            action->SetEnabled(true);
        }
    }
}

// A line that isn't listed is ignored. Otherwise the list is corrected first, since the menu, the
// actions and the legend are all brought up to date from what is left in it.
void TDXGraph::UnregisterLine(TSinkLine &line) noexcept
{
    const auto it = std::find(FLines.begin(), FLines.end(), &line);
    if (it == FLines.end()) {
        return;
    }
    // Logged before the erase, while the index still belongs to this line.
    LogLineRemoved(static_cast<std::int32_t>(it - FLines.begin()));
    FLines.erase(it);
    // During destruction only the list is kept right; the menus, actions and child windows used
    // below are left alone.
    if (FDestroying) {
        return;
    }
    UpdateReferenceMenu();
    UpdateClearAction();
    if (FLines.empty()) {
        ReleaseBackBuffer();
        acZoom->SetEnabled(false, "the graph has no lines");
        acAxisLayout->SetEnabled(false, "the graph has no lines");
        ResetZoom();
        UpdateScrollBarEnabled();
        if (FZeroCursor != nullptr) {
            FZeroCursor->Reposition(-1);
        }
    }
    // Deleting references stays offered while a reference line is left (none is without
    // lines).
    if (miDeleteRefs->isEnabled()) {
        miDeleteRefs->setEnabled(std::any_of(
            FLines.begin(), FLines.end(), [](TSinkLine *l) { return IsReferenceSink(l); }));
    }
    // Each line has a row in the legend, so removing one moves the rows below it, and everything
    // is redrawn.
    if (FSettings->ShowLegend()) {
        RedrawAll();
    }
    if (!FLines.empty()) {
        UpdateResetZoom();
    }
}

void TDXGraph::RedrawLines()
{
    // Works on a copy, so the loops keep their footing if a call alters FLines.
    const std::vector<TSinkLine *> lines = FLines;
    for (TSinkLine *line : lines) {
        line->SetOtherData();
    }
    // The lines take their data even when nothing is drawn. Drawing is left out for a hidden
    // window, and also when the draw rectangle already awaits a repaint.
    if (!WindowShown() || IsDrawRectInUpdateRegion()) {
        return;
    }
    WithBackBlitHeld([&] {
        for (TSinkLine *line : lines) {
            line->Redraw();
        }
    });
}

TComPtr<ISink> TDXGraph::NewLine()
{
    // LineClass, if set, is a factory that supplies a derived line class. The returned pointer
    // holds a reference, which the caller must keep while it works with the line.
    TSinkLine *line = LineClass ? LineClass(*this) : CreateObject<TSinkLine>(*this);
    return TComPtr<ISink>(static_cast<ISink *>(line));
}

void TDXGraph::FreeLines() noexcept
{
    // Each line leaves the list in its teardown.
    while (!FLines.empty()) {
        TSinkLine *line = FLines.back();
        line->Free();
        if (!FLines.empty() && FLines.back() == line) {
            FLines.pop_back();
        }
    }
}

TColor TDXGraph::TakePoolColor()
{
    return FLineColors.Get(-1);
}

void TDXGraph::ReturnPoolColor(TColor color) noexcept
{
    FLineColors.Return(color);
}

// What the lines tell.

void TDXGraph::LineColorChanged(TSinkLine &line)
{
    // The next erase must run in the colour the line was drawn in: everything is drawn anew.
    if (FDestroying) {
        return;
    }
    RedrawAll();
    // The pictures of the references made of the line or shown by it follow its colour.
    ReferenceLineColorChanged(line);
    UpdateReferenceMenu();
}

void TDXGraph::LineSourcesChanged(TSinkLine &line)
{
    // The make-reference entry of the line shows its new name.
    if (!FDestroying && FRefsMenu != nullptr) {
        const std::int32_t index = IndexOfLine(line);
        for (QAction *entry : FRefsMenu->actions()) {
            // Menu entries carry the index of their line as data. Separators are skipped first,
            // because an entry without data reads as 0 and would be taken for the first line. As
            // the numbers shift when a line leaves, UnregisterLine calls UpdateReferenceMenu.
            if (index >= 0 && !entry->isSeparator() && entry->data().toInt() == index) {
                entry->setText(ToQString(LineCaption(line)));
            }
        }
    }
    // A legend lists the sources' names.
    if (!FDestroying && IndexOfLine(line) >= 0 && FSettings->ShowLegend()) {
        RedrawAll();
    }
    if (!FDestroying && IndexOfLine(line) >= 0 && CursorWindowXY() != nullptr) {
        CursorWindowXY()->UpdateSourceNames();
    }
}

void TDXGraph::AddSubObject(IInterface *object)
{
    FSubObjects->Add(object);
}

bool TDXGraph::HasSubObject(IInterface *object) const
{
    return ListsObject(FSubObjects, object);
}

// Scales and drawing targets.

TCustomScale *TDXGraph::NewScale(TObjectPosition side)
{
    // The scale gets its side, handlers, popup, settings and grid before a container receives it.
    // DropScaleOfOtherGraph later loads the dragged scale's settings over the graph's defaults set
    // here.
    auto *scale = new TCoupledScale(*this, this);
    scale->SetSide(side);
    WatchChildMouseDown(*scale);
    scale->OnChanged = TNotifyEvent(this, &TDXGraph::ScaleChanged);
    scale->SetScalePopup(FCoupledScalePopup.get(), FCoupledScalePopupView);
    scale->SetSettings(FSettings->ScaleSettings());
    const bool bottom = side == TObjectPosition::opBottom;
    // The scale is handed an address inside FGrid, so FGrid must outlive it. Left and right scales
    // share the Y label; the bottom one uses the X label.
    scale->SetGridPos(bottom ? &FGrid.FrXLabel() : &FGrid.FrYLabel());
    (bottom                            ? FBottomScales
     : side == TObjectPosition::opLeft ? FLeftScales
                                       : FRightScales)
        ->InsertScale(scale);
    return scale;
}

TCustomScale *TDXGraph::BaseScale() const
{
    // Null as long as there is no bottom container.
    return FBottomScales != nullptr ? FBottomScales->GetScale(0) : nullptr;
}

void TDXGraph::UpdateContainerHint(TObject *container)
{
    auto *scales = dynamic_cast<TScaleContainer *>(container);
    if (scales == nullptr) {
        return;
    }
    bool coupled = false;
    for (std::int32_t i = 0; i < scales->ScaleCount(); ++i) {
        coupled = coupled || dynamic_cast<TCoupledScale *>(scales->GetScale(i)) != nullptr;
    }
    // One coupled scale is enough for the hint. Without any, the empty text removes a hint set
    // earlier.
    scales->setToolTip(coupled ? QString::fromStdU16String(UITexts.GetItem(JXID_ContainerHint))
                               : QString());
}

TBounds TDXGraph::RecordBounds() const
{
    // Without a scroll bar the range has a width of 1, not 0.
    return FScrollBar != nullptr ? FScrollBar->Bounds() : TBounds{0, 1};
}

bool TDXGraph::WindowShown() const
{
    return !FDestroying && isVisible();
}

TCanvas &TDXGraph::BackCanvas()
{
    // The buffer must exist first, since the canvas is made on it. The canvas is then kept between
    // calls and stays bound to that buffer object.
    EnsureBackBuffer();
    if (FBackCanvas == nullptr) {
        FBackCanvas = std::make_unique<TCanvas>(*FBackBuffer);
    }
    return *FBackCanvas;
}

TCanvas &TDXGraph::ScreenCanvas()
{
    // Noted whenever the canvas is handed out, because what the caller draws with it can't be seen
    // from here.
    NotePictureChanged();
    return Screen();
}

TColor TDXGraph::BackgroundColor() const
{
    return FSettings->BackGndColor();
}

bool TDXGraph::SmoothDrawing() const
{
    return FSettings->SmoothDrawing();
}

bool TDXGraph::ShowMarkers() const
{
    return FSettings->ShowMarkers();
}

WideString TDXGraph::SourceDisplayName(ISource *source)
{
    // The namespace is needed: the member hides the free function of the same name, and a plain
    // call would call itself without end.
    return kelvara::SourceDisplayName(source);
}

// Legend.

void TDXGraph::DrawLegend(TCanvas &canvas,
                          TPoint topLeft,
                          const TGraphSettings *looks,
                          bool framed) const
{
    const TGraphSettings &settings = looks != nullptr ? *looks : *FSettings;
    // The height of "A" is the unit of the layout: the marker is one unit wide, rows are 1.25
    // units apart and a frame adds half a unit on each side. For h = 16, framed, with three
    // captions 16 high, the height is 16 + 48 + 8 = 72, and rows start at 8, 28 and 48 below the
    // top.
    const double h = canvas.TextExtent(u"A").Y;
    const double m = framed ? 0.5 : 0;
    std::int32_t height = RoundHalfEven(2 * m * h);
    std::int32_t width = 0;
    for (TSinkLine *line : FLines) {
        const TPoint extent = canvas.TextExtent(LineCaption(*line));
        height += extent.Y;
        width = std::max(width, extent.X);
    }
    width += RoundHalfEven(h * (2 * m + 1.25));
    // One gap fewer than there are lines. The size becomes a double before the subtraction, as an
    // unsigned 0 - 1 would wrap to a huge number for an empty list.
    height += RoundHalfEven(0.25 * h * (static_cast<double>(FLines.size()) - 1));

    const TColor gridColor = settings.GridSettings().Color();
    canvas.Pen.Color = gridColor;
    canvas.Pen.Mode = TPenMode::pmCopy;
    canvas.Font.Color = gridColor;
    canvas.Brush.Style = TBrushStyle::bsClear;
    if (framed) {
        canvas.Pen.Style = TPenStyle::psDot;
        canvas.RoundRect({topLeft.X, topLeft.Y, topLeft.X + width, topLeft.Y + height}, 6, 6);
    }
    canvas.Pen.Style = TPenStyle::psSolid;

    // Hidden lines keep their rows empty.
    const auto rowY = [&](std::size_t i) {
        return topLeft.Y + RoundHalfEven(h * (m + 1.25 * static_cast<double>(i)));
    };
    const std::int32_t textX = topLeft.X + RoundHalfEven(h * (m + 1.25));
    // All captions are written before the first marker, because DrawLegendMarker may leave a solid
    // brush behind, and later text would be drawn with it instead of the clear one set above.
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (FLines[i]->Visible()) {
            canvas.TextOut(textX, rowY(i), LegendLineCaption(*FLines[i]));
        }
    }
    const std::int32_t markerX = topLeft.X + RoundHalfEven(h * m);
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (FLines[i]->Visible()) {
            DrawLegendMarker(
                canvas, *FLines[i], {markerX, rowY(i)}, static_cast<std::int32_t>(h), settings);
        }
    }
}

void TDXGraph::DrawLegendMarker(TCanvas &canvas,
                                const TSinkLine &line,
                                TPoint topLeft,
                                std::int32_t size,
                                const TGraphSettings &looks) const
{
    const TScaleSettings &scale = looks.ScaleSettings();
    const TColor color = scale.AlwaysUseDefaultColor() ? scale.DefaultTextColor() : line.Color();
    if (looks.ShowMarkers()) {
        canvas.Pen.Color = color;
        const std::uint32_t number = line.GetNumber();
        // Numbers count from 1 and repeat after 16: 1 gives index 0, 16 gives 15 and 17 gives 0
        // again. Adding 15 instead of taking away 1 keeps number 0 in range as well, at index 15.
        DrawMarker(LineMarkers[(number + 15) % 16],
                   canvas,
                   {topLeft.X + size / 2, topLeft.Y + size / 2},
                   size);
    } else {
        // Converted first, because the masks below need plain colour bytes. Each channel is
        // halved, cut to a whole number and shifted back, so 255 becomes 127 and the border is a
        // darker shade of the fill.
        const TColor rgb = ColorToRGB(color);
        const auto half = [rgb](int shift) {
            return static_cast<TColor>(((rgb >> shift) & 0xFF) * 0.5) << shift;
        };
        canvas.Pen.Color = half(0) | half(8) | half(16);
        canvas.Brush = {color, TBrushStyle::bsSolid};
        canvas.RoundRect({topLeft.X, topLeft.Y, topLeft.X + size, topLeft.Y + size}, 6, 6);
    }
}

// References and the sink container.

void TDXGraph::SetReferencesVisible(bool value)
{
    BeginUpdate();
    // The catch keeps the bracket balanced: EndUpdate runs once whether or not a line throws, and
    // the exception goes on to the caller.
    try {
        ShowReferencesState(value);
        const std::vector<TSinkLine *> lines = FLines;
        for (TSinkLine *line : lines) {
            // Lines without sources keep their visibility.
            if (line->GetSourceCount() > 0 && IsReferenceSink(line)) {
                line->SetVisible(value);
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TDXGraph::LineVisibilityChanged()
{
    bool any = false;
    bool shown = false;
    for (TSinkLine *line : FLines) {
        if (IsReferenceSink(line)) {
            any = true;
            shown = shown || line->Visible();
        }
    }
    // One visible reference out of several is enough to show the state as on. With no reference
    // lines there is nothing to judge by, and the button stays as it was.
    if (any) {
        ShowReferencesState(shown);
    }
}

void TDXGraph::ShowReferencesState(bool visible)
{
    // The image first: the check's change repaints the button, which takes the image then.
    acReferencesVisible->ImageIndex = ReferencesVisibleImage(visible);
    acReferencesVisible->setChecked(visible);
}

TComPtr<ISinkContainer> TDXGraph::GetSinkContainer()
{
    if (FSinkContainer) {
        // A pending container is given out once: the exchange empties the member, so the next call
        // builds a new one from the current lines.
        return std::exchange(FSinkContainer, nullptr);
    }
    return BuildSinkContainer();
}

TComPtr<ISinkContainer> TDXGraph::BuildSinkContainer()
{
    TGraphSignalCombiner *combiner = CreateObject<TGraphSignalCombiner>();
    // Taken straight after creation, so that a reference holds the combiner before any later call
    // can throw.
    const TComPtr<ISinkContainer> result = Query<ISinkContainer>(combiner->Self());
    const WideString name = GetGraphName();
    combiner->SetName(name);
    combiner->SetNameShort(name);
    combiner->SetNumber(static_cast<std::uint32_t>(FNumber));
    combiner->SetEmbedded(true);
    combiner->BeginUpdate();
    try {
        for (TSinkLine *line : FLines) {
            // The combiner follows the order of the lines, each preceded by those of its blocks
            // that aren't in it yet.
            AddSignalGraph(*this, *combiner, line);
        }
    } catch (...) {
        combiner->EndUpdate();
        throw;
    }
    combiner->EndUpdate();
    return result;
}

void TDXGraph::SetPendingSinkContainer(TComPtr<ISinkContainer> container)
{
    // Replaces a container that was set earlier and not yet fetched; GetSinkContainer hands this
    // one out at its next call.
    FSinkContainer = std::move(container);
}

} // namespace kelvara
