/*
 * Stores a graph's settings and cursors as fields of its chunk group and reads them back, and
 * passes the groups nested in it to a load target. Saving cursors runs through SavedCursorPair or
 * SavedHCursorPair, which choose the pair, and then WriteGraphCursorFields. Loading runs the other
 * way: ReadGraphCursorFields collects what the file holds and GraphCursorLoad decides what it
 * means. The functions share no state but the stream and its chunks, and the field codes and
 * defaults must agree between the writing and the reading side.
 */
#include "display/graph/core/GraphChunks.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/graph/core/GraphChunkIDs_p.h"
#include "foundation/ISignal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kelvara {

namespace {

using graph_chunks::BoundsID;
using graph_chunks::ClassID;
using graph_chunks::CommentGroupTypeID;
using graph_chunks::DomainID;
using graph_chunks::WindowGroupTypeID;

// These codes are the file format: changing one makes the field unreadable in files already saved.
// A code has four characters, hence the trailing space in "NUM ".
constexpr TFourChars ContainerGroupTypeID = TFourChars::FromText("AXCO");
constexpr TFourChars NumberID = TFourChars::FromText("NUM ");
constexpr TFourChars GraphTypeID = TFourChars::FromText("GRTY");
constexpr TFourChars ParentID = TFourChars::FromText("PCID");
constexpr TFourChars AlignID = TFourChars::FromText("ALGN");
constexpr TFourChars WindowID = TFourChars::FromText("WIND");
constexpr TFourChars ZeroLineID = TFourChars::FromText("ZERL");
constexpr TFourChars ControlsID = TFourChars::FromText("CTRL");
constexpr TFourChars ReferencesID = TFourChars::FromText("REFV");
constexpr TFourChars SnapID = TFourChars::FromText("SNVC");
constexpr TFourChars DrawStyleID = TFourChars::FromText("DRST");
constexpr TFourChars SmoothID = TFourChars::FromText("VNRD");
constexpr TFourChars ScrollWindowID = TFourChars::FromText("VISR");
constexpr TFourChars ShowVID = TFourChars::FromText("SVCR");
constexpr TFourChars VCursorsID = TFourChars::FromText("FCOO");
constexpr TFourChars ShowHID = TFourChars::FromText("SHCR");
constexpr TFourChars HCursorsID = TFourChars::FromText("FCO2");
// Not to be confused with AlignID: "ALIG" is the side of a scale container, "ALGN" the alignment
// written for a graph inside a window.
constexpr TFourChars AlignmentID = TFourChars::FromText("ALIG");
constexpr TFourChars LinesID = TFourChars::FromText("DWAR");
constexpr TFourChars SinkIndexID = TFourChars::FromText("RIDX");

// Sixteen bytes, low end first, the layout ReadPair expects.
void WriteBounds(TIFFHelper &fields, TFourChars id, const TBounds &bounds)
{
    const double values[2] = {bounds.rLow, bounds.rHigh};
    fields.Write(id, values, sizeof values, /*replaceIfPresent=*/true);
}

// Two finite Doubles, else none.
std::optional<TBounds> ReadPair(TIFFHelper &fields, TFourChars id)
{
    double values[2] = {0, 0};
    // The finite test matters to the callers: Clamped would let a NaN through, since comparisons
    // with it are false.
    if (fields.ReadRecord(id, values, sizeof values, sizeof values) != sizeof values
        || !std::isfinite(values[0]) || !std::isfinite(values[1])) {
        return std::nullopt;
    }
    return TBounds{values[0], values[1]};
}

// A word in which either byte may carry the true value. No result means that the field is missing
// or short, which GraphCursorLoad must tell apart from a stored "off".
std::optional<bool> ReadSwitch(TIFFHelper &fields, TFourChars id)
{
    std::uint8_t bytes[2] = {0, 0};
    if (fields.ReadRecord(id, bytes, sizeof bytes, sizeof bytes) != sizeof bytes) {
        return std::nullopt;
    }
    return bytes[0] != 0 || bytes[1] != 0;
}

double Clamped(double value) noexcept
{
    return std::clamp(value, 0.0, 1.0);
}

// Calls `visit` with every ("RIFF", `typeID`) group directly in `graph`, in file order.
template <class Visit>
void ForEachGraphGroup(TIFFStream *iff, PChunkItem graph, TFourChars typeID, Visit visit)
{
    const TFourChars group[2] = {kIFFRiffID, typeID};
    // The next group is searched from the current chunk after `visit` returns, so `visit` must not
    // remove that chunk.
    for (PChunkItem chunk = iff->FindStdChunkIn(graph, group, 1); chunk != nullptr;
         chunk = iff->FindStdChunkBelow(chunk, group, 1)) {
        visit(chunk);
    }
}

} // namespace

// The last argument of the Def writes is the default that ReadGraphFields uses for the same field;
// if the two differed, a field absent from the file would load as another setting. Number, parent,
// alignment, bounds and the window flag are written here but are not part of what ReadGraphFields
// returns.
void WriteGraphFields(TIFFStream *iff, PChunkItem graph, const TGraphFields &fields)
{
    TIFFHelper helper(iff, graph);
    helper.WriteDWORD(NumberID, fields.Number, true);
    helper.WriteDWORDDef(GraphTypeID, fields.GraphType, gtTime);
    if (fields.InsideWindow) {
        helper.WriteInt64(ParentID, fields.ParentID, true);
        helper.WriteWord(AlignID, fields.Align, true);
    } else {
        // The group may hold these fields from an earlier save inside a window; left there, they
        // would still name a parent.
        helper.Remove(ParentID);
        helper.Remove(AlignID);
    }
    const std::int32_t rect[4] = {
        fields.Bounds.Left, fields.Bounds.Top, fields.Bounds.Right, fields.Bounds.Bottom};
    helper.Write(BoundsID, rect, sizeof rect, true);
    helper.WriteDWORDDef(WindowID, fields.InsideWindow ? 0 : 1, 0);
    helper.WriteDWORDDef(ZeroLineID, fields.ShowZeroH ? 1 : 0, 0);
    helper.WriteDWORDDef(ControlsID, fields.ShowControls ? 1 : 0, 1);
    helper.WriteDWORDDef(ReferencesID, fields.ReferencesVisible ? 1 : 0, 1);
    helper.WriteLongBoolDef(SnapID, fields.SnapVCursors, false);
    helper.WriteDWORDDef(DrawStyleID, fields.DrawStyle, dsNoInterpolation);
    helper.WriteWordBool(SmoothID, fields.SmoothDrawing, true);
    WriteBounds(helper, ScrollWindowID, fields.ScrollWindow);
}

TGraphFieldsRead ReadGraphFields(TIFFStream *iff, PChunkItem graph)
{
    TIFFHelper helper(iff, graph);
    TGraphFieldsRead read;
    // A graph type this graph does not know leaves the setting, and the load names the field
    // as damaged.
    const std::uint32_t type = helper.ReadDWORD(GraphTypeID, gtTime);
    // A missing field reads as gtTime and so passes the range test; only a stored number outside
    // the range leaves the type unset.
    if (StoredInRange(iff, type, 0, gtXY)) {
        read.GraphType = static_cast<TGraphType>(type);
    }
    double window[2] = {0, 1};
    // Taken only when whole and finite; otherwise the result keeps the scroll window it was
    // created with.
    if (helper.ReadRecord(ScrollWindowID, window, sizeof window, sizeof window) == sizeof window
        && std::isfinite(window[0]) && std::isfinite(window[1])) {
        read.ScrollWindow = {window[0], window[1]};
    }
    read.ShowZeroH = helper.ReadDWORD(ZeroLineID, 0) != 0;
    read.ShowControls = helper.ReadDWORD(ControlsID, 1) != 0;
    read.ReferencesVisible = helper.ReadDWORD(ReferencesID, 1) != 0;
    read.SnapVCursors = helper.ReadLongBool(SnapID, false);
    // Any stored number other than 0 loads as linear interpolation.
    read.DrawStyle = helper.ReadDWORD(DrawStyleID, dsNoInterpolation) != 0 ? dsLinearInterpolation
                                                                           : dsNoInterpolation;
    read.SmoothDrawing = helper.ReadWordBool(SmoothID, true);
    return read;
}

// The switches are written on each call, a pair only when there is one. A pair stored beside a
// switch that is off is how hidden cursors keep their places: GraphCursorLoad turns it into the
// kept pair.
void WriteGraphCursorFields(TIFFStream *iff, PChunkItem graph, const TGraphCursorFields &fields)
{
    TIFFHelper helper(iff, graph);
    helper.WriteWordBool(ShowVID, fields.ShowVCursors, true);
    if (fields.VCursors) {
        WriteBounds(helper, VCursorsID, *fields.VCursors);
    }
    helper.WriteWordBool(ShowHID, fields.ShowHCursors, true);
    if (fields.HCursors) {
        WriteBounds(helper, HCursorsID, *fields.HCursors);
    }
}

// Shown cursors are saved where they stand, hidden ones at their kept places if these are valid.
// Without a valid kept pair nothing is returned, so no pair is written.
std::optional<TBounds> SavedCursorPair(bool shown, const TCursorPair &positions,
                                       const TCursorPair &kept) noexcept
{
    if (shown) {
        return TBounds{positions[0], positions[1]};
    }
    if (KeptPairValid(kept)) {
        return TBounds{kept[0], kept[1]};
    }
    return std::nullopt;
}

std::optional<TBounds> SavedHCursorPair(bool shown,
                                        const TCursorPair &positions,
                                        const TCursorPair &kept,
                                        const TBounds &vertical) noexcept
{
    const std::optional<TBounds> pair = SavedCursorPair(shown, positions, kept);
    if (!pair) {
        return std::nullopt;
    }
    // Horizontal cursors are saved as fractions of the vertical range, unlike the vertical ones,
    // which keep their positions. This is why GraphCursorLoad limits just the horizontal pair to 0
    // to 1. A range that yields no fractions means that no pair is saved.
    const std::optional<TCursorPair> fractions =
        CursorFractions({pair->rLow, pair->rHigh}, vertical);
    if (!fractions) {
        return std::nullopt;
    }
    return TBounds{(*fractions)[0], (*fractions)[1]};
}

// Uses the same code as the graph's own pair but inside the window's group, so the two do not
// collide; ReadGraphCursorFields returns this one as WindowVCursors.
void WriteCursorWindowVCursors(TIFFStream *iff, PChunkItem window, const TBounds &positions)
{
    TIFFHelper helper(iff, window);
    WriteBounds(helper, VCursorsID, positions);
}

TGraphCursorFieldsRead ReadGraphCursorFields(TIFFStream *iff, PChunkItem graph)
{
    TIFFHelper helper(iff, graph);
    TGraphCursorFieldsRead read;
    read.ShowVCursors = ReadSwitch(helper, ShowVID);
    read.VCursors = ReadPair(helper, VCursorsID);
    read.ShowHCursors = ReadSwitch(helper, ShowHID);
    read.HCursors = ReadPair(helper, HCursorsID);
    const TFourChars group[2] = {kIFFRiffID, WindowGroupTypeID};
    // The first value window group directly in the graph counts; others are not looked at.
    read.CursorWindow = iff->FindStdChunkIn(graph, group, 1);
    if (read.CursorWindow != nullptr) {
        TIFFHelper window(iff, read.CursorWindow);
        read.WindowVCursors = ReadPair(window, VCursorsID);
    }
    return read;
}

TGraphCursorLoad GraphCursorLoad(const TGraphCursorFieldsRead &read) noexcept
{
    TGraphCursorLoad load;
    // Without a stored switch, a stored pair alone means that the cursors are shown.
    load.H.Show = read.ShowHCursors.value_or(read.HCursors.has_value());
    if (read.HCursors) {
        const TCursorPair pair{Clamped(read.HCursors->rLow), Clamped(read.HCursors->rHigh)};
        if (load.H.Show) {
            load.H.Positions = pair;
        } else {
            // Hidden cursors with a pair have places to come back to, so the pair becomes the kept
            // one and automatic enabling is stopped.
            load.H.Kept = pair;
            load.StopAutoEnable = true;
        }
    }
    load.V.Show = read.ShowVCursors.value_or(read.VCursors.has_value());
    std::optional<TBounds> v = read.VCursors;
    load.OpenValueWindow = read.CursorWindow != nullptr;
    // The window's pair steps in only when the graph's own settings leave the vertical cursors
    // hidden; cursors that are already shown keep the graph's pair.
    if (load.OpenValueWindow && !load.V.Show && read.WindowVCursors) {
        // Older files keep the shown vertical cursors in the value window's group only.
        v = read.WindowVCursors;
        load.V.Show = true;
    }
    if (load.V.Show && v) {
        load.V.Positions = {v->rLow, v->rHigh};
    }
    // The test is on the graph's own pair, but the values come from `v`, which may be the window's
    // by now. With the switch off, a graph pair of 2 and 5 and a window pair of 3 and 4, the
    // cursors are shown at 3 and 4 and these are also kept; without a value window they stay
    // hidden and 2 and 5 are kept.
    if (read.VCursors) {
        load.V.Kept = {v->rLow, v->rHigh};
        load.StopAutoEnable = true;
    }
    return load;
}

// The line list is tested first, so a group with both fields counts as coupled.
TScaleGroupKind ScaleGroupKind(TIFFStream *iff, PChunkItem axisGroup)
{
    TIFFHelper helper(iff, axisGroup);
    if (helper.Contains(LinesID)) {
        return TScaleGroupKind::sgkCoupled;
    }
    return helper.Contains(DomainID) ? TScaleGroupKind::sgkBase : TScaleGroupKind::sgkNone;
}

void LoadGraphScaleContainers(TIFFStream *iff,
                              PChunkItem graph,
                              IGraphLoadTarget &target,
                              std::uint32_t options)
{
    ForEachGraphGroup(iff, graph, ContainerGroupTypeID, [&](PChunkItem chunk) {
        // A missing side reads as 0 and is skipped like any number outside 1 to 3; the test must
        // come before the cast to the enumeration.
        const std::uint32_t side = TIFFHelper(iff, chunk).ReadDWORD(AlignmentID, 0);
        if (side >= 1 && side <= 3) {
            target.LoadScaleContainer(static_cast<TScaleContainerSide>(side), iff, chunk, options);
        }
    });
}

// Comments reach the target in file order, with the options passed on unchanged.
void LoadGraphComments(TIFFStream *iff,
                       PChunkItem graph,
                       IGraphLoadTarget &target,
                       std::uint32_t options)
{
    ForEachGraphGroup(iff, graph, CommentGroupTypeID, [&](PChunkItem chunk) {
        target.LoadComment(iff, chunk, options);
    });
}

// Maps the stored class to a kind and leaves the creation to the target. The result is null when
// the class field is shorter than a GUID or names a class not listed here, so callers must expect
// null for such groups.
TComPtr<ISignal> CreateGraphSubObject(IGraphLoadTarget &target,
                                      TIFFStream *iff,
                                      PChunkItem chunk,
                                      std::uint32_t options)
{
    TIFFHelper helper(iff, chunk);
    if (helper.GetSize(ClassID) < sizeof(TGUID)) {
        return nullptr;
    }
    const TGUID id = helper.ReadGUID(ClassID, TGUID{});
    TGraphSubObjectKind kind = TGraphSubObjectKind::gskNone;
    if (id == SinkLineClassID) {
        kind = TGraphSubObjectKind::gskLine;
    } else if (id == MemHoldClassID) {
        kind = TGraphSubObjectKind::gskMemHold;
    } else if (id == MemHold2ClassID) {
        kind = TGraphSubObjectKind::gskMemHold2;
    } else if (id == MemHold3ClassID) {
        kind = TGraphSubObjectKind::gskMemHold3;
    } else if (id == LogClassID) {
        kind = TGraphSubObjectKind::gskLog;
    } else {
        return nullptr;
    }
    // Kept optional so that the target can tell a group without a number from one whose number is
    // 0.
    std::optional<std::uint32_t> number;
    if (helper.GetSize(NumberID) >= 4) {
        number = helper.ReadDWORD(NumberID, 0);
    }
    return target.CreateSubObject(kind, number, iff, chunk, options);
}

// Only the presence of the field counts; its content is not read.
bool HasSinkIndexChunk(TIFFStream *iff, PChunkItem graph)
{
    return iff->FindChunkIn(graph, SinkIndexID, 1) != nullptr;
}

} // namespace kelvara
