#pragma once

#include "chunkfiles/IIFFStream.h"
#include "foundation/ChunkIdentifiers.h"
#include "platform/rtl/WideString.h"

#include <functional>
#include <span>

namespace kelvara {

class TIFFStream;

// A handler that may veto showing or selecting a chunk by clearing `value`.
using TChunkVeto = std::function<void(TIFFStream *iff, PChunkItem chunk, bool &value)>;

// How a node of the chunk tree appears, decided when the node is initialised.
struct TIFFNodeState
{
    bool MayHaveChildren = false;
    bool Expanded = false;
    bool Selectable = false;
    bool Visible = false;
    bool Disabled = false;
    bool Hidden = false;
};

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
    // Whether the node's text is drawn highlighted: bold when selected, blue otherwise.
    bool IsHighlighted(TIFFStream &iff, PChunkItem chunk) const { return IsSelectable(iff, chunk); }

private:
    static bool Matches(const TChunkIDArray &filters, PChunkItem chunk) noexcept;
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
