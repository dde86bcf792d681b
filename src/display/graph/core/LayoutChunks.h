#pragma once

#include "platform/com/TGUID.h"
#include "platform/rtl/TRect.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

class TIFFStream;
struct TChunkItem;
using PChunkItem = TChunkItem *;

// The arrangement of a graph window's panels as chunks. Each control's fields are direct
// data chunks: "CLID" (16 bytes, the class identifier; only classes of the layout class
// table), "CID " (64-bit signed: the control's identity, unique within one save), "ALGN"
// (Word: 0 none, 1 top, 2 bottom, 3 left, 4 right, 5 fill; 0 when missing), "RECT" (16
// bytes: left, top, right, bottom of its bounds in its parent, 32-bit signed each) and
// "PCID" (64-bit signed: the identity of the control to move it into). The window is the
// root; every child of a table class follows as a ("RIFF", "CNTR") group holding the same
// fields and, for a split panel, its own groups. All numbers little-endian.

// The classes of the layout class table.
enum class TLayoutClass : std::uint8_t { lcUnknown, lcSplitter, lcSplitPanel };
inline constexpr TGUID SplitterClassID = TGUID::FromText("{B988C0BC-22D5-43ED-A839-ECDD52C85D50}");
inline constexpr TGUID SplitPanelClassID =
    TGUID::FromText("{4734CAD8-1AFB-48E1-948F-EC0117BCC142}");
TLayoutClass LayoutClassOf(const TGUID &classID) noexcept;
// Split panels hold controls; splitters and unknown classes hold none.
constexpr bool IsWindowedLayoutClass(TLayoutClass value) noexcept
{
    return value == TLayoutClass::lcSplitPanel;
}

// One control of a layout and the controls of the table classes it holds.
struct TLayoutRecord
{
    std::optional<TGUID> ClassID;
    std::optional<std::int64_t> ControlID;
    std::uint16_t Align = 0;
    std::optional<TRect> Bounds;
    std::optional<std::int64_t> ParentID;
    std::vector<TLayoutRecord> Children;

    friend bool operator==(const TLayoutRecord &, const TLayoutRecord &) = default;
};

// Writes the fields that the record holds into `chunk`, each replacing a field of its ID;
// "ALGN" always.
void WriteLayoutFields(TIFFStream *iff, PChunkItem chunk, const TLayoutRecord &record);
// The fields of `chunk` (no children); a field shorter than its size counts as missing, as
// does a "RECT" that ReadBoundsField refuses; an "ALGN" above 5 reads as 0.
TLayoutRecord ReadLayoutFields(TIFFStream *iff, PChunkItem chunk);

// With `parentChunk` first appends a ("RIFF", "VWLO") group to `chunk`, moves `chunk` to it
// and clears `parentChunk`; then the root's fields and one "CNTR" group per child, in order,
// each holding its own fields and groups.
void WriteLayoutTree(TIFFStream *iff,
                     PChunkItem &chunk,
                     bool &parentChunk,
                     const TLayoutRecord &root);
// The root's fields from `chunk` and, recursively, its "CNTR" groups whose "CLID" names a
// table class; groups below a splitter are left out.
TLayoutRecord ReadLayoutTree(TIFFStream *iff, PChunkItem chunk);

// Where a loaded control ends up: Parent indexes the placements, 0 being the window (Record
// is the root there and Parent 0).
struct TLayoutPlacement
{
    const TLayoutRecord *Record = nullptr;
    std::size_t Parent = 0;
};
// The controls of `root` in load order (depth first, each before its children), each placed
// first in the control whose group holds it, then moved by its "PCID" into the control of
// that identity (the first control that bore it, the window included). A "PCID" is ignored
// when it names no known identity, a control that holds no controls, or the control itself
// or one of its descendants.
std::vector<TLayoutPlacement> PlaceLayout(const TLayoutRecord &root);

} // namespace kelvara
