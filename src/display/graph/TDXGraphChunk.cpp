// Saving a graph into its chunk group and loading it back: its own fields, its scale
// containers, the cursor fields and its sink container with the lines.
#include "chunkfiles/IFFOwnGroup.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "display/graph/TAlignContainer.h"
#include "display/graph/TCursorWindow.h"
#include "display/graph/TCursorWindowXY.h"
#include "display/graph/TCustomComment.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXGraph_p.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSignalCombiner.h"
#include "display/graph/TGraphUpdateScope.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/core/GraphChunks.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "display/lines/TSourceScale.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/IMIMO.h"
#include "signals/IMSMO.h"
#include "signals/ISink.h"
#include "signals/TAvailableSignals.h"
#include "signals/TCustomMSMO.h"
#include "ui/base/TJXAction.h"

#include <algorithm>
#include <initializer_list>

namespace kelvara {

std::int32_t TDXGraph::SaveToIFFStream(TIFFStream *iff,
                                       PChunkItem &chunk,
                                       bool &bParentChunk,
                                       std::uint32_t options)
{
    // From here on `chunk` stands for the graph's own group, into which all the parts below are
    // written.
    OpenOwnGroup(iff, chunk, bParentChunk, GraphGroupTypeID);
    TGraphFields fields;
    fields.Number = static_cast<std::uint32_t>(FNumber);
    fields.GraphType = FGraphType;
    fields.InsideWindow = FView != nullptr && FView->isAncestorOf(this);
    const QWidget *parent = parentWidget();
    if (fields.InsideWindow) {
        // Inside the view the place is relative to the layout container, so its ID and the
        // alignment are stored too. Right and bottom are exclusive: x 10 and width 100 give 110.
        fields.ParentID = FView->LayoutControlID(*parent);
        fields.Align = static_cast<std::uint16_t>(ControlAlign(*this));
        fields.Bounds = {x(), y(), x() + width(), y() + height()};
    } else if (parent != nullptr) {
        // Outside the view the bounds are those of the parent, not of the graph. A graph without a
        // parent keeps the default bounds.
        const QRect frame = parent->geometry();
        fields.Bounds = {
            frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    }
    fields.ShowZeroH = FShowZeroH;
    fields.SnapVCursors = FSnapVCursors;
    fields.ShowControls = FShowControls;
    fields.ReferencesVisible = ReferencesVisible();
    fields.DrawStyle = FDrawStyle;
    fields.SmoothDrawing = FSettings->SmoothDrawing();
    fields.ScrollWindow = RecordBounds();
    WriteGraphFields(iff, chunk, fields);

    for (TScaleContainer *container : {FLeftScales, FRightScales, FBottomScales}) {
        // The callee takes the chunk and the flag by reference and may change them. Each part gets
        // its own copies, so that the next one starts from the graph's group again.
        PChunkItem containerChunk = chunk;
        bool containerParent = true;
        container->SaveToIFFStream(iff, containerChunk, containerParent, options);
    }
    for (TCustomComment *comment : FComments) {
        PChunkItem commentChunk = chunk;
        bool commentParent = true;
        (void)SaveCommentToIFF(*comment, iff, commentChunk, commentParent, options);
    }
    const auto positions = [](const auto &pair) {
        // A cursor that does not exist leaves its entry as it is in NoCursorPair.
        TCursorPair p = NoCursorPair;
        for (std::size_t i = 0; i < 2; ++i) {
            if (pair[i] != nullptr) {
                p[i] = pair[i]->Position();
            }
        }
        return p;
    };
    TGraphCursorFields cursors;
    cursors.ShowVCursors = FShowVCursors;
    // The live places and the last kept ones are both passed, because hidden cursors may have no
    // live place to store.
    cursors.VCursors =
        SavedCursorPair(FShowVCursors, positions(FVCursors), FVCursorsLastPosition);
    cursors.ShowHCursors = FShowHCursors;
    cursors.HCursors = SavedHCursorPair(
        FShowHCursors, positions(FHCursors), FHCursorsLastPosition, FVerticalRange);
    WriteGraphCursorFields(iff, chunk, cursors);

    if (TCursorWindow *window = CursorWindow()) {
        PChunkItem windowChunk = chunk;
        bool windowParent = true;
        (void)window->SaveToIFFStream(iff, windowChunk, windowParent, options);
        // The positions belong in the window's group. If the flag is still set after the save,
        // there is no such group in windowChunk and they are left out.
        if (FShowVCursors && !windowParent) {
            const TCursorPair v = positions(FVCursors);
            WriteCursorWindowVCursors(iff, windowChunk, {v[0], v[1]});
        }
    } else if (TCursorWindowXY *xy = CursorWindowXY()) {
        PChunkItem windowChunk = chunk;
        bool windowParent = true;
        (void)xy->SaveToIFFStream(iff, windowChunk, windowParent, options);
    }

    // The container is built for this save. A loading graph reads it back from the same chunk as
    // its own fields.
    const TComPtr<ISinkContainer> sinks = BuildSinkContainer();
    if (const TComPtr<IMSMO> group = Query<IMSMO>(sinks.Get())) {
        PChunkItem groupChunk = chunk;
        bool groupParent = false;
        (void)group->SaveToIFFStream(iff, groupChunk, groupParent, options);
    }
    return 0;
}

namespace {

// A line has no class here and would fall into the default, which gives the log class.
// CreateSubObject therefore handles lines before it asks.
const TGUID &ClassOfBlock(TGraphSubObjectKind kind)
{
    switch (kind) {
    case TGraphSubObjectKind::gskMemHold:
        return MemHoldClassID;
    case TGraphSubObjectKind::gskMemHold2:
        return MemHold2ClassID;
    case TGraphSubObjectKind::gskMemHold3:
        return MemHold3ClassID;
    default:
        return LogClassID;
    }
}

// The first coupled scale of the containers, in order, whose loaded line numbers hold `n`.
TCoupledScale *FindScaleOfLine(std::initializer_list<const TScaleContainer *> containers,
                               std::int32_t n)
{
    // Once set, `found` blocks later matches, though the walk still visits the remaining scales.
    // If a left scale holds {0, 2} and a right one {1, 2}, then 2 gives the left scale; a number
    // that nobody holds gives null.
    TCoupledScale *found = nullptr;
    for (const TScaleContainer *container : containers) {
        ForEachScale(container, [&found, n](TCustomScale &each) {
            auto *scale = dynamic_cast<TCoupledScale *>(&each);
            if (found == nullptr && scale != nullptr) {
                const std::vector<std::int32_t> &numbers = scale->LineNumbers();
                if (std::find(numbers.begin(), numbers.end(), n) != numbers.end()) {
                    found = scale;
                }
            }
        });
    }
    return found;
}

} // namespace

// Hands the scale containers and sub-objects of the graph's group to the graph.
class TDXGraph::TChunkLoader final : public IGraphLoadTarget
{
public:
    explicit TChunkLoader(TDXGraph &graph)
        : FGraph(graph)
    {}

    void LoadScaleContainer(TScaleContainerSide side,
                            TIFFStream *iff,
                            PChunkItem group,
                            std::uint32_t options) override
    {
        TScaleContainer *container = side == TScaleContainerSide::scsBottom ? FGraph.FBottomScales
                                     : side == TScaleContainerSide::scsLeft ? FGraph.FLeftScales
                                                                            : FGraph.FRightScales;
        // While it loads, the container asks the graph's ScaleNeeded for each scale it has to
        // create. The handler is set for this time only and is taken back on an exception as well.
        container->OnScaleNeeded = TScaleNeededEvent(&FGraph, &TDXGraph::ScaleNeeded);
        try {
            (void)container->LoadFromIFFStream(iff, group, options);
        } catch (...) {
            container->OnScaleNeeded = {};
            throw;
        }
        container->OnScaleNeeded = {};
    }

    void LoadComment(TIFFStream *iff, PChunkItem group, std::uint32_t options) override
    {
        (void)FGraph.AddCommentFromIFF(iff, group, options);
    }

    void LoadCursorWindow(TIFFStream *iff, PChunkItem group, std::uint32_t options) override
    {
        // Fills the window that is already open and ignores the group if there is none.
        // LoadCursors therefore opens the value window before it calls this.
        if (TCursorWindow *window = FGraph.CursorWindow()) {
            (void)window->LoadFromIFFStream(iff, group, options);
        } else if (TCursorWindowXY *xy = FGraph.CursorWindowXY()) {
            (void)xy->LoadFromIFFStream(iff, group, options);
        }
    }

    TComPtr<ISignal> CreateSubObject(TGraphSubObjectKind kind,
                                     std::optional<std::uint32_t> lineNumber,
                                     TIFFStream *iff,
                                     PChunkItem chunk,
                                     std::uint32_t options) override
    {
        if (kind != TGraphSubObjectKind::gskLine) {
            // Made without owner by the registered block class; none registered, none made.
            TComPtr<ISignal> block = GetAvailableSignals().CreateSignal(ClassOfBlock(kind));
            if (block) {
                (void)block->LoadFromIFFStream(iff, chunk, options);
            }
            return block;
        }
        // The graph makes the line itself, so it is not looked up among the registered classes as
        // the blocks are.
        const TComPtr<ISink> sink = FGraph.NewLine();
        ++FGraph.FLinesLoaded;
        auto *line = static_cast<TSinkLine *>(sink.Get());
        (void)line->LoadFromIFFStream(iff, chunk, options);
        // The number leads back to the scales, whose lists of line numbers must already be loaded.
        // There are two searches because a line can take one scale from the sides and one from the
        // bottom: number 3 in a left and in a bottom list connects it to both. Without a number
        // the line stays unconnected here.
        if (lineNumber) {
            const auto n = static_cast<std::int32_t>(*lineNumber);
            if (TCoupledScale *scale =
                    FindScaleOfLine({FGraph.FLeftScales, FGraph.FRightScales}, n)) {
                (void)line->Connect(scale);
            }
            if (TCoupledScale *scale = FindScaleOfLine({FGraph.FBottomScales}, n)) {
                (void)line->Connect(scale);
            }
        }
        return TComPtr<ISignal>(static_cast<ISignal *>(sink.Get()));
    }

    // The combiner's creator of sub-objects.
    TComPtr<ISignal> Create(TObject *, TIFFStream *iff, PChunkItem chunk, std::uint32_t options)
    {
        // Goes through the graph's method, which makes a loader of its own. That works because a
        // loader holds nothing but the reference to the graph.
        return FGraph.CreateSignalFromIFF(iff, chunk, options);
    }

private:
    // Not owned; the loader must not outlive the graph.
    TDXGraph &FGraph;
};

std::int32_t TDXGraph::LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options)
{
    const TGraphUpdateScope update(*this);
    const TGraphFieldsRead fields = ReadGraphFields(iff, chunk);
    // A group without a graph type leaves the current type in place.
    if (fields.GraphType) {
        SetGraphType(*fields.GraphType);
    }
    FScrollBar->SetMinMax(fields.ScrollWindow);
    SetShowZeroH(fields.ShowZeroH);
    SetShowControls(fields.ShowControls);
    // The action's check mark is set from the member, so that it shows the state the graph really
    // took.
    acShowControls->setChecked(FShowControls);
    SetReferencesVisible(fields.ReferencesVisible);
    SetSnapVCursors(fields.SnapVCursors);
    SetDrawStyle(fields.DrawStyle);
    SetSmoothDrawingState(fields.SmoothDrawing);

    TChunkLoader loader(*this);
    // Must come before the combiner, as the lines find their scales by the numbers loaded here.
    LoadGraphScaleContainers(iff, chunk, loader, options);
    // The hold is released on both ways out; after an exception the comments would otherwise stay
    // held.
    SetCommentHoldSetPos(true);
    try {
        LoadGraphComments(iff, chunk, loader, options);
    } catch (...) {
        SetCommentHoldSetPos(false);
        throw;
    }
    SetCommentHoldSetPos(false);
    LoadCursors(iff, chunk, loader, options);

    FLinesLoaded = 0;
    auto *combiner = CreateObject<TGraphSignalCombiner>();
    // This reference keeps the combiner alive to the end of the load, also when an older file
    // makes another container the sink container.
    const TComPtr<ISinkContainer> loaded = Query<ISinkContainer>(combiner->Self());
    combiner->OnCreateSignalFromIFFStream =
        TOnCreateSignalFromIFFStream(&loader, &TChunkLoader::Create);
    (void)combiner->LoadFromIFFStream(iff, chunk, options);
    // The combiner can live on as FSinkContainer, whereas the loader ends with this method, so the
    // handler must not stay set.
    combiner->OnCreateSignalFromIFFStream = {};
    const bool objectsLeftOut = !combiner->SkippedClasses().empty();

    // A coupled scale lives with its lines: one that no loaded line took would stay empty.
    for (const TObjectPosition side :
         {TObjectPosition::opLeft, TObjectPosition::opRight, TObjectPosition::opBottom}) {
        // Lines connect to their scales while the combiner loads. Run any earlier, this loop would
        // find scales without lines and free those still waiting for theirs.
        for (TCoupledScale *scale : ScalesOn(side)) {
            if (scale->GetLineCount() == 0) {
                scale->FreeWithLines();
            }
        }
    }

    // Holds a reference to each object, so the passes below do not depend on which container the
    // graph keeps.
    std::vector<TComPtr<IInterface>> objects;
    for (std::int32_t i = 0; i < combiner->GetSubObjectCount(); ++i) {
        objects.push_back(combiner->GetSubObject(i));
    }
    for (const TComPtr<IInterface> &object : objects) {
        if (const TComPtr<IMIMO> block = Query<IMIMO>(object.Get())) {
            AddSubObject(object.Get());
            block->SetDisconnectOnNoSink(true);
            // A log block also disconnects when its sources are gone; the other blocks do so only
            // for a missing sink.
            if (Supports<ILog>(object.Get())) {
                block->SetDisconnectOnNoSources(true);
            }
        }
    }
    // A second pass, so that all blocks are already sub-objects of the graph when the first
    // reference button is made.
    for (const TComPtr<IInterface> &object : objects) {
        if (const TComPtr<IMemHold> hold = Query<IMemHold>(object.Get())) {
            AddReferenceButton(hold.Get());
            miDeleteRefs->setEnabled(true);
        }
    }
    FSinkContainer = loaded;
    if (!HasSinkIndexChunk(iff, chunk) && !FLines.empty()) {
        // Older files: the lines without a source are the open ends.
        auto *open = CreateObject<TCustomSinkContainer>();
        FSinkContainer = TComPtr<ISinkContainer>(static_cast<ISinkContainer *>(open));
        for (const TComPtr<IInterface> &object : objects) {
            const TComPtr<ISink> sink = Query<ISink>(object.Get());
            // A line fed by a loaded block has a source count of 1 and stays out; only sinks with
            // a count of 0 are added.
            if (sink && sink->GetSourceCount() == 0) {
                open->Add(sink.Get());
            }
        }
    }
    UpdateClearAction();
    // Tells the caller that some classes were skipped. Everything else in the group has been
    // loaded and stays in the graph.
    return objectsLeftOut ? GraphObjectsLeftOut : 0;
}

void TDXGraph::LoadCursors(TIFFStream *iff,
                           PChunkItem chunk,
                           IGraphLoadTarget &loader,
                           std::uint32_t options)
{
    const TGraphCursorFieldsRead read = ReadGraphCursorFields(iff, chunk);
    const TGraphCursorLoad load = GraphCursorLoad(read);
    // Switching the cursors on must come first, because the positions are set on the cursor
    // objects. A pair that is not valid leaves them where they appeared.
    SetShowHCursors(load.H.Show);
    if (load.H.Show) {
        if (KeptPairValid(load.H.Positions)) {
            for (std::size_t i = 0; i < 2; ++i) {
                FHCursors[i]->Reposition(load.H.Positions[i]);
            }
        }
    } else {
        FHCursorsLastPosition = load.H.Kept;
    }
    // A kept pair means that the cursors were hidden with known places. Turning the automatics off
    // before the value window opens keeps that state from being overruled.
    if (!load.H.Show && KeptPairValid(load.H.Kept)) {
        FCursorsAuto.Enable = false;
    }
    if (load.OpenValueWindow) {
        SetShowValueWindow(true);
        loader.LoadCursorWindow(iff, read.CursorWindow, options);
    }
    // Opening the value window may have switched cursors on.
    SetShowHCursors(load.H.Show);
    // The V cursors are set only after the window, so what the file says about them wins over what
    // the opening did.
    SetShowVCursors(load.V.Show);
    if (!load.H.Show) {
        // Hiding what the window switched on kept its reset places, which the file has not.
        FHCursorsLastPosition = load.H.Kept;
    }
    if (load.V.Show && KeptPairValid(load.V.Positions)) {
        for (std::size_t i = 0; i < 2; ++i) {
            // Saved places go through the snapping again, so they follow the snap setting loaded
            // before.
            FVCursors[i]->Reposition(SnapVCursorPosition(load.V.Positions[i]));
        }
    }
    // Clears what the switching above may have kept; without a valid pair in the file nothing is
    // left over.
    FVCursorsLastPosition = NoCursorPair;
    if (KeptPairValid(load.V.Kept)) {
        FVCursorsLastPosition = {SnapVCursorPosition(load.V.Kept[0]),
                                 SnapVCursorPosition(load.V.Kept[1])};
    }
    if (load.StopAutoEnable) {
        FCursorsAuto.Enable = false;
    }
}

TComPtr<ISignal>
TDXGraph::CreateSignalFromIFF(TIFFStream *iff, PChunkItem chunk, std::uint32_t options)
{
    // Combiner and direct callers share this path, so a sub-object is made and connected in the
    // same way for both.
    TChunkLoader loader(*this);
    return CreateGraphSubObject(loader, iff, chunk, options);
}

void TDXGraph::ScaleNeeded(
    TObject *container, TIFFStream *iff, PChunkItem chunk, std::uint32_t, TCustomScale *&scale)
{
    // Null is also the answer for a group of no known kind, so the caller must be ready to get no
    // scale.
    scale = nullptr;
    switch (ScaleGroupKind(iff, chunk)) {
    case TScaleGroupKind::sgkCoupled:
        // A container that is neither the right nor the bottom one counts as the left.
        scale = NewCoupledScale(container == FRightScales    ? TObjectPosition::opRight
                                : container == FBottomScales ? TObjectPosition::opBottom
                                                             : TObjectPosition::opLeft);
        break;
    case TScaleGroupKind::sgkBase:
        // An existing base scale is used again, and a new one is made only if there is none yet. A
        // coupled scale is new for each group.
        scale = BaseScale();
        if (scale == nullptr) {
            scale = NewBaseScale();
        }
        break;
    case TScaleGroupKind::sgkNone:
        break;
    }
}

} // namespace kelvara
