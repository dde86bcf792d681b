// libFuzzer target for a graph loading its group from outside: the input is a chunk stream,
// and every ("RIFF", "GRPH") group in it is loaded into a fresh graph (offscreen) as the
// desktop loads one: its modes, its scale containers with their scales, its lines coupled to
// the scales that list their numbers and the reference and logarithm blocks (fakes of the
// registered classes here), then the pending sink container is handed out. Any crash or
// sanitizer report is a finding, and so is
//  - a line coupled to a scale that is not one of the graph's;
//  - a loaded line count that differs from the lines the graph holds;
//  - a graph that, saved and loaded again, has other lines or scales.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=GraphLoadFuzzer, not part of the test
// run. KELVARA_FUZZ_WINDOWS: the script adds the window libraries and links Qt.
#include "FuzzChunks.h"
#include "chunkfiles/IFFRoutines.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/core/GraphChunks.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "foundation/TOwned.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "signals/TAvailableSignals.h"
#include "support/BlockMarkerFakes.h"
#include "support/CatalogueTexts.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

using block_test::TFakeHoldMIMO;
using block_test::TFakeLogMIMO;

TManualMessageLoop *Loop = nullptr;

// The coupled scales of every side, in order.
std::vector<TCustomScale *> ScalesOf(const TDXGraph &graph)
{
    std::vector<TCustomScale *> scales;
    for (const TScaleContainer *container :
         {&graph.LeftScales(), &graph.RightScales(), &graph.BottomScales()}) {
        for (std::int32_t i = 0; i < container->ScaleCount(); ++i) {
            scales.push_back(container->GetScale(i));
        }
    }
    return scales;
}

void CheckLoaded(TDXGraph &graph)
{
    if (graph.LoadedLineCount() != graph.LineCount()) {
        Finding("loaded line count differs from the graph's lines");
    }
    const std::vector<TCustomScale *> scales = ScalesOf(graph);
    for (const TSinkLine *line : graph.Lines()) {
        for (std::int32_t slot = 0; slot < 2; ++slot) {
            TCoupledScale *scale = line->CoupledScale(slot);
            if (scale != nullptr
                && std::find(scales.begin(), scales.end(), scale) == scales.end()) {
                Finding("line coupled to a scale that is not the graph's");
            }
        }
    }
}

struct TShape
{
    std::int32_t Lines;
    std::int32_t Scales[3];
    bool operator==(const TShape &) const = default;
};

TShape ShapeOf(const TDXGraph &graph)
{
    return {graph.LineCount(),
            {graph.LeftScales().ScaleCount(),
             graph.RightScales().ScaleCount(),
             graph.BottomScales().ScaleCount()}};
}

// Loads the group into a fresh graph; answers its shape after `check`.
template <class F>
TShape LoadInto(TIFFStream *iff, PChunkItem group, F check)
{
    TDXGraph graph;
    graph.resize(200, 150);
    (void)graph.LoadFromIFFStream(iff, group, 0);
    CheckLoaded(graph);
    const TShape shape = ShapeOf(graph);
    check(graph);
    (void)graph.GetSinkContainer();
    return shape;
}

void LoadGraph(TIFFStream *iff, PChunkItem group)
{
    TMemoryStream stream;
    const TOwned<TIFFStream> copy = CreateOwned<TIFFStream>(&stream, false, false);
    PChunkItem saved = nullptr;
    const TShape first = LoadInto(iff, group, [&](TDXGraph &graph) {
        saved = copy->Root();
        bool parent = true;
        (void)graph.SaveToIFFStream(copy.get(), saved, parent, 0);
    });
    const TShape second = LoadInto(copy.get(), saved, [](TDXGraph &) {});
    Loop->ProcessMessages();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!(first == second)) {
        Finding("a loaded graph saved and loaded again has other lines or scales");
    }
}

void LoadAll(TIFFStream *iff, PChunkItem chunk)
{
    for (PChunkItem child = chunk->pDeeper; child != nullptr; child = child->pLower) {
        if (child->sID == kIFFRiffID && child->sTypeID == GraphGroupTypeID) {
            LoadGraph(iff, child);
        } else {
            LoadAll(iff, child);
        }
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    using namespace kelvara;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    test::FillTextTablesFromCatalogue();
    InitializeDisplayGraph();
    Loop = new TManualMessageLoop;
    SetCurrentMessageLoop(Loop);
    {
        // Fonts and the paint engine set themselves up once, outside the inputs.
        TDXGraph graph;
        graph.resize(200, 150);
        (void)graph.grab();
    }
    GetAvailableSignals().AddLocalSignal(
        SignalClassOf<TFakeHoldMIMO>(), u"Hold", SignalTypeProcessing, -1);
    GetAvailableSignals().AddLocalSignal(
        SignalClassOf<TFakeLogMIMO>(), u"Log", SignalTypeProcessing, -1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::fuzz::LoadChunkStream(data, size, kelvara::LoadAll);
    return 0;
}
