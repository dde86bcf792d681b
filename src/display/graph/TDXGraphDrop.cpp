// What a graph takes by drag and drop: signals, and scales from its own side containers or
// from other graphs (their lines copied, with clones of the processing objects that other
// graph made for them).

#include "chunkfiles/TIFFStream.h"
#include "display/graph/TCustomComment.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXGraph_p.h"
#include "display/graph/TGraphUpdateScope.h"
#include "display/graph/core/GraphLineRules.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "foundation/IJXObject.h"
#include "foundation/InterfaceRoutines.h"
#include "foundation/TObjectReferences.h"
#include "foundation/TOwned.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/IMIMO.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/SignalListRoutines.h"
#include "ui/base/TObjectDragObject.h"

#include <algorithm>
#include <map>
#include <utility>

namespace kelvara {

namespace {

// The coupled scale a dragged container carries: the one last pressed in it.
TCoupledScale *PressedScale(const TScaleContainer &container)
{
    // A scale of another class fails the cast, and one that has ended is refused, so callers get a
    // live coupled scale or null and need to test only for null.
    auto *scale = dynamic_cast<TCoupledScale *>(container.GetScale(container.Pressed()));
    return scale != nullptr && !scale->Ended() ? scale : nullptr;
}

// Copies what `from` saves into `to` through a chunk stream in memory.
template <class TSave, class TLoad>
void CopyThroughChunks(TSave save, TLoad load)
{
    TMemoryStream stream;
    // Declared after `stream` so that it is destroyed first, as it was given that stream's
    // address.
    const TOwned<TIFFStream> iff = CreateOwned<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parentChunk = true;
    // `save` takes `chunk` and `parentChunk` by reference and may change them; `load` then starts
    // from whichever chunk `save` left in `chunk`, so the two calls can't be swapped.
    save(iff.get(), chunk, parentChunk);
    load(iff.get(), chunk);
}

// The same LoadSaveWithoutData goes to both sides, so the reader works under the flag the writer
// used. Both results are dropped: the drop goes on with `to` whatever they say.
void CopyScaleSettings(TCoupledScale &from, TCoupledScale &to)
{
    CopyThroughChunks(
        [&](TIFFStream *iff, PChunkItem &chunk, bool &parent) {
            (void)from.SaveToIFFStream(iff, chunk, parent, LoadSaveWithoutData);
        },
        [&](TIFFStream *iff, PChunkItem chunk) {
            (void)to.LoadFromIFFStream(iff, chunk, LoadSaveWithoutData);
        });
}

// Works like CopyScaleSettings, but through the ISignal of each line, so both lines must offer
// that interface. The cast to ISink picks the one interface pointer through which the query is
// made.
void CopyLineSettings(TSinkLine &from, TSinkLine &to)
{
    const TComPtr<ISignal> source = Query<ISignal>(static_cast<ISink *>(&from));
    const TComPtr<ISignal> target = Query<ISignal>(static_cast<ISink *>(&to));
    CopyThroughChunks(
        [&](TIFFStream *iff, PChunkItem &chunk, bool &parent) {
            (void)source->SaveToIFFStream(iff, chunk, parent, LoadSaveWithoutData);
        },
        [&](TIFFStream *iff, PChunkItem chunk) {
            (void)target->LoadFromIFFStream(iff, chunk, LoadSaveWithoutData);
        });
}

// An object without IJXObject counts as not made automatically, so the searches below stop at it
// instead of looking through it.
bool IsAutoCreated(IInterface *object)
{
    const TComPtr<IJXObject> jx = Query<IJXObject>(object);
    return jx && jx->GetAutoCreated();
}

// Whether a line showing `shown` shows `source`: `shown` is it, or comes from a block made for
// showing that `source` alone feeds.
bool ShowsThrough(ISource *source, ISource *shown)
{
    if (shown == source) {
        return true;
    }
    // A block fed by two sources shows neither of them on its own. If a line shows a block over A
    // and B, a dropped A is still new to the graph, while a block over A alone counts as A.
    const TComPtr<ISink> feeding = Query<ISink>(shown);
    return feeding && IsAutoCreated(feeding.Get())
           && IsOnlyInputOf(source, feeding.Get(), /*bAll=*/false);
}

} // namespace

// The handlers keep raw pointers to the graph and the container, so both side containers must
// exist before this call, and the graph must outlive their use. The bottom container gets no
// handlers here.
void TDXGraph::ConnectScaleContainerDrops()
{
    for (TScaleContainer *container : {FLeftScales, FRightScales}) {
        container->OnDragOver = [this, container](TDragClient &source,
                                                  TDragObject *object,
                                                  TPoint pos,
                                                  TDragState state,
                                                  bool &accept) {
            ScaleContainerDragOver(*container, source, object, pos, state, accept);
        };
        container->OnDragDrop = [this,
                                 container](TDragClient &source, TDragObject *object, TPoint pos) {
            ScaleContainerDragDrop(*container, source, object, pos);
        };
    }
}

// Turns a drop anywhere in a side container into a point on the matching edge of the draw
// rectangle, from which DropSide then tells the side. With a draw rectangle from 60 to 400, the
// left container gives X = 60 and the right one X = 400; the pointer's own position isn't used.
TPoint TDXGraph::ContainerDropPoint(const TScaleContainer &container) const
{
    return {&container == FLeftScales ? FDrawRect.Left : FDrawRect.Right, FDrawRect.Top};
}

void TDXGraph::ScaleContainerDragOver(TScaleContainer &container,
                                      TDragClient &source,
                                      TDragObject *object,
                                      TPoint /*pos*/,
                                      TDragState state,
                                      bool &accept)
{
    // Comments are refused here, before DragOver could pass them on to CommentDragOver with an
    // edge point in place of the real position.
    if (dynamic_cast<TCustomComment *>(&source) != nullptr) {
        accept = false;
        return;
    }
    accept = DragOver(source, object, ContainerDropPoint(container), state);
}

void TDXGraph::ScaleContainerDragDrop(TScaleContainer &container,
                                      TDragClient &source,
                                      TDragObject *object,
                                      TPoint /*pos*/)
{
    if (dynamic_cast<TCustomComment *>(&source) == nullptr) {
        DragDrop(source, object, ContainerDropPoint(container));
    }
}

// The answer is worked out when the drag enters and kept in FLastDragAccept, which later moves and
// the leave give back. The base class is asked first in each state, and its answer stands on
// entering if none of the cases below applies.
bool TDXGraph::DragOver(TDragClient &source, TDragObject *object, TPoint pos, TDragState state)
{
    bool accept = TDXViewChild::DragOver(source, object, pos, state);
    // Returns before FLastDragAccept is touched: comments get a fresh answer on each call.
    if (auto *comment = dynamic_cast<TCustomComment *>(&source)) {
        return CommentDragOver(*comment, pos, state);
    }
    const auto *container = dynamic_cast<TScaleContainer *>(&source);
    const TObjectPosition side = DropSide(pos.X, FDrawRect);
    // A scale of one side container may go to the other side.
    const bool toOtherSide = container != nullptr
                             && ((container == FLeftScales && side == TObjectPosition::opRight)
                                 || (container == FRightScales && side == TObjectPosition::opLeft));
    switch (state) {
    case TDragState::dsDragEnter:
        if (const TObjectDrag *drag = ObjectDragOf(object)) {
            TInterfaceList sources;
            GetObjectDragSources(*drag, sources);
            // The test for an empty list is needed because all_of is true for one. A single source
            // that this graph can't show refuses the whole drag.
            accept = !sources.empty()
                     && std::all_of(sources.begin(), sources.end(), [this](const auto &item) {
                            // An item that is no ISource arrives here as null.
                            return CanShowSource(Query<ISource>(item.Get()).Get());
                        });
        } else if (container == FBottomScales && container != nullptr) {
            // The null test matters while the graph has no bottom container: without it, a drag
            // that comes from no container at all would compare null with null and be refused
            // here.
            accept = false;
        } else if (toOtherSide) {
            accept = true;
        } else if (container != nullptr && container != FLeftScales && container != FRightScales
                   && container->Orientation() == TObjectOrientation::ooVertical) {
            // A scale of another graph: a graph with lines takes only one of its own type.
            const TCoupledScale *scale = PressedScale(*container);
            // An empty graph takes a scale of either type because DropScaleOfOtherGraph then
            // switches it to the other graph's type.
            accept =
                scale != nullptr && (FLines.empty() || scale->Graph().GraphType() == FGraphType);
        }
        FLastDragAccept = accept;
        break;
    case TDragState::dsDragMove:
        // For a scale of this graph's own sides the answer depends on which side the pointer is
        // over, so it is worked out again at each move. Other drags keep the answer given on
        // entering, without their sources being examined again.
        if (container != nullptr && (container == FLeftScales || container == FRightScales)) {
            accept = accept || toOtherSide;
        } else {
            accept = FLastDragAccept;
        }
        FLastDragAccept = accept;
        break;
    case TDragState::dsDragLeave:
        accept = FLastDragAccept;
        break;
    }
    return accept;
}

// Sorts the drags in the order DragOver uses: comment, object drag, then scale. FLastDragAccept
// isn't read here, so each branch makes its own checks.
void TDXGraph::DragDrop(TDragClient &source, TDragObject *object, TPoint pos)
{
    TDXViewChild::DragDrop(source, object, pos);
    if (auto *comment = dynamic_cast<TCustomComment *>(&source)) {
        CommentDropped(*comment, pos);
        return;
    }
    const TObjectPosition side = DropSide(pos.X, FDrawRect);
    if (const TObjectDrag *drag = ObjectDragOf(object)) {
        TInterfaceList sources;
        GetObjectDragSources(*drag, sources);
        // What a line shows already keeps that line alone: the pair of an XY line, or a source.
        if (FGraphType == gtXY && sources.size() == 2 && ShowsSources(sources)) {
            return;
        }
        // Of A, B and C with A already shown, only B and C are added.
        std::erase_if(sources, [this](const TComPtr<IInterface> &item) {
            return ShowsSources(InterfaceListOf(item.Get()));
        });
        (void)AddMultipleEx(sources, AlignOf(side), nullptr, nullptr);
        return;
    }
    const auto *container = dynamic_cast<TScaleContainer *>(&source);
    TCoupledScale *scale = container != nullptr ? PressedScale(*container) : nullptr;
    if (scale == nullptr) {
        return;
    }
    if (container == FLeftScales || container == FRightScales) {
        TScaleContainer *target = ContainerOn(side);
        // Dropped on its own side, the scale stays in its container and is only shown.
        if (target != container) {
            target->InsertScale(scale);
        }
        scale->show();
        return;
    }
    if (container != FBottomScales) {
        DropScaleOfOtherGraph(*scale, side);
    }
}

// Sources are compared place by place, so a line over X and Y doesn't count as showing Y and X. An
// empty list gives false at once; otherwise it would match a line without sources, since the loop
// would find nothing to object to.
bool TDXGraph::ShowsSources(const TInterfaceList &sources) const
{
    return !sources.empty()
           && std::any_of(FLines.begin(), FLines.end(), [&sources](TSinkLine *line) {
                  if (!std::cmp_equal(line->GetSourceCount(), sources.size())) {
                      return false;
                  }
                  for (std::size_t i = 0; i < sources.size(); ++i) {
                      const TComPtr<ISource> source = Query<ISource>(sources[i].Get());
                      const TComPtr<ISource> shown = line->GetSource(static_cast<std::int32_t>(i));
                      if (!source || !shown || !ShowsThrough(source.Get(), shown.Get())) {
                          return false;
                      }
                  }
                  return true;
              });
}

// Looks upstream as well, since the other graph may show a source through a block made for it
// while this graph shows the source itself. If that line shows F, made automatically over S, the
// first round asks about F and the second about S. Lines with several sources are compared only as
// they stand.
bool TDXGraph::ShowsWhatLineShows(TSinkLine &line) const
{
    TInterfaceList sources;
    for (std::int32_t i = 0; i < line.GetSourceCount(); ++i) {
        sources.emplace_back(line.GetSource(i).Get());
    }
    if (sources.size() != 1) {
        return ShowsSources(sources);
    }
    // A line without sources has already left above, so front() has an item. If that item is null
    // the loop doesn't run, and the line counts as not shown here.
    TComPtr<ISource> source = Query<ISource>(sources.front().Get());
    // A processing chain is free of cycles; the bound only keeps a broken one finite.
    for (std::int32_t depth = 0; source && depth < 1000; ++depth) {
        if (ShowsSources(InterfaceListOf(source.Get()))) {
            return true;
        }
        const TComPtr<IMIMO> block = Query<IMIMO>(SourceBlock(source.Get()).Get());
        // The walk goes on only through automatic blocks with a single input. Past any other block
        // the output stands for more than one upstream source, and finding that source here would
        // prove nothing.
        if (!block || !IsAutoCreated(block.Get()) || block->GetSourceCount() != 1) {
            return false;
        }
        source = block->GetSource(0);
    }
    return false;
}

// Builds copies of the lines in this graph first and only then, for a move, frees the originals. A
// source that both lines use directly is thus connected to its new line before the old one lets
// go.
void TDXGraph::DropScaleOfOtherGraph(TCoupledScale &scale, TObjectPosition side)
{
    auto *other = dynamic_cast<TDXGraph *>(&scale.Graph());
    if (other == nullptr || other == this) {
        return;
    }
    // The dragged lines whose sources this graph does not show yet; the others stay where
    // they are.
    std::vector<TSinkLine *> lines;
    for (std::int32_t i = 0; i < scale.GetLineCount(); ++i) {
        if (TSinkLine *line = scale.GetLine(i); !ShowsWhatLineShows(*line)) {
            lines.push_back(line);
        }
    }
    if (lines.empty()) {
        return;
    }
    // Fixed now, because freeing lines later changes the scale's count. With three lines on the
    // scale and one of them shown here, two are copied and `all` is false.
    const bool all = std::cmp_equal(lines.size(), scale.GetLineCount());
    // CtrlDown is a callback that may be unset, in which case the drop is a move. It is asked
    // once, before the work, so letting go of the key meanwhile changes nothing.
    const bool copy = scale.CtrlDown && scale.CtrlDown();
    // Marks where the clones begin: the search for holds below starts at this index and so passes
    // over the objects the graph had before.
    const std::int32_t subObjectsBefore = FSubObjects->Count();
    {
        TGraphUpdateScope update(*this);
        // A graph that already has lines keeps its type.
        if (FLines.empty()) {
            SetGraphType(other->GraphType());
        }
        TCoupledScale *vertical = NewCoupledScale(side);
        CopyScaleSettings(scale, *vertical);
        // The copies of the dragged lines' horizontal scales, each made once.
        std::map<TCoupledScale *, TCoupledScale *> horizontal;
        for (TSinkLine *line : lines) {
            TInterfaceList sources;
            for (std::int32_t i = 0; i < line->GetSourceCount(); ++i) {
                sources.emplace_back(line->GetSource(i).Get());
            }
            TCoupledScale *bottom = nullptr;
            if (TCoupledScale *x = line->CoupledScale(1)) {
                // A reference into the map: the first lookup inserts null, and the scale made is
                // stored through it. Three lines on one horizontal scale thus share a single copy,
                // as they shared the original.
                TCoupledScale *&made = horizontal[x];
                if (made == nullptr) {
                    made = NewCoupledScale(TObjectPosition::opBottom);
                    CopyScaleSettings(*x, *made);
                }
                bottom = made;
            }
            // Each call starts with an empty table of clones, so two lines fed by the same
            // processing block each get a clone of their own.
            sources = CloneSourceIfIOInLIst(sources, other->FSubObjects);
            // `held` keeps the new line alive while the raw `copyLine` is in use. The cast back is
            // valid because NewLine makes a TSinkLine or a class derived from it.
            const TComPtr<ISink> held = NewLine();
            auto *copyLine = static_cast<TSinkLine *>(held.Get());
            copyLine->BeginUpdate();
            CopyLineSettings(*line, *copyLine);
            // Coupled before its sources come: a line loaded from chunks would make scales
            // of its own for sources that reach it while it has none.
            if (bottom != nullptr) {
                (void)copyLine->Connect(bottom);
            }
            (void)copyLine->Connect(vertical);
            for (const TComPtr<IInterface> &item : sources) {
                (void)copyLine->ConnectSource(Query<ISource>(item.Get()).Get());
            }
            copyLine->EndUpdate();
        }
    }
    // The holds cloned for the copied references get their buttons.
    std::vector<TComPtr<IMemHold>> holds;
    // The other clones are sub-objects too and fall out at the query. The list is completed before
    // the first button is made, so nothing done for a button can disturb this index loop.
    for (std::int32_t i = subObjectsBefore; i < FSubObjects->Count(); ++i) {
        if (const TComPtr<IMemHold> hold = Query<IMemHold>(FSubObjects->Objects(i))) {
            holds.push_back(hold);
        }
    }
    for (const TComPtr<IMemHold> &hold : holds) {
        AddReferenceButton(hold.Get());
    }
    // A drop without holds leaves the entry as it was; UnregisterLine is where it gets switched
    // off.
    if (!holds.empty()) {
        miDeleteRefs->setEnabled(true);
    }
    // Without Ctrl the scale moves: the dragged one goes with its lines, or, when this graph
    // showed some of them already, the others go and it stays with those.
    if (!copy) {
        if (all) {
            scale.FreeWithLines();
        } else {
            for (TSinkLine *line : lines) {
                // Freeing one line may end others: free only those left.
                if (other->IndexOfLine(*line) >= 0) {
                    line->Free();
                }
            }
        }
        // `other` was taken from the scale at the start, since the scale may be gone by now. A
        // copy changes nothing in the other graph and needs no redraw there.
        other->InvalidateGraph();
    }
}

std::vector<TComPtr<IInterface>>
TDXGraph::CloneSourceIfIOInLIst(const TInterfaceList &srcList, TObjectReferences *objectReferences)
{
    // One table for the whole call: a block that feeds both sources of an XY line is cloned once,
    // and the two copied sources still share it.
    std::vector<std::pair<TComPtr<IMIMO>, TComPtr<IMIMO>>> cloned;
    return CloneSources(srcList, objectReferences, cloned);
}

// Gives back one entry for each item, in the same order, so X and Y keep their places. Objects
// listed in `objectReferences` are replaced by clones, inputs first, and the rest are passed
// through. For a block F of the other graph fed by an outside source S, the result is the output
// of a new F connected to the same S.
std::vector<TComPtr<IInterface>>
TDXGraph::CloneSources(const TInterfaceList &srcList,
                       TObjectReferences *objectReferences,
                       std::vector<std::pair<TComPtr<IMIMO>, TComPtr<IMIMO>>> &cloned)
{
    TInterfaceList result;
    for (const TComPtr<IInterface> &item : srcList) {
        const TComPtr<ISource> source = Query<ISource>(item.Get());
        const TComPtr<IMIMO> block = Query<IMIMO>(SourceBlock(source.Get()).Get());
        if (!ListsObject(objectReferences, block.Get())) {
            result.push_back(item);
            continue;
        }
        auto entry = std::find_if(cloned.begin(), cloned.end(), [&block](const auto &pair) {
            return pair.first.Get() == block.Get();
        });
        if (entry == cloned.end()) {
            TInterfaceList inputs;
            for (std::int32_t i = 0; i < block->GetSourceCount(); ++i) {
                inputs.emplace_back(block->GetSource(i).Get());
            }
            // Inputs come first, so that the clone can be connected to finished ones. The
            // recursion may grow `cloned` and invalidate `entry`, which therefore isn't read again
            // until the insert below sets it anew.
            inputs = CloneSources(inputs, objectReferences, cloned);
            // A reference keeps its data and its inputs; anything else is made again empty.
            const bool hold = Supports<IMemHold>(block.Get());
            const TComPtr<ISignal> signal = Query<ISignal>(block.Get());
            const TComPtr<IMIMO> clone =
                signal ? Query<IMIMO>(signal->Clone(/*bData=*/hold).Get()) : TComPtr<IMIMO>();
            // A block that can't be cloned stays shared: the new line is connected to the original
            // source.
            if (!clone) {
                result.push_back(item);
                continue;
            }
            // The mark lets IsAutoCreated recognise the clone, so that later drops look through it
            // to its source.
            if (!hold) {
                if (const TComPtr<IJXObject> object = Query<IJXObject>(clone.Get())) {
                    object->SetAutoCreated(true);
                }
            }
            // Connected in the order of the original's inputs, so that each keeps its position.
            for (const TComPtr<IInterface> &input : inputs) {
                (void)clone->ConnectSource(Query<ISource>(input.Get()).Get());
            }
            // Set only after the inputs are connected. A hold has its own data and may stay
            // without sources; for other clones the flag is on.
            clone->SetDisconnectOnNoSources(!hold);
            clone->SetDisconnectOnNoSink(true);
            AddSubObject(clone.Get());
            entry = cloned.insert(cloned.end(), {block, clone});
        }
        // The clone's output in the place the item has among the block's outputs.
        TComPtr<ISource> output;
        // If the item is the second of the block's outputs, index 1, the clone's output 1 takes
        // its place. Where no output matches, the original source is used and the list keeps its
        // length.
        for (std::int32_t i = 0; i < block->GetOutputCount(); ++i) {
            if (block->GetOutput(i).Get() == source.Get()) {
                output = entry->second->GetOutput(i);
                break;
            }
        }
        result.emplace_back(output ? output.Get() : source.Get());
    }
    return result;
}

} // namespace kelvara
