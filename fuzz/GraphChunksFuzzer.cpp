// libFuzzer target for graph groups read from outside: the input is a chunk stream, and
// every ("RIFF", "GRPH") group in it is loaded as a graph loads it: its own fields, its scale
// containers by "ALIG" with every scale group judged by its fields, and its sink container,
// a graph signal combiner whose sub-objects the graph's creator makes by "CLID" (fake sinks
// here, loading their own chunks). Any crash or sanitizer report is a finding, and so is
//  - a loaded scroll-bar window that is not finite, or a graph type outside the three;
//  - fields written back into a new group that read differently;
//  - a container side or sub-object kind outside its enumeration.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=GraphChunksFuzzer, not part of the test
// run.
#include "FuzzChunks.h"
#include "chunkfiles/IFFRoutines.h"
#include "display/graph/TGraphSignalCombiner.h"
#include "display/graph/core/GraphChunks.h"
#include "signals/TCustomSink.h"

#include <cmath>
#include <cstdint>

namespace kelvara {
namespace {

using fuzz::Finding;

// Makes a fake object for every sub-object the graph would make, and walks the scale
// groups of every container it is handed.
class TFakeGraph : public IGraphLoadTarget
{
public:
    void LoadScaleContainer(TScaleContainerSide side,
                            TIFFStream *iff,
                            PChunkItem group,
                            std::uint32_t) override
    {
        if (side != TScaleContainerSide::scsBottom && side != TScaleContainerSide::scsLeft
            && side != TScaleContainerSide::scsRight) {
            Finding("scale container side outside the three");
        }
        for (PChunkItem child = group->pDeeper; child != nullptr; child = child->pLower) {
            if (child->sID == kIFFRiffID && child->sTypeID == TFourChars::FromText("AXIS")) {
                (void)ScaleGroupKind(iff, child);
            }
        }
    }
    // Comments and the value window load into the graph's own objects; the walk is what
    // this target checks.
    void LoadComment(TIFFStream *, PChunkItem, std::uint32_t) override {}
    void LoadCursorWindow(TIFFStream *, PChunkItem, std::uint32_t) override {}
    TComPtr<ISignal> CreateSubObject(TGraphSubObjectKind kind,
                                     std::optional<std::uint32_t>,
                                     TIFFStream *iff,
                                     PChunkItem chunk,
                                     std::uint32_t options) override
    {
        if (kind == TGraphSubObjectKind::gskNone || kind > TGraphSubObjectKind::gskLog) {
            Finding("sub-object kind outside the known ones");
        }
        TComPtr<ISignal> signal(static_cast<ISink *>(CreateObject<TCustomSink>()));
        (void)signal->LoadFromIFFStream(iff, chunk, options);
        return signal;
    }
    TComPtr<ISignal> Create(TObject *, TIFFStream *iff, PChunkItem chunk, std::uint32_t options)
    {
        return CreateGraphSubObject(*this, iff, chunk, options);
    }
};

void CheckFieldsRoundTrip(const TGraphFieldsRead &read)
{
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem group = iff->AddStdChunkIn(iff->Root(), kIFFRiffID, GraphGroupTypeID);
    TGraphFields fields;
    fields.GraphType = read.GraphType.value_or(gtTime);
    fields.ShowZeroH = read.ShowZeroH;
    fields.ShowControls = read.ShowControls;
    fields.ReferencesVisible = read.ReferencesVisible;
    fields.SnapVCursors = read.SnapVCursors;
    fields.DrawStyle = read.DrawStyle;
    fields.SmoothDrawing = read.SmoothDrawing;
    fields.ScrollWindow = read.ScrollWindow;
    WriteGraphFields(iff, group, fields);
    const TGraphFieldsRead back = ReadGraphFields(iff, group);
    iff->Free();
    if (back.GraphType != fields.GraphType || back.ShowZeroH != read.ShowZeroH
        || back.ShowControls != read.ShowControls
        || back.ReferencesVisible != read.ReferencesVisible
        || back.SnapVCursors != read.SnapVCursors || back.DrawStyle != read.DrawStyle
        || back.SmoothDrawing != read.SmoothDrawing
        || back.ScrollWindow.rLow != read.ScrollWindow.rLow
        || back.ScrollWindow.rHigh != read.ScrollWindow.rHigh) {
        Finding("graph fields written back read differently");
    }
}

void LoadGraph(TIFFStream *iff, PChunkItem group)
{
    const TGraphFieldsRead read = ReadGraphFields(iff, group);
    if (!std::isfinite(read.ScrollWindow.rLow) || !std::isfinite(read.ScrollWindow.rHigh)) {
        Finding("scroll-bar window not finite");
    }
    if (read.GraphType && *read.GraphType > gtXY) {
        Finding("graph type outside the three");
    }
    CheckFieldsRoundTrip(read);
    TFakeGraph graph;
    LoadGraphScaleContainers(iff, group, graph, 0);
    TComPtr<IInterface> hold;
    auto *combiner = CreateObject<TGraphSignalCombiner>();
    hold = TComPtr<IInterface>(static_cast<IMSMO *>(combiner));
    combiner->OnCreateSignalFromIFFStream =
        TOnCreateSignalFromIFFStream(&graph, &TFakeGraph::Create);
    (void)combiner->LoadFromIFFStream(iff, group, 0);
    (void)HasSinkIndexChunk(iff, group);
    combiner->Clear();
}

void LoadAll(TIFFStream *iff, PChunkItem chunk)
{
    for (PChunkItem child = chunk->pDeeper; child != nullptr; child = child->pLower) {
        if (child->sID == kIFFRiffID && child->sTypeID == GraphGroupTypeID) {
            LoadGraph(iff, child);
        }
        LoadAll(iff, child);
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::fuzz::LoadChunkStream(data, size, kelvara::LoadAll);
    return 0;
}
