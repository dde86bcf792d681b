// libFuzzer target for a graph loading its group from outside: the input is a chunk stream,
// and every ("RIFF", "GRPH") group in it is loaded into a fresh graph (offscreen) as the
// desktop loads one: its modes, its scale containers with their scales, its lines coupled to
// the scales that list their numbers and the reference and logarithm blocks (fakes of the
// registered classes here), its comments, cursors and value window, then the pending sink
// container is handed out. Each input is also laid as damage over forms saved from real
// graphs (a time graph with comments, arrows, cursors and its value window, a time graph
// with hidden kept cursors and an older form whose cursors lie in the value window's group,
// and an XY graph with its value window), so that damaged cursor rows, comments and value
// window groups of both kinds are reached. Any crash or sanitizer report is a finding, and
// so is
//  - a line coupled to a scale that is not one of the graph's;
//  - a loaded line count that differs from the lines the graph holds;
//  - a graph that, saved and loaded again, has other lines, scales, comments, cursor
//    switches or value window.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=GraphLoadFuzzer, not part of the test
// run. KELVARA_FUZZ_WINDOWS: the script adds the window libraries and links Qt.
#include "FuzzChunks.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "display/graph/TCustomComment.h"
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
    std::size_t Comments;
    bool ShowH;
    bool ShowV;
    bool ValueWindow;
    bool operator==(const TShape &) const = default;
};

TShape ShapeOf(const TDXGraph &graph)
{
    return {graph.LineCount(),
            {graph.LeftScales().ScaleCount(),
             graph.RightScales().ScaleCount(),
             graph.BottomScales().ScaleCount()},
            graph.Comments().size(),
            graph.ShowHCursors(),
            graph.ShowVCursors(),
            graph.ShowValueWindow()};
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

// Forms saved from real graphs, which the inputs damage.
std::vector<std::vector<std::uint8_t>> Forms;

void AddForm(TDXGraph &graph)
{
    TMemoryStream stream;
    {
        const TOwned<TIFFStream> iff = CreateOwned<TIFFStream>(&stream, false, false);
        PChunkItem chunk = iff->Root();
        bool parent = true;
        (void)graph.SaveToIFFStream(iff.get(), chunk, parent, 0);
    }
    Forms.emplace_back(stream.Memory(), stream.Memory() + stream.Size());
}

void MakeForms()
{
    {
        TDXGraph graph;
        graph.resize(200, 150);
        TCustomComment *comment = graph.AddComment(u"Note", -1, -1, -1, -1);
        graph.AddCommentLine(comment, 0.2, 0.3);
        graph.AddCommentLine(comment, 0.8, 0.6);
        (void)graph.AddComment(u"Other", 10, 10, -1, -1);
        graph.SetShowZeroH(true);
        graph.SetShowHCursors(true);
        graph.SetShowVCursors(true);
        graph.SetVerticalCursorPositions(0.3, 0.6);
        graph.SetShowValueWindow(true);
        AddForm(graph);
        graph.SetShowValueWindow(false);
        graph.SetShowVCursors(false);
        graph.SetShowHCursors(false);
        AddForm(graph);
        // An older form: the shown vertical cursors only inside the value window's group.
        graph.SetShowVCursors(true);
        graph.SetShowValueWindow(true);
        AddForm(graph);
        std::vector<std::uint8_t> &older = Forms.back();
        TMemoryStream stream;
        stream.WriteBuffer(older.data(), static_cast<std::int64_t>(older.size()));
        stream.SetPosition(0);
        const TOwned<TIFFStream> iff = CreateOwned<TIFFStream>(&stream, false, false);
        const TFourChars group[2] = {kIFFRiffID, GraphGroupTypeID};
        if (PChunkItem form = iff->FindStdChunkIn(iff->Root(), group, 1)) {
            TIFFHelper fields(iff.get(), form);
            fields.Remove(TFourChars::FromText("SVCR"));
            fields.Remove(TFourChars::FromText("FCOO"));
        }
        older.assign(stream.Memory(), stream.Memory() + stream.Size());
        graph.SetShowValueWindow(false);
    }
    {
        TDXGraph graph;
        graph.resize(200, 150);
        graph.SetGraphType(gtXY);
        graph.SetShowHCursors(true);
        graph.SetShowValueWindow(true);
        AddForm(graph);
        graph.SetShowValueWindow(false);
    }
    Loop->ProcessMessages();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The input as damage over one of the forms: the first byte picks the form, then each three
// bytes overwrite the byte at a 16-bit position (past the stream's header) with a value.
void LoadDamagedForm(const std::uint8_t *data, std::size_t size)
{
    if (size == 0 || Forms.empty()) {
        return;
    }
    std::vector<std::uint8_t> form = Forms[data[0] % Forms.size()];
    for (std::size_t i = 1; i + 2 < size; i += 3) {
        const std::size_t at = 12 + (static_cast<std::size_t>(data[i]) << 8 | data[i + 1]);
        if (at < form.size()) {
            form[at] = data[i + 2];
        }
    }
    fuzz::LoadChunkStream(form.data(), form.size(), LoadAll);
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
    MakeForms();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::fuzz::LoadChunkStream(data, size, kelvara::LoadAll);
    kelvara::LoadDamagedForm(data, size);
    return 0;
}
