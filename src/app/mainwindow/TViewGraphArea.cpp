/*
 * Lets the desktop loading and saving code work on the graph window by passing its requests on to
 * the view and its graphs. Loading a layout depends on the order of calls: LoadLayout collects the
 * control identities, CreateGraphFromLayout looks up each graph's parent among them, and
 * AfterLayoutLoaded discards them. Graph indexes go to the view unchecked, so callers must keep
 * them below the current graph count.
 */
#include "app/mainwindow/TViewGraphArea.h"

#include "display/graph/TDXGraph.h"
#include "display/graph/core/LayoutChunks.h"
#include "display/lines/TSinkLine.h"
#include "signals/IMSMO.h"

#include <algorithm>

namespace kelvara {

void TViewGraphArea::SaveLayout(TIFFStream *aIFF, PChunkItem &aChunk, bool &bParentChunk)
{
    FView.SaveLayoutControlsToIFFStream(aIFF, aChunk, bParentChunk);
}

std::int32_t TViewGraphArea::GetGraphCount()
{
    return FView.GraphCount();
}

void TViewGraphArea::SaveGraph(std::int32_t nIndex,
                               TIFFStream *aIFF,
                               PChunkItem &aChunk,
                               bool &bParentChunk,
                               std::uint32_t dwOptions)
{
    (void)FView.GetGraph(nIndex)->SaveToIFFStream(aIFF, aChunk, bParentChunk, dwOptions);
}

TComPtr<ISinkContainer> TViewGraphArea::GetSinkContainer(std::int32_t nIndex)
{
    return FView.GetGraph(nIndex)->GetSinkContainer();
}

void TViewGraphArea::Reset()
{
    FView.Reset();
}

void TViewGraphArea::FreeAllGraphs()
{
    // The loop ends only because deleting a graph lowers the view's count. Taking the last one
    // each time avoids indexes that shift during the deletion.
    while (FView.GraphCount() > 0) {
        delete FView.GetGraph(FView.GraphCount() - 1);
    }
}

void TViewGraphArea::LoadLayout(TIFFStream *aIFF, PChunkItem aForm)
{
    // Identities of an earlier layout would point at controls that may be gone by now.
    FControlIDs.clear();
    FView.LoadLayoutControlsFromIFFStream(aIFF, aForm, FControlIDs);
}

void TViewGraphArea::CreateGraphFromLayout(TIFFStream *aIFF, PChunkItem aForm)
{
    TDXGraph *graph = FView.CreateDXGraph();
    // Reads the saved fields into the new graph and may put it into the control its parent
    // identity names; the code below finds out whether that happened.
    FView.LoadLayoutControlFields(aIFF, aForm, *graph, FControlIDs);
    // Placed only when its parent identity named the control that now holds it.
    const TLayoutRecord fields = ReadLayoutFields(aIFF, aForm);
    const auto parent =
        std::find_if(FControlIDs.begin(), FControlIDs.end(), [&fields](const auto &entry) {
            // A record without a parent identity matches no entry, so its graph goes to a floating
            // window.
            return fields.ParentID && entry.first == *fields.ParentID;
        });
    // A known identity is not enough: the graph must really sit in that control, otherwise it
    // would stay without its place in the layout.
    if (parent != FControlIDs.end() && graph->parentWidget() == parent->second) {
        return;
    }
    // The right and bottom edges are computed from the size because QRect::right() is one less:
    // left 10 and width 100 give 110 here, but right() returns 109.
    const QRect current = graph->geometry();
    const TRect bounds{current.left(),
                       current.top(),
                       current.left() + current.width(),
                       current.top() + current.height()};
    MoveToFloatingForm(*graph, bounds);
}

void TViewGraphArea::AfterLayoutLoaded()
{
    FView.AfterLayoutLoaded();
    // The identities hold pointers to controls and serve only this one load.
    FControlIDs.clear();
}

void TViewGraphArea::FreeGraph(std::int32_t nIndex)
{
    delete FView.GetGraph(nIndex);
}

bool TViewGraphArea::GraphMayLeaveView(std::int32_t nIndex)
{
    return FView.GetGraph(nIndex)->LeavingAllowed();
}

void TViewGraphArea::CreateEmptyGraph()
{
    (void)FView.CreateEmptyGraph(-1);
}

void TViewGraphArea::CreateFloatingGraph(const TRect &aBounds)
{
    MoveToFloatingForm(*FView.CreateDXGraph(), aBounds);
}

void TViewGraphArea::MoveToFloatingForm(TDXGraph &graph, const TRect &aBounds)
{
    // The graph leaves its layout control first, then gets its own window; the view is notified
    // last, when the new parent is in place.
    graph.setParent(nullptr);
    graph.MoveToOwnForm(&aBounds);
    FView.GraphParentChanged();
}

void TViewGraphArea::MoveGraphToOwnForm(std::int32_t nIndex, const TRect &aBounds)
{
    FView.GetGraph(nIndex)->MoveToOwnForm(&aBounds);
}

void TViewGraphArea::ClearGraph(std::int32_t nIndex)
{
    FView.GetGraph(nIndex)->Clear();
}

bool TViewGraphArea::LoadGraph(std::int32_t nIndex,
                               TIFFStream *aIFF,
                               PChunkItem aForm,
                               std::uint32_t dwOptions)
{
    // A result of 0 is success, so every other code is reported as false.
    return FView.GetGraph(nIndex)->LoadFromIFFStream(aIFF, aForm, dwOptions) == 0;
}

TDXGraph *FindGraphOfObject(const TDXView &aView, IInterface *aObject)
{
    // One object can be reached through different interface pointers, so both sides are reduced to
    // their identity before they are compared. An object without one, such as null, is found in no
    // graph.
    const TComPtr<IInterface> identity = Identity(aObject);
    if (!identity) {
        return nullptr;
    }
    for (std::int32_t g = 0; g < aView.GraphCount(); ++g) {
        TDXGraph *graph = aView.GetGraph(g);
        for (std::int32_t i = 0; i < graph->LineCount(); ++i) {
            if (Identity(static_cast<ISink *>(graph->GetLine(i))).Get() == identity.Get()) {
                return graph;
            }
        }
    }
    return nullptr;
}

} // namespace kelvara
