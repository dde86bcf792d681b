#pragma once

#include "display/graph/TAlignContainer.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TDXGraph;
class TSplitter;

// What the next rectangle dragged over a graph does: nothing, make a new graph in it, or
// zoom into it.
enum class TDragRectFuction : std::uint8_t { drNone, drNewGraph, drZoom };

// Puts `first`, `splitter` and `second` into a split arrangement: `first` aligned left
// (side by side) or top (stacked), the splitter right behind it, `second` filling the rest.
// Without a second control `first` fills its container.
void ArrangeWithSplitter(QWidget &first, TSplitter *splitter, QWidget *second, bool sideBySide);

// Moves a control to another parent; it stays shown unless it was hidden.
void MoveControl(QWidget &control, QWidget *parent);

// A graph window: holds its graphs in a tree of split panels (a graph or a split panel
// fills the window; a split panel holds two parts and a splitter), numbers them by their
// place in its list (docked or floating, in creation order) and keeps one of them selected.
// With two or more graphs the selected one shows its selection colour as its frame and the
// others the unselected colour. New graphs split an existing area: under a rectangle, or
// the middle of the largest graph. Owns its graphs; main thread.
class TDXView : public TAlignContainer
{
public:
    explicit TDXView(QWidget *parent = nullptr);
    ~TDXView() override;
    TDXView(const TDXView &) = delete;
    TDXView &operator=(const TDXView &) = delete;

    // A new graph owned by the window; it registers itself.
    virtual TDXGraph *CreateDXGraph();
    // Raises EListError for an index outside the list.
    TDXGraph *GetGraph(std::int32_t index) const;
    std::int32_t GraphCount() const noexcept { return static_cast<std::int32_t>(FGraphs.size()); }
    TDXGraph *SelectedGraph() const noexcept { return FSelectedGraph; }

    // Appends the graph (once), selects it when it is the only one and numbers it.
    void AddGraph(TDXGraph *graph);
    // Takes the graph out of the list without freeing it; a selected graph hands the
    // selection to graph 0, and the graphs after it are renumbered.
    void RemoveGraph(TDXGraph *graph);
    // Every graph shows its frame colour for the present number of graphs.
    void GraphParentChanged();

    // The first graph without lines, else CreateEmptyGraph.
    TDXGraph *GetEmptyGraph(std::int32_t nMaxGraphCount = -1);
    // Splits the largest graph inside the window (a later one must be more than 2 % larger
    // to win) in the middle, across its longer side, and answers the graph NewGraph gives.
    // None when `nMaxGraphCount` (-1: no limit) graphs lie inside the window already, or when
    // no graph does.
    TDXGraph *CreateEmptyGraph(std::int32_t nMaxGraphCount = -1);
    // Splits the area under `rect` (client coordinates) for a new graph, starting from the
    // deepest control under its top-left corner, and answers the last graph of the list:
    // the new one, or an existing one when the rectangle was too small.
    TDXGraph *NewGraph(const TRect &rect);
    // The splitting step under the dragged rectangle (DragRect) from `target`, a control
    // under it: the smallest graph or split panel around the rectangle (at most the window)
    // is split side by side for a rectangle higher than wide, else stacked; the new graph
    // takes the rectangle's side. None for a rectangle less than 10 pixels wide or high.
    TDXGraph *InsertGraph(QWidget *target);
    const TRect &DragRect() const noexcept { return FDragRect; }
    void SetDragRect(const TRect &rect) noexcept { FDragRect = rect; }
    TDragRectFuction DragRectFunction() const noexcept { return FDragRectFunction; }
    void SetDragRectFunction(TDragRectFuction value) noexcept { FDragRectFunction = value; }
    TDragRectFuction DefaultDragRectFunction() const noexcept { return FDefaultDragRectFunction; }

    // Stores the split ratio of the splitter's split panel; nothing for a splitter placed
    // elsewhere or a panel of no size.
    void SplitterMoved(TSplitter &splitter);
    // A new splitter of the window's layout, which tells SplitterMoved.
    TSplitter *NewSplitter(QWidget *parent);

    // Back to the first graph: floating graphs go first (last to first), then every graph
    // but the first (last to first); the first is cleared. Reset also resets it.
    void Clear();
    void Reset();

private:
    friend class TDXGraph;

    // The graphs that lie inside the window (not floating), in list order.
    std::vector<TDXGraph *> GraphsInside() const;

    TRect FDragRect;
    TDragRectFuction FDragRectFunction = TDragRectFuction::drZoom;
    TDragRectFuction FDefaultDragRectFunction = TDragRectFuction::drZoom;
    std::vector<TDXGraph *> FGraphs;
    TDXGraph *FSelectedGraph = nullptr;
    bool FDestroying = false;
};

} // namespace kelvara
