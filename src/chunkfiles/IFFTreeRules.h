#pragma once

#include "chunkfiles/IIFFStream.h"
#include "foundation/ChunkIdentifiers.h"
#include "platform/rtl/WideString.h"

#include <functional>
#include <span>
#include <vector>

namespace kelvara {

class TIFFStream;

// A handler that may veto showing or selecting a chunk by clearing `value`.
using TChunkVeto = std::function<void(TIFFStream *iff, PChunkItem chunk, bool &value)>;

// How a node of the chunk tree appears, decided when the node is initialised. One byte, so
// that it passes in a register: the trees decide it for every chunk they walk.
struct TIFFNodeState
{
    bool MayHaveChildren : 1 = false;
    bool Expanded : 1 = false;
    bool Selectable : 1 = false;
    bool Visible : 1 = false;
    bool Disabled : 1 = false;
    bool Hidden : 1 = false;
};

// A chunk and the state of its node.
struct TShownChunk
{
    PChunkItem Chunk = nullptr;
    TIFFNodeState State;
};
using TShownChunks = std::vector<TShownChunk>;

// The filters of a chunk tree and what they decide about a chunk: a pair (group ID, type ID)
// matches a chunk whose (ID, type ID) equals it, so a data chunk matches (ID, 0). The show
// list names chunks to show, the selection list chunks the user may pick; each list holds a
// pair at most once, and the union of both is kept beside them. Without any filter every
// chunk is shown and may be picked. Qt-free; main thread.
class TIFFTreeRules
{
public:
    void AddShowFilter(TFourChars groupID, TFourChars typeID);
    void AddSelectionFilter(TFourChars groupID, TFourChars typeID);
    // Pairs one after the other; an odd number of elements adds nothing.
    void AddShowFilters(std::span<const TFourChars> filters);
    void AddSelectionFilters(std::span<const TFourChars> filters);
    // Each leaves the union equal to the other list.
    void ClearShowFilters();
    void ClearSelectionFilters();

    const TChunkIDArray &ShowFilters() const noexcept { return FShowFilters; }
    const TChunkIDArray &SelectFilters() const noexcept { return FSelectFilters; }
    const TChunkIDArray &AllFilters() const noexcept { return FAllFilters; }

    bool ShowAll = false;
    bool ShowAllRoots = false;
    TChunkVeto OnGetVisible;
    TChunkVeto OnGetSelectable;

    // The chunk matches the selection list and OnGetSelectable leaves it selectable.
    bool IsSelectable(TIFFStream &iff, PChunkItem chunk) const;
    // Whether a node of the chunk starts expanded, given it may have children: a chunk
    // the user may pick lies in or below it, or among its later siblings' trees.
    bool PassesExpansionTest(TIFFStream &iff, PChunkItem chunk, bool excludeSelf) const;
    TIFFNodeState NodeState(TIFFStream &iff, PChunkItem chunk) const;
    // Decides the state of every child of `parent` in stream order, one after the other along
    // the next-sibling links, and appends each child that is not hidden to `shown`. The same
    // decisions as NodeState, without a call per chunk for the many chunks a filter hides.
    // The vetoes must leave the filter lists as they are while the walk runs.
    void AppendShownChildren(TIFFStream &iff, PChunkItem parent, TShownChunks &shown) const;
    // Whether the node's text is drawn highlighted: bold when selected, blue otherwise.
    bool IsHighlighted(TIFFStream &iff, PChunkItem chunk) const { return IsSelectable(iff, chunk); }

private:
    TChunkIDArray FShowFilters;
    TChunkIDArray FSelectFilters;
    TChunkIDArray FAllFilters;
};

// The readable text of a chunk in the chunk tree: the captions of the program's object
// forms, a summary of WAVE audio formats, and the bare ID otherwise. Raises nothing.
struct TIFFInfo
{
    static WideString TreeGetText(TIFFStream &iff, PChunkItem chunk);
};

} // namespace kelvara
