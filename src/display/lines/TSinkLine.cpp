/*
 * Draws one line of a graph from its signal sources and keeps it coupled to its scales.
 * SourceConnected sets the line up, and SourcesChanged turns source events into flags and a redraw
 * request. Redraw, ReleaseDraw and Draw then lead to DrawYt or DrawXYPicture. Three flags steer
 * that path: FOtherData marks new input, FErase a picture that has been drawn, and FJustErase a
 * removal without a new picture. While the hold count is above zero, requests draw nothing, and
 * the last EndUpdate catches up from the flags.
 */
#include "display/lines/TSinkLine.h"

#include "common/FieldReplace.h"
#include "common/SampleRoutines.h"
#include "common/TextTable.h"
#include "display/lines/LineChunks.h"
#include "display/lines/LineDrawing.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TLineGraph.h"
#include "display/lines/kernels/XYPoints.h"
#include "foundation/IHide.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/gui/SystemColors.h"
#include "platform/gui/TCanvas.h"
#include "platform/gui/TSurface.h"
#include "platform/rtl/NumberFormat.h"
#include "signals/IMIMO.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/TMarkScope.h"
#include "ui/base/TImageGeneratorColoredResourceEMF.h"
#include "ui/base/TJxImageList.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kelvara {

namespace {

constexpr std::uint32_t LineNameID = 0x1003DF;
constexpr std::uint32_t GraphNameID = 0x1003C7;

// New data, data size and sample frequency change the picture.
constexpr std::uint32_t RedrawFlags = ChangeNewData | ChangeDataSize | ChangeSampleFrequency;

// Counts a line's hold for the length of a scope, released on every way out.
class TLineHold
{
public:
    explicit TLineHold(TSinkLine &line) noexcept
        : FLine(line)
    {
        FLine.BeginUpdate();
    }
    // EndUpdate can draw, and drawing may throw. A destructor is noexcept by default, so without
    // noexcept(false) such an exception would end the program.
    ~TLineHold() noexcept(false) { FLine.EndUpdate(); }
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    TLineHold(const TLineHold &) = delete;
    TLineHold &operator=(const TLineHold &) = delete;

private:
    TSinkLine &FLine;
};

// The processing objects upstream of `sink` that `graph` holds, each once; the walk goes on
// through the sources of every object found.
void CollectHeldProcessing(const TLineGraph &graph,
                           ISink *sink,
                           std::vector<TComPtr<IHideNotify>> &found)
{
    const std::int32_t count = sink->GetSourceCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const TComPtr<ISource> source = sink->GetSource(i);
        const TComPtr<IMIMO> processing = source ? Query<IMIMO>(source.Get()) : nullptr;
        // An object the graph does not hold also ends the walk on its branch: whatever lies
        // upstream of it is not visited.
        if (!processing || !graph.HoldsSubObject(processing.Get())) {
            continue;
        }
        const TComPtr<IHideNotify> hide = Query<IHideNotify>(processing.Get());
        // The search keeps an object reached by two paths from being listed twice, and it also
        // stops the recursion if the sources form a loop.
        if (hide && std::find(found.begin(), found.end(), hide) == found.end()) {
            found.push_back(hide);
            CollectHeldProcessing(graph, processing.Get(), found);
        }
    }
}

} // namespace

// Each colour byte is 255 times a squared sine, and the three bytes use phases a sixth of a turn
// apart. Entry 0 gets 167 in the lowest byte, 3 in the middle one and 213 in the highest. The
// three squares sum to 1.5 at every angle, so the byte sum stays near 382 while the hue changes.
std::vector<TColor> LinePalette()
{
    std::vector<TColor> palette(256);
    const auto channel = [](double a, double phase) {
        const double s = std::sin(a + phase);
        return static_cast<TColor>(std::nearbyint(255 * s * s));
    };
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const double a = static_cast<double>(i) * 0.011260188722544062;
        palette[i] = channel(a, 2.199114857512855) + channel(a, 3.2463124087094526) * 256
                     + channel(a, 4.29350995990605) * 65536;
    }
    return palette;
}

TLineSourceInfo LineSourceInfo(ISource &source)
{
    TLineSourceInfo info;
    info.Data = source.GetDataPointer();
    info.DataSize = source.GetDataSize();
    info.DataTypeSI = static_cast<std::int32_t>(source.GetDataTypeSI());
    info.MinVal = source.GetMinVal();
    info.MaxVal = source.GetMaxVal();
    info.SampleFrequency = source.GetSampleFrequency();
    info.BinsPerHz = source.GetBinsPerHz();
    info.Domain = static_cast<std::int32_t>(source.GetDomain());
    info.PreSamples = source.GetPreSamples();
    info.StartVal = source.GetStartVal();
    return info;
}

TSinkLine::TSinkLine(TLineGraph &graph)
    : FGraph(&graph)
{
    FMultiConnect = true;
    FSupportedDataTypesSI = LineDataTypes;
    DrawStyle = graph.LineDrawStyle();
}

TSinkLine::~TSinkLine() = default;

void TSinkLine::AfterConstruction()
{
    TSignalInterfaced::AfterConstruction();
    EventSink().SetWaitOnAll(true);
    SetNameID(LineNameID);
    // An XY line takes Y data from source 0, X data from source 1 and, optionally, palette indexes
    // from source 2, as DrawXY reads them.
    if (FGraph->GraphType() == gtXY) {
        SetMaxSourceCount(3);
    }
    // A line created during a graph update starts with one hold, so it does not draw until a
    // matching EndUpdate.
    if (FGraph->IsUpdating()) {
        BeginUpdate();
    }
    FGraph->RegisterLine(*this);
}

void TSinkLine::BeforeDestruction() noexcept
{
    if (!FLineDestroying) {
        // Set before anything is undone, because the calls below can lead back to Draw, which
        // returns at once when it sees this flag. It also makes a second run skip the teardown.
        FLineDestroying = true;
        FGraph->UnregisterLine(*this);
        GiveBackPoolColor();
        FreeDrawBuffer();
        FDrawMinMax = {};
        for (std::int32_t slot = 0; slot < 2; ++slot) {
            if (TCoupledScale *scale = CoupledScale(slot)) {
                Disconnect(scale);
            }
        }
        // Disconnect above handles coupled scales only. This also clears a slot that holds another
        // kind of scale.
        FScales = {};
    }
    TSignalInterfaced::BeforeDestruction();
}

TCustomSignal *TSinkLine::NewInstance() const
{
    return CreateObject<TSinkLine>(*FGraph);
}

TCustomScale *TSinkLine::GetScale(std::int32_t index)
{
    return index == 0 || index == 1 ? FScales[static_cast<std::size_t>(index)] : nullptr;
}

void TSinkLine::SetScale(std::int32_t index, TCustomScale *scale) noexcept
{
    if (index == 0 || index == 1) {
        FScales[static_cast<std::size_t>(index)] = scale;
    }
}

TCoupledScale *TSinkLine::CoupledScale(std::int32_t index) const
{
    return index == 0 || index == 1
               ? dynamic_cast<TCoupledScale *>(FScales[static_cast<std::size_t>(index)])
               : nullptr;
}

bool TSinkLine::Connect(TCoupledScale *aScale)
{
    // While a scale is taking this line, a nested call changes nothing and reports success; the
    // outer call finishes the coupling.
    if (FConnectingScale) {
        return true;
    }
    if (aScale == nullptr) {
        return false;
    }
    const TMarkScope guard(FConnectingScale);

    const auto slot = static_cast<std::size_t>(aScale->Slot());
    bool result = true;
    if (FScales[slot] != aScale) {
        const bool held = aScale->HoldCount() > 0;
        // The scale already stands in the slot while it takes the line, so that what it
        // does with the line (taking its source, inserting a logarithm block) sees it there
        // as when the scale couples first.
        TCustomScale *const previous = FScales[slot];
        FScales[slot] = aScale;
        result = aScale->Connect(this);
        // The old scale goes back into the slot for two reasons: a refused coupling then leaves
        // the line as it was, and Disconnect below finds a scale by looking through the slots.
        FScales[slot] = previous;
        if (result) {
            if (held) {
                // The new scale's hold is taken before the old one's is released. If both are
                // held, the count goes 1, 2, 1 and never reaches 0, so the line does not draw
                // halfway through the exchange.
                BeginUpdate();
            }
            if (TCoupledScale *old = CoupledScale(static_cast<std::int32_t>(slot))) {
                Disconnect(old);
            }
            FScales[slot] = aScale;
        }
    }
    if (FGraph->ShowsHCursors()) {
        FGraph->UpdateHCursors();
    }
    return result;
}

void TSinkLine::Disconnect(TCoupledScale *aScale)
{
    for (std::size_t slot = 0; slot < FScales.size(); ++slot) {
        if (aScale != nullptr && FScales[slot] == aScale) {
            // A held scale accounts for one hold on the line, taken in Connect, which must be
            // returned when the two part.
            if (aScale->HoldCount() > 0) {
                EndUpdate();
            }
            // The slot is emptied before the scale is told, so a call back into Disconnect for the
            // same scale finds nothing more to do.
            FScales[slot] = nullptr;
            aScale->Disconnect(this);
            return;
        }
    }
}

bool TSinkLine::Compatible(ISource *aSource)
{
    // The mask shrinks with each connected source, so a further source must share a data type with
    // those already there.
    return aSource != nullptr && (aSource->GetDataTypeSI() & FSupportedDataTypesSI) != 0
           && TCustomSink::Compatible(aSource);
}

void TSinkLine::GiveBackPoolColor() noexcept
{
    // The flag limits the return to once per colour taken. FColor must still hold the pool colour
    // here, so callers run this before SetColor.
    if (FGotSharedColor) {
        FGotSharedColor = false;
        FGraph->ReturnPoolColor(FColor);
    }
}

void TSinkLine::AssignColor()
{
    if (GetSourceCount() == 0) {
        return;
    }
    const std::int32_t sourceColor = GetSource(0)->GetColor();
    // A source that asks for a pool colour gets one just once; a later colour event leaves the
    // line with the colour it already took.
    if (sourceColor != LinePoolColor) {
        GiveBackPoolColor();
        SetColor(static_cast<TColor>(sourceColor));
    } else if (!FGotSharedColor) {
        SetColor(FGraph->TakePoolColor());
        FGotSharedColor = true;
    }
}

void TSinkLine::SetColor(TColor value)
{
    if (!Replace(FColor, value)) {
        return;
    }
    FImageIndex = GlobalImages().IndexOf(
        std::make_unique<TImageGeneratorColoredResourceEMF>("EMF_MISCCOLORED_LINE", value));
    for (std::int32_t slot = 0; slot < 2; ++slot) {
        if (TCoupledScale *scale = CoupledScale(slot)) {
            scale->LineColorChanged(*this);
        }
    }
    FGraph->LineColorChanged(*this);
    // An XY picture is kept in a buffer with its colours already in it, and Draw skips a picture
    // that is up to date. Marking the data as new forces it to be rendered again.
    if (FGraph->GraphType() == gtXY) {
        FOtherData = true;
    }
    Redraw();
}

void TSinkLine::SetVisible(bool value)
{
    if (!Replace(FVisible, value)) {
        return;
    }
    FGraph->InvalidateGraph();
    if (value) {
        // A pure erase in DrawYt also ends with FErase set. Without this reset, the first draw
        // after showing would try to remove a picture that is no longer there.
        FErase = false;
    } else {
        // Draw ignores a hidden line unless this flag is set, so it is what lets the old picture
        // be removed.
        FJustErase = true;
    }
    Redraw();
}

void TSinkLine::FillColorArray()
{
    FColorArray = LinePalette();
}

std::uint32_t TSinkLine::GetNumber() const
{
    return static_cast<std::uint32_t>(FGraph->IndexOfLine(*this) + 1);
}

// Unless nfNoPrefix is given, the graph's name and a point come first. The graph with index 0 is
// shown with number 1, and nfNoNumber leaves the number out.
WideString TSinkLine::GetName(std::int32_t nDepth, TNameFlags options) const
{
    const WideString name = TCustomSink::GetName(nDepth, options);
    if (options.Contains(TNameFlag::nfNoPrefix)) {
        return name;
    }
    WideString graphName = UITexts.GetItem(GraphNameID);
    if (!options.Contains(TNameFlag::nfNoNumber)) {
        graphName += IntToStr(FGraph->GraphIndex() + 1);
    }
    return graphName + u"." + name;
}

void TSinkLine::SourceConnected()
{
    // Colour, scale and data changes below each ask for a redraw; the hold gathers them into one
    // decision at the end of the scope.
    TLineHold hold(*this);
    FJustErase = false;
    const std::int32_t count = GetSourceCount();
    const TComPtr<ISource> newest = GetSource(count - 1);
    FSupportedDataTypesSI &= newest->GetDataTypeSI();
    if (count == 1) {
        AssignColor();
    } else if (count == 3) {
        FillColorArray();
    }
    if (count <= 2) {
        // Source 0 belongs to scale slot 0 and source 1 to slot 1. A third source only supplies
        // colours and has no scale.
        if (TCoupledScale *scale = CoupledScale(count - 1)) {
            scale->LineSourceAdded(*this);
        }
    }
    if (FLoadedFromStream && count == 1 && FScales[0] == nullptr) {
        if (GetMaxSourceCount() == 1) {
            FLoadedFromStream = false;
        }
        // The first half of the loaded lines goes left, the rest right; a line beyond the
        // loaded ones goes right too.
        TObjectPosition side = TObjectPosition::opLeft;
        const std::int32_t loaded = FGraph->LoadedLineCount();
        if (loaded > 0) {
            const double position = FGraph->IndexOfLine(*this);
            // With four loaded lines, indexes 0 to 3 give 0.025, 0.275, 0.525 and 0.775, so two go
            // left and two right. The added 0.1 matters at the middle: 2 / 4 is exactly 0.5, which
            // nearbyint rounds to the even 0 in the default mode, and that line would go left.
            side = std::nearbyint((position + 0.1) / loaded) >= 1 ? TObjectPosition::opRight
                                                                  : TObjectPosition::opLeft;
        }
        (void)Connect(dynamic_cast<TCoupledScale *>(FGraph->NewScale(side)));
        if (FScales[0] != nullptr) {
            // The range read by LoadData can be applied only now, since the scale did not exist at
            // that time.
            FScales[0]->SetMinMax(FVisibleBounds);
        }
    }
    if (FLoadedFromStream && count == 2 && FScales[1] == nullptr) {
        if (GetMaxSourceCount() <= 2) {
            FLoadedFromStream = false;
        }
        (void)Connect(dynamic_cast<TCoupledScale *>(FGraph->NewScale(TObjectPosition::opBottom)));
    }
    EventSink().PretendChanges(newest.Get(), 0xFFFFFFFF);
    FGraph->LineSourceConnected(*this);
    TCustomSink::SourceConnected();
}

void TSinkLine::SourceDisconnecting(std::int32_t nIndex)
{
    // Holds a reference for the whole call, so the line is not freed while the scale, the graph
    // and the base class are still working with it.
    const TComPtr<IInterface> keepAlive(Self());
    if (FGraph->GraphType() != gtXY && FVisible) {
        // Erased while the source and scales are still attached, before the notifications below
        // start taking them away.
        Erase();
    }
    if (TCoupledScale *scale = CoupledScale(nIndex)) {
        scale->LineSourceDisconnecting(*this, nIndex);
    }
    FGraph->LineSourceDisconnecting(*this, nIndex);
    // A line cannot go on without its Y source, nor an XY line without its X source. Losing only
    // the colour source leaves it alive.
    if (nIndex == 0 || (nIndex == 1 && FGraph->GraphType() == gtXY)) {
        FDestoyAfterDisconnect = true;
    }
    std::vector<TComPtr<IHideNotify>> upstream;
    if (!FRewiring) {
        // Collected before the base class lets go, because the walk starts from this line's
        // sources. The notices follow afterwards, when the connection has been given up.
        CollectHeldProcessing(*FGraph, this, upstream);
    }
    TCustomSink::SourceDisconnecting(nIndex);
    for (const auto &processing : upstream) {
        processing->HideNotify();
    }
}

void TSinkLine::SourceDisconnected()
{
    const TComPtr<IInterface> keepAlive(Self());
    FGraph->LineSourceDisconnected(*this);
    const std::int32_t count = GetSourceCount();
    if (count == 0) {
        // With no sources left, the narrowed mask opens up again; otherwise the next source would
        // be judged by types of sources long gone.
        FSupportedDataTypesSI = LineDataTypes;
    }
    if (count < 3) {
        FColorArray.clear();
    }
    // The flag set in SourceDisconnecting makes the loss of a required source take the remaining
    // ones with it.
    if (FDestoyAfterDisconnect && count > 0) {
        (void)DisconnectSources();
    }
    TCustomSink::SourceDisconnected();
}

void TSinkLine::DisconnectSourcesRewiring()
{
    // While marked, SourceDisconnecting collects no upstream objects, so none of them receives
    // HideNotify.
    const TMarkScope guard(FRewiring);
    (void)DisconnectSources();
}

void TSinkLine::SourcesChanged(TObject * /*sender*/)
{
    TLineHold hold(*this);
    TSourceEventsMultiSink &events = EventSink();
    const std::uint32_t changes = events.GetORedChanges();
    if ((changes & ChangeName) != 0) {
        for (std::int32_t slot = 0; slot < 2; ++slot) {
            if (TCoupledScale *scale = CoupledScale(slot)) {
                scale->LineNameChanged(*this);
            }
        }
        FGraph->LineSourcesChanged(*this);
        events.ClearChanges(ChangeName);
    }
    if ((changes & ChangeColor) != 0) {
        AssignColor();
        events.ClearChanges(ChangeColor);
    }
    if ((changes & RedrawFlags) != 0) {
        // Must be set before the redraw request: DrawYt recalculates its columns only for new
        // data, and the closing hold checks this flag to decide whether to draw.
        FOtherData = true;
        Redraw();
        events.ClearChanges();
    }
}

std::uint32_t TSinkLine::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::LoadData(aIFF, aChunk, dwOptions);
    FLoadedFromStream = true;
    const TLineFields fields = ReadLineFields(aIFF, aChunk);
    FVisibleBounds = fields.VisibleRange;
    SetVisible(fields.Visible);
    // There are three cases: the pool marker takes a colour unless the line already has one, a
    // plain colour replaces the current one, and a missing colour changes nothing.
    if (fields.Color == LinePoolColor) {
        if (!FGotSharedColor) {
            SetColor(FGraph->TakePoolColor());
            FGotSharedColor = true;
        }
    } else if (fields.Color) {
        GiveBackPoolColor();
        SetColor(static_cast<TColor>(*fields.Color));
    }
    return result;
}

std::uint32_t TSinkLine::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::SaveData(aIFF, aChunk, dwOptions);
    WriteLineFields(aIFF,
                    aChunk,
                    FVisible,
                    FGotSharedColor ? LinePoolColor : static_cast<std::int32_t>(FColor));
    return result;
}

// Drawing.

bool TSinkLine::DrawSuppressed() const
{
    return !FGraph->WindowShown() || FGraph->PaintPending();
}

void TSinkLine::ReleaseDraw(bool onlyWhenNeeded)
{
    // At the end of a hold, nothing is done if the data is unchanged, no removal is waiting and
    // the picture is already drawn.
    if (onlyWhenNeeded && !FOtherData && !FJustErase && FErase) {
        return;
    }
    // The flags stay as they are on this way out, so the outstanding work is still known to a
    // later draw.
    if (DrawSuppressed()) {
        return;
    }
    if (FGraph->DrawOnlyOnPaint()) {
        // The whole graph is repainted instead, so no separate removal is needed. With the flag
        // cleared, Draw passes over a hidden line.
        FJustErase = false;
        FGraph->InvalidateGraph();
    } else {
        Draw();
    }
}

void TSinkLine::EndUpdate()
{
    // The first test keeps an unmatched EndUpdate from taking the count below zero.
    if (FHoldCount > 0 && --FHoldCount == 0) {
        ReleaseDraw(true);
    }
}

void TSinkLine::Redraw()
{
    if (FHoldCount == 0) {
        ReleaseDraw(false);
    }
}

void TSinkLine::Erase()
{
    if (FHoldCount == 0 && !DrawSuppressed()) {
        FJustErase = true;
        Redraw();
        // Drawing sets FErase again, so it is cleared afterwards to record that no picture is left
        // to remove.
        FErase = false;
    }
}

TLineDrawSettings TSinkLine::DrawSettings() const
{
    TLineDrawSettings settings;
    settings.DrawStyle = DrawStyle;
    settings.GraphType = FGraph->GraphType();
    // The X range comes from the graph's base scale, the Y range from the line's own slot 0.
    // Without a scale, the matching Has flag and values keep their defaults.
    if (const TCustomScale *x = FGraph->BaseScale()) {
        settings.HasXScale = true;
        settings.XMinVal = x->MinVal();
        settings.XMaxVal = x->MaxVal();
        settings.XBounds = x->Bounds();
        settings.XAxisType = x->AxisType();
    }
    if (const TCustomScale *y = FScales[0]) {
        settings.HasYScale = true;
        settings.YMinVal = y->MinVal();
        settings.YMaxVal = y->MaxVal();
        settings.YBounds = y->Bounds();
    }
    return settings;
}

void TSinkLine::Draw()
{
    if (FLineDestroying || Destroying() || (!FVisible && !FJustErase)) {
        return;
    }
    if (FGraph->GraphType() != gtXY) {
        // An XY line needs both Y and X, and is rendered only for new data, a removal or a picture
        // not yet drawn.
        DrawYt();
    } else if (GetSourceCount() >= 2 && (FOtherData || FJustErase || !FErase)) {
        DrawXYPicture();
    }
    FJustErase = false;
}

void TSinkLine::DrawYt()
{
    const bool backBuffer = FGraph->DrawOnlyOnPaint();
    const TRect drawRect = FGraph->DrawRect();
    // The right and bottom edges belong to the rectangle, so Left 10 and Right 109 give a width of
    // 100.
    const std::int32_t w = drawRect.Right - drawRect.Left + 1;
    const std::int32_t h = drawRect.Bottom - drawRect.Top + 1;
    TCanvas &canvas = backBuffer ? FGraph->BackCanvas() : FGraph->ScreenCanvas();
    const TPoint origin = backBuffer ? TPoint{0, 0} : drawRect.TopLeft();

    if (!FJustErase && GetSourceCount() == 1 && FOtherData) {
        // The lower limit matters because a negative width cast to size_t would become a huge
        // column count.
        const auto columns = static_cast<std::size_t>(std::max(w - 1, 0));
        if (FDrawMinMax[0].size() != columns) {
            // Both sets are emptied on a new width, so columns of the old size are not carried
            // over.
            FDrawMinMax[0].assign(columns, EmptyColumn);
            FDrawMinMax[1].assign(columns, EmptyColumn);
        }
        CalculateDrawArray(FDrawMinMax, h - 1, LineSourceInfo(*GetSource(0)), DrawSettings());
        FOtherData = false;
    } else if (backBuffer && FErase && !FJustErase) {
        FDrawMinMax[0] = FDrawMinMax[1];
    }

    const TPen savedPen = canvas.Pen;
    canvas.Pen.Style = TPenStyle::psSolid;
    if (FGraph->DrawXOR() || !FGraph->DrawOnlyOnPaint()) {
        canvas.Pen.Mode = TPenMode::pmXor;
        // XOR with this pen turns background into line colour and a second pass turns it back.
        // Colour 0x0000FF on 0x202020 gives pen 0x2020DF; the first pass shows 0x0000FF, the next
        // restores 0x202020.
        canvas.Pen.Color = ColorToRGB(FColor) ^ ColorToRGB(FGraph->BackgroundColor());
    } else {
        canvas.Pen.Mode = TPenMode::pmCopy;
        canvas.Pen.Color = FColor;
    }
    const TPoint savedOrigin = canvas.Origin();
    canvas.SetOrigin({savedOrigin.X + origin.X, savedOrigin.Y + origin.Y});
    const bool erase = FErase && !FJustErase;
    DrawColumns(canvas, FDrawMinMax, erase, FGraph->SmoothDrawing());
    if (FGraph->ShowMarkers()) {
        DrawMarkers(canvas, FDrawMinMax, erase, GetNumber(), FGraph->LineCount());
    }
    // The canvas belongs to the graph and is used beyond this line, so origin and pen are put
    // back.
    canvas.SetOrigin(savedOrigin);
    canvas.Pen = savedPen;
    FErase = true;
    if (backBuffer) {
        FGraph->RequestBackBlit();
    }
}

void TSinkLine::FreeDrawBuffer() noexcept
{
    FDrawBuffer.reset();
}

void TSinkLine::CheckDrawBuffer()
{
    const TRect r = FGraph->DrawRect();
    const std::int32_t w = r.Right - r.Left + 1;
    const std::int32_t h = r.Bottom - r.Top + 1;
    if (!FDrawBuffer || FDrawBuffer->Width() != w || FDrawBuffer->Height() != h) {
        FDrawBuffer = std::make_unique<TSurface>(std::max(w, 0), std::max(h, 0));
        // A new surface holds no picture yet, so the tiles recorded for the old one no longer
        // apply. DrawXYPicture therefore calls this before it reads the tiles.
        FDrawnTiles.Reset(FDrawBuffer->Width(), FDrawBuffer->Height());
    }
}

void TSinkLine::DrawXYPicture()
{
    TSurface *target = FGraph->BackCanvas().Surface();
    if (target == nullptr) {
        return;
    }
    CheckDrawBuffer();
    // The picture is black outside its drawn tiles, so the passes over the whole picture
    // (XOR out, clear, XOR in) need only go over those.
    const std::vector<TRect> before = FDrawnTiles.Rects();
    // The tiles of the old and of the new picture: the only part of the back buffer that
    // changes, and so the only part the window needs.
    TDrawnTiles changed = FDrawnTiles;
    if (FErase) {
        // Removes the old picture by XORing it in again, which works only while the buffer still
        // holds exactly what was drawn; clearing it has to wait until after this.
        target->BlockTransfers(before, TBlockOp::boSourceInvert, &FDrawBuffer->Image());
    }
    if (!FJustErase) {
        FDrawBuffer->BlockTransfers(before, TBlockOp::boBlackness);
        FDrawnTiles.Clear();
        TCanvas canvas(*FDrawBuffer);
        canvas.Pen.Style = TPenStyle::psSolid;
        // Within the buffer the pen copies, so segments that cross do not cancel each other. The
        // XOR happens once, when the finished picture goes to the back buffer.
        canvas.Pen.Mode = TPenMode::pmCopy;
        canvas.Pen.Color = ColorToRGB(FColor) ^ ColorToRGB(FGraph->BackgroundColor());
        DrawXY(canvas, {0, 0, FDrawBuffer->Width() - 1, FDrawBuffer->Height() - 1}, &FDrawnTiles);
        target->BlockTransfers(
            FDrawnTiles.Rects(), TBlockOp::boSourceInvert, &FDrawBuffer->Image());
        changed.Include(FDrawnTiles);
        FOtherData = false;
    }
    FGraph->RequestBackBlitOf(changed.Rects());
    FErase = true;
}

void TSinkLine::DrawXY(TCanvas &canvas, const TRect &rect, TDrawnTiles *drawn)
{
    if (GetSourceCount() < 2) {
        return;
    }
    const auto axis = [](ISource &source, const TCustomScale *scale) {
        TXYAxis a;
        a.Data = source.GetDataPointer();
        a.DataSize = source.GetDataSize();
        a.SampleFrequency = source.GetSampleFrequency();
        a.SourceMin = source.GetMinVal();
        a.SourceMax = source.GetMaxVal();
        if (scale != nullptr) {
            a.HasScale = true;
            a.ScaleMin = scale->MinVal();
            a.ScaleMax = scale->MaxVal();
            a.ScaleBounds = scale->Bounds();
        }
        return a;
    };
    const TComPtr<ISource> y = GetSource(0);
    const TComPtr<ISource> x = GetSource(1);
    TXYInput input;
    input.DataTypeSI = y->GetDataTypeSI();
    input.Y = axis(*y, FScales[0]);
    input.X = axis(*x, FScales[1]);
    // Colour data is passed on only with a full palette, since the steps index FColorArray
    // directly.
    if (GetSourceCount() >= 3 && FColorArray.size() == 256) {
        input.ColorData = GetSource(2)->GetDataPointer();
    }
    input.Record = FGraph->RecordBounds();
    input.Rect = rect;
    input.Style = DrawStyle;
    const TColor penColor = canvas.Pen.Color;
    for (const TXYStep &step : XYSteps(input)) {
        switch (step.Kind) {
        case TXYStep::TKind::Move:
            canvas.MoveTo(step.X, step.Y);
            break;
        case TXYStep::TKind::Line: {
            canvas.Pen.Color =
                step.Palette >= 0 ? FColorArray[static_cast<std::size_t>(step.Palette)] : penColor;
            // Read before LineTo, which moves the pen to the end point; the tiles need both ends
            // of the segment.
            const TPoint from = canvas.PenPos();
            canvas.LineTo(step.X, step.Y);
            if (drawn != nullptr) {
                drawn->Mark(from.X, from.Y, step.X, step.Y);
            }
            break;
        }
        case TXYStep::TKind::Dot:
            canvas.SetPixel(step.X, step.Y, FColor);
            if (drawn != nullptr) {
                drawn->Mark(step.X, step.Y, step.X, step.Y);
            }
            break;
        }
    }
    canvas.Pen.Color = penColor;
}

constinit const TPublishedClass TSinkLine::Published{&TCustomSink::Published, {}, {}};

} // namespace kelvara
