#pragma once

#include "display/graph/core/GraphCursors.h"
#include "display/lines/kernels/LineColumns.h"
#include "foundation/ChunkIdentifiers.h"
#include "foundation/ValueRecords.h"
#include "platform/com/TComPtr.h"
#include "platform/com/TGUID.h"
#include "platform/rtl/TRect.h"
#include "processing/blocks/BlockMarkers.h"

#include <cstdint>
#include <optional>

namespace kelvara {

class ISignal;
class TIFFStream;
struct TChunkItem;
using PChunkItem = TChunkItem *;

// The graph's group in chunk files: ("RIFF", "GRPH") holding, in this order, the graph's
// own fields (below), one ("RIFF", "AXCO") group per scale container (left, right,
// bottom), the comments, the cursor fields, the cursor window and the chunks of its sink
// container (its sub-objects, each in a group with "CLID" and "NUM ", and the index
// chunks). Fields equal to their default are left out and read back as it.
inline constexpr TFourChars GraphGroupTypeID = TFourChars::FromText("GRPH");

// What a graph saves of its modes and looks: the zero line, its controls, references
// visible, snapping vertical cursors, the draw style, smooth drawing and the scroll bar's
// window.
struct TGraphModes
{
    bool ShowZeroH = false;
    bool ShowControls = true;
    bool ReferencesVisible = true;
    bool SnapVCursors = false;
    TDrawStyle DrawStyle = dsNoInterpolation;
    bool SmoothDrawing = true;
    TBounds ScrollWindow{0, 1};
};

// The graph's own fields: "NUM " (its number, always), "GRTY" (type, default time),
// "PCID" and "ALGN" (its parent panel's identity and its alignment there, only inside its
// graph window), "RECT" (its bounds: in its parent inside the window, else its floating
// window's, always), "WIND" (1 floating, default 0), "ZERL" (zero line, default off),
// "CTRL" (controls shown, default on), "REFV" (references visible, default on), "SNVC"
// (vertical cursors snap, default off), "DRST" (draw style, default none), "VNRD" (smooth
// drawing, always) and "VISR" (the scroll bar's window, always).
struct TGraphFields : TGraphModes
{
    std::uint32_t Number = 0;
    TGraphType GraphType = gtTime;
    bool InsideWindow = true;
    std::int64_t ParentID = 0;
    std::uint16_t Align = 0;
    TRect Bounds{};
};

void WriteGraphFields(TIFFStream *iff, PChunkItem graph, const TGraphFields &fields);

// What the graph takes from its own fields when it loads: the type only for 0, 1 or 2;
// any draw style but none loads as linear interpolation; a field shorter than its size
// counts as missing, and a scroll-bar window that is not two finite numbers is ignored.
struct TGraphFieldsRead : TGraphModes
{
    std::optional<TGraphType> GraphType;
};

TGraphFieldsRead ReadGraphFields(TIFFStream *iff, PChunkItem graph);

// The cursor fields after the comments: "SVCR" (vertical cursors shown, always), "FCOO"
// (their two positions, when given), "SHCR" (horizontal cursors shown, always), "FCO2"
// (their two positions relative to the visible vertical window, when given).
struct TGraphCursorFields
{
    bool ShowVCursors = false;
    std::optional<TBounds> VCursors;
    bool ShowHCursors = false;
    std::optional<TBounds> HCursors;
};

void WriteGraphCursorFields(TIFFStream *iff, PChunkItem graph, const TGraphCursorFields &fields);

// The pair "FCOO" writes for a cursor pair: the shown positions, else the kept pair when
// both are numbers, else none. Horizontal positions are first made fractions of the
// visible vertical window (none for a window of no width).
std::optional<TBounds> SavedCursorPair(bool shown, const TCursorPair &positions,
                                       const TCursorPair &kept) noexcept;
std::optional<TBounds> SavedHCursorPair(bool shown,
                                        const TCursorPair &positions,
                                        const TCursorPair &kept,
                                        const TBounds &vertical) noexcept;
// Writes the vertical cursors' "FCOO" into the value window's group, as older readers
// look for it there.
void WriteCursorWindowVCursors(TIFFStream *iff, PChunkItem window, const TBounds &positions);

// What the graph group holds of its comments' and cursors' rows. Switches shorter than
// their size and pairs shorter than two numbers or not finite count as missing.
struct TGraphCursorFieldsRead
{
    std::optional<bool> ShowVCursors;
    std::optional<TBounds> VCursors;
    std::optional<bool> ShowHCursors;
    std::optional<TBounds> HCursors;
    // The first direct ("RIFF", "CUWI") group, and the "FCOO" inside it.
    PChunkItem CursorWindow = nullptr;
    std::optional<TBounds> WindowVCursors;
};
TGraphCursorFieldsRead ReadGraphCursorFields(TIFFStream *iff, PChunkItem graph);

// What loading makes of the cursor rows. A shown pair goes to `Positions` (NaN: the
// cursors take their reset places); a hidden one keeps `Kept` (NaN: nothing kept).
// Horizontal values are clamped to 0..1 and set as they are; vertical ones are snapped by
// the graph. When a graph-level pair was given, cursors no longer switch on by themselves.
struct TCursorPairLoad
{
    bool Show = false;
    TCursorPair Positions = NoCursorPair;
    TCursorPair Kept = NoCursorPair;
};
struct TGraphCursorLoad
{
    TCursorPairLoad H;
    TCursorPairLoad V;
    bool OpenValueWindow = false;
    bool StopAutoEnable = false;
};
TGraphCursorLoad GraphCursorLoad(const TGraphCursorFieldsRead &read) noexcept;

// The scale container that an "AXCO" group belongs to, by its "ALIG".
enum class TScaleContainerSide : std::uint8_t { scsBottom = 1, scsLeft = 2, scsRight = 3 };

// A graph's scale group ("RIFF", "AXIS") holds a coupled scale when it has "DWAR" (the
// numbers of its lines), a base scale when it has "DOMN", else nothing the graph makes.
enum class TScaleGroupKind : std::uint8_t { sgkNone, sgkCoupled, sgkBase };
TScaleGroupKind ScaleGroupKind(TIFFStream *iff, PChunkItem axisGroup);

// The graph's sub-objects by class identifier: its lines, the reference holds of one, two
// or three sources and the logarithm block; anything else is no object of the graph.
enum class TGraphSubObjectKind : std::uint8_t {
    gskNone,
    gskLine,
    gskMemHold,
    gskMemHold2,
    gskMemHold3,
    gskLog
};

inline constexpr TGUID SinkLineClassID = TGUID::FromText("{6FDA1318-EAF6-4045-83D6-FF115503A760}");
inline constexpr TGUID MemHoldClassID = CLSID_TIOMemHold;
inline constexpr TGUID MemHold2ClassID = CLSID_TIOMemHold2;
inline constexpr TGUID MemHold3ClassID = CLSID_TIOMemHold3;
inline constexpr TGUID LogClassID = CLSID_TIOLog;

// What loading a graph group hands on, in file order.
class IGraphLoadTarget
{
public:
    virtual ~IGraphLoadTarget() = default;
    // A direct "AXCO" group whose "ALIG" names a container.
    virtual void LoadScaleContainer(TScaleContainerSide side,
                                    TIFFStream *iff,
                                    PChunkItem group,
                                    std::uint32_t options) = 0;
    // A direct "COMM" group: one comment, in file order.
    virtual void LoadComment(TIFFStream *iff, PChunkItem group, std::uint32_t options) = 0;
    // The "CUWI" group, once the value window of the graph's type is open.
    virtual void LoadCursorWindow(TIFFStream *iff, PChunkItem group, std::uint32_t options) = 0;
    // One sub-object's group of a known kind; `lineNumber` is its "NUM " when present.
    // Answers the object made, or nil.
    virtual TComPtr<ISignal> CreateSubObject(TGraphSubObjectKind kind,
                                             std::optional<std::uint32_t> lineNumber,
                                             TIFFStream *iff,
                                             PChunkItem chunk,
                                             std::uint32_t options) = 0;
};

// Every direct "AXCO" group of the graph group in order, to the container its "ALIG"
// (4 bytes) names; groups without one, or naming none, are skipped.
void LoadGraphScaleContainers(TIFFStream *iff,
                              PChunkItem graph,
                              IGraphLoadTarget &target,
                              std::uint32_t options);
// Every direct "COMM" group of the graph group, in order, to the target.
void LoadGraphComments(TIFFStream *iff,
                       PChunkItem graph,
                       IGraphLoadTarget &target,
                       std::uint32_t options);
// The creator that the sink container calls for each sub-object group: nil for a missing
// or unknown "CLID", else what the target makes of it.
TComPtr<ISignal> CreateGraphSubObject(IGraphLoadTarget &target,
                                      TIFFStream *iff,
                                      PChunkItem chunk,
                                      std::uint32_t options);
// The graph group holds the sink container's "RIDX" directly: then the loaded container
// itself is the graph's sink container.
bool HasSinkIndexChunk(TIFFStream *iff, PChunkItem graph);

} // namespace kelvara
