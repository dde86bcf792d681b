#include "display/graph/core/GraphChunks.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "foundation/ISignal.h"

#include <array>
#include <cmath>
#include <cstring>

namespace kelvara {

namespace {

constexpr TFourChars ContainerGroupTypeID = TFourChars::FromText("AXCO");
constexpr TFourChars NumberID = TFourChars::FromText("NUM ");
constexpr TFourChars GraphTypeID = TFourChars::FromText("GRTY");
constexpr TFourChars ParentID = TFourChars::FromText("PCID");
constexpr TFourChars AlignID = TFourChars::FromText("ALGN");
constexpr TFourChars BoundsID = TFourChars::FromText("RECT");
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
constexpr TFourChars AlignmentID = TFourChars::FromText("ALIG");
constexpr TFourChars LinesID = TFourChars::FromText("DWAR");
constexpr TFourChars DomainID = TFourChars::FromText("DOMN");
constexpr TFourChars ClassID = TFourChars::FromText("CLID");
constexpr TFourChars SinkIndexID = TFourChars::FromText("RIDX");

void WriteBounds(TIFFHelper &fields, TFourChars id, const TBounds &bounds)
{
    const double values[2] = {bounds.rLow, bounds.rHigh};
    fields.Write(id, values, sizeof values, /*replaceIfPresent=*/true);
}

} // namespace

void WriteGraphFields(TIFFStream *iff, PChunkItem graph, const TGraphFields &fields)
{
    TIFFHelper helper(iff, graph);
    helper.WriteDWORD(NumberID, fields.Number, true);
    helper.WriteDWORDDef(GraphTypeID, fields.GraphType, gtTime);
    if (fields.InsideWindow) {
        helper.WriteInt64(ParentID, fields.ParentID, true);
        helper.WriteWord(AlignID, fields.Align, true);
    } else {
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
    const std::uint32_t type = helper.ReadDWORD(GraphTypeID, gtTime);
    if (type <= gtXY) {
        read.GraphType = static_cast<TGraphType>(type);
    }
    double window[2] = {0, 1};
    if (helper.Read(ScrollWindowID, window, sizeof window) && std::isfinite(window[0])
        && std::isfinite(window[1])) {
        read.ScrollWindow = {window[0], window[1]};
    }
    read.ShowZeroH = helper.ReadDWORD(ZeroLineID, 0) != 0;
    read.ShowControls = helper.ReadDWORD(ControlsID, 1) != 0;
    read.ReferencesVisible = helper.ReadDWORD(ReferencesID, 1) != 0;
    read.SnapVCursors = helper.ReadLongBool(SnapID, false);
    read.DrawStyle = helper.ReadDWORD(DrawStyleID, dsNoInterpolation) != 0 ? dsLinearInterpolation
                                                                           : dsNoInterpolation;
    read.SmoothDrawing = helper.ReadWordBool(SmoothID, true);
    return read;
}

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
    const TFourChars group[2] = {kIFFRiffID, ContainerGroupTypeID};
    for (PChunkItem chunk = iff->FindStdChunkIn(graph, group, 1); chunk != nullptr;
         chunk = iff->FindStdChunkBelow(chunk, group, 1)) {
        const std::uint32_t side = TIFFHelper(iff, chunk).ReadDWORD(AlignmentID, 0);
        if (side >= 1 && side <= 3) {
            target.LoadScaleContainer(static_cast<TScaleContainerSide>(side), iff, chunk, options);
        }
    }
}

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
    std::optional<std::uint32_t> number;
    if (helper.GetSize(NumberID) >= 4) {
        number = helper.ReadDWORD(NumberID, 0);
    }
    return target.CreateSubObject(kind, number, iff, chunk, options);
}

bool HasSinkIndexChunk(TIFFStream *iff, PChunkItem graph)
{
    return iff->FindChunkIn(graph, SinkIndexID, 1) != nullptr;
}

} // namespace kelvara
