#pragma once

#include "display/graph/TAlignContainer.h"

#include <QPointer>

#include <cstdint>
#include <utility>
#include <vector>

namespace kelvara {

class TDXGraph;
class TIFFStream;
class TJXAction;
class TJxImageListList;
class TOwnActionManager;
class TPNGImageList;
class TSplitter;
struct TChunkItem;
struct TLayoutRecord;
using PChunkItem = TChunkItem *;

// The identities of loaded controls and the controls that bear them, in load order.
using TLayoutControlIDs = std::vector<std::pair<std::int64_t, QWidget *>>;

// What the next rectangle dragged over a graph does: nothing, make a new graph in it, or
// zoom into it.
enum class TDragRectFuction : std::uint8_t { drNone, drNewGraph, drZoom };

// Puts `first`, `splitter` and `second` into a split arrangement: `first` aligned left
// (side by side) or top (stacked), the splitter right behind it, `second` filling the rest.
// Without a second control `first` fills its container.
void ArrangeWithSplitter(QWidget &first, TSplitter *splitter, QWidget *second, bool sideBySide);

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

    // The ten graph-selection actions: action i selects graph i when there is one, on
    // Shift and the digit (i + 1) mod 10 while the window is enabled.
    static constexpr std::int32_t SelectionActionCount = 10;
    TJXAction *SelectionAction(std::int32_t index) const;
    TOwnActionManager &ActionManager() const noexcept { return *FActionManager; }
    // The group of the window's image lists, of GraphIconSize, and its graph-toolbar list.
    TJxImageListList &ImageListList() const noexcept { return *FImageListList; }
    TPNGImageList &GraphToolBarImages() const noexcept { return *FGraphToolBarImages; }

    // Stores the split ratio of the splitter's split panel; nothing for a splitter placed
    // elsewhere or a panel of no size.
    void SplitterMoved(const TSplitter &splitter);
    // A new splitter of the window's layout, which tells SplitterMoved.
    TSplitter *NewSplitter(QWidget *parent);

    // Back to the first graph: floating graphs go first (last to first), then every graph
    // but the first (last to first); the first is cleared. Reset also resets it.
    void Clear();
    void Reset();

    // Saves the arrangement of split panels and splitters: the window's fields, then a
    // group per panel or splitter, nested as the panels are (graphs are not among them; each
    // graph saves its own fields). With `parentChunk` in a new ("RIFF", "VWLO") group below
    // `chunk`, which becomes the current chunk, and the flag is cleared. The identities are
    // numbers of this save (LayoutControlID).
    void SaveLayoutControlsToIFFStream(TIFFStream *iff, PChunkItem &chunk, bool &parentChunk);
    // Builds the saved panels and splitters in the window, with the window's alignment and
    // every new panel's held until AfterLayoutLoaded, and appends every identity and its
    // control to `ids` (the window's first) for the graphs loaded afterwards.
    void LoadLayoutControlsFromIFFStream(TIFFStream *iff, PChunkItem chunk, TLayoutControlIDs &ids);
    // Writes a control's "CID ", "ALGN", "RECT" and the "PCID" of the panel (or window) it
    // lies in into `chunk`.
    void SaveLayoutControlFields(TIFFStream *iff, PChunkItem chunk, const QWidget &control) const;
    // Places a control from its fields: its identity joins `ids`, "ALGN" (none when missing)
    // and "RECT" (when present) are applied, and a "PCID" moves it into the window or split
    // panel of that identity, unless that is the control itself or lies inside it.
    void LoadLayoutControlFields(TIFFStream *iff,
                                 PChunkItem chunk,
                                 QWidget &control,
                                 TLayoutControlIDs &ids);
    // Every split panel takes its ratio from its splitter, then the held alignments run.
    void AfterLayoutLoaded();
    // The identity of a control of the window in a save: 1 for the window, then its panels,
    // splitters and graphs depth first in child order, then the floating graphs in list
    // order; the same arrangement always gives the same numbers. 0 for other controls.
    std::int64_t LayoutControlID(const QWidget &control) const;

protected:
    // Short cuts live while the window is enabled.
    void changeEvent(QEvent *event) override;

private:
    friend class TDXGraph;

    void CreateSelectionActions();

    // The window and every control in it depth first, then the floating graphs.
    std::vector<const QWidget *> LayoutOrder() const;
    void RecordLayout(const QWidget &control,
                      TLayoutRecord &record,
                      const std::vector<const QWidget *> &order) const;
    void ApplyLayoutFields(const TLayoutRecord &fields, QWidget &control, TLayoutControlIDs &ids);

    // The graphs that lie inside the window (not floating), in list order.
    std::vector<TDXGraph *> GraphsInside() const;

    TRect FDragRect;
    TDragRectFuction FDragRectFunction = TDragRectFuction::drZoom;
    TDragRectFuction FDefaultDragRectFunction = TDragRectFuction::drZoom;
    std::vector<TDXGraph *> FGraphs;
    TDXGraph *FSelectedGraph = nullptr;
    bool FDestroying = false;
    // A Shift-coupled scroll of the graphs is under way.
    bool FHandlingShiftKey = false;
    TOwnActionManager *FActionManager = nullptr;
    std::vector<TJXAction *> FSelectionActions;
    TJxImageListList *FImageListList = nullptr;
    TPNGImageList *FGraphToolBarImages = nullptr;
    std::vector<QPointer<TAlignContainer>> FHeldForLayout;
};

} // namespace kelvara
