/*
 * Exercises what a TDXGraph does with things dropped onto it: plain sources in a
 * TObjectDragObject, a scale from one of its own side containers, and a scale from another graph.
 * Where acceptance matters, a test first asks DragOver and then performs the drop, and afterwards
 * reads lines, scales and source chains back from the graph. The fixture owns the sources, up to
 * two graphs and a manual message loop. Widgets leave through Qt's deferred deletion, so tests
 * flush those events before they look at what has gone. The fixture's teardown then checks that no
 * counted test object is still alive.
 */
#include "GraphTestSignals.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "display/graph/TDXGraph.h"
#include "display/lines/CoupledScaleFixture.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "foundation/IJXObject.h"
#include "foundation/InterfaceRoutines.h"
#include "foundation/TObjectReferences.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/ProcessingTestSupport.h"
#include "signals/SignalListRoutines.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "support/BlockMarkerFakes.h"
#include "support/CatalogueTexts.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TObjectDragObject.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TTestMIMO;

// A reference hold with one output.
class TDropHold : public TInterfaced<TTestMIMO, IMemHold>
{
public:
    void Sample() override {}
    std::int32_t GetSourceLineColor() override { return -1; }
    void SetSourceLineColor(std::int32_t) override {}

protected:
    // Gives a clone the hold's own type, so it still answers to IMemHold; the clone test asks
    // exactly that of holdClone.
    TCustomSignal *NewInstance() const override { return CreateObject<TDropHold>(); }
};

using testing::NewSource;

// Packs the sources in argument order. Callers keep the result in a local variable, because the
// graph is handed its address for the drag and the drop.
TObjectDragObject Drag(std::initializer_list<ISource *> sources)
{
    TObjectDragObject drag;
    for (ISource *source : sources) {
        drag.Drag().AddObject(source);
    }
    return drag;
}

// Graphs of their own with texts and images; what is dragged onto them comes headless from
// a control or from a graph's scale container.
class DXGraphDropTest : public ::testing::Test
{
protected:
    using enum TObjectPosition;
    // The tables, images and display globals are set up and the message loop is installed before
    // the first graph is built. The destructor takes the same things down after the last graph has
    // gone.
    DXGraphDropTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        SetCurrentMessageLoop(&Loop);
        Graph = NewGraph();
    }
    // Works from the outside in: lines let go of their sources, the fixture drops its references,
    // the graphs are destroyed, and the shared state they use goes last. Finalizing earlier would
    // pull images and the loop from under living widgets.
    ~DXGraphDropTest() override
    {
        for (const TComPtr<ISource> &source : Sources) {
            (void)source->DisconnectSinks();
        }
        Sources.clear();
        Graph.reset();
        Other.reset();
        // No Qt event loop runs in these tests, so objects handed to deleteLater stay alive until
        // their DeferredDelete events are sent by hand. This must come before the live count is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GetActiveSignals().Clear();
        FreeAvailableSignals();
        SetCurrentMessageLoop(nullptr);
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
        // Every test of the fixture ends with this leak check. It is an EXPECT because gtest's
        // fatal assertions cannot be used in a destructor.
        EXPECT_EQ(signal_test::gAlive, 0);
    }

    static std::unique_ptr<TDXGraph> NewGraph()
    {
        auto graph = std::make_unique<TDXGraph>();
        // At() computes drop points from the draw rect, so the graph needs a definite size
        // although it is not shown here.
        graph->resize(400, 300);
        return graph;
    }
    // A spectrum graph gets its bottom scale, as its lines need one.
    static std::unique_ptr<TDXGraph> NewGraph(TGraphType type)
    {
        std::unique_ptr<TDXGraph> graph = NewGraph();
        graph->SetGraphType(type);
        if (type == gtFrequency) {
            (void)graph->NewScale(TObjectPosition::opBottom);
        }
        return graph;
    }
    // The returned pointer is borrowed from Sources. It stays valid when the vector grows, since
    // only the owning references move and not the source objects.
    ISource *Source(TDomain domain = TDomain::dmTime)
    {
        Sources.push_back(NewSource(domain));
        return Sources.back().Get();
    }
    // The drop point on the left or right of the draw rect's middle column.
    TPoint At(TObjectPosition side) const
    {
        // With a draw rect from 40 to 360, opLeft gives column 42 and any other side gives (40 +
        // 360) / 2 = 200. The rect is that of Graph, even when the drag starts in Other, so call
        // this after Graph has been replaced.
        const TRect &r = Graph->DrawRect();
        return {side == opLeft ? r.Left + 2 : (r.Left + r.Right) / 2, r.Top + 5};
    }
    // Asks as a drag that has just entered, which makes the graph work out its answer afresh.
    // Later moves of a drag of sources repeat that answer.
    bool Enter(TDXGraph &graph, TDragClient &from, TDragObject *object, TPoint at)
    {
        return graph.DragOver(from, object, at, TDragState::dsDragEnter);
    }
    // Scale 0 of a line is its vertical scale, so its position tells the side the line was put on.
    static TObjectPosition SideOf(TSinkLine *line) { return line->CoupledScale(0)->Position(); }

    // Scales loaded from chunks post their clean-up.
    TManualMessageLoop Loop;
    std::unique_ptr<TDXGraph> Graph;
    // Stays null except in tests that need a second graph to drag from.
    std::unique_ptr<TDXGraph> Other;
    std::vector<TComPtr<ISource>> Sources;
    TPaintedControl Origin;
};

TEST_F(DXGraphDropTest, SignalsBecomeLinesOnTheSideOfTheDropPoint)
{
    using enum TObjectPosition;
    TObjectDragObject first = Drag({Source()});
    ASSERT_TRUE(Enter(*Graph, Origin, &first, At(opLeft)));
    // Nothing dropped here is entered again: the second and third drops go straight to the drop
    // call, so a drop does not depend on a preceding DragOver.
    Graph->DragDrop(Origin, &first, At(opLeft));
    // The middle column counts as the right half.
    TObjectDragObject second = Drag({Source()});
    Graph->DragDrop(Origin, &second, At(opRight));
    // Onto the left container: as if at the draw rect's left.
    TObjectDragObject third = Drag({Source()});
    // The point lies in the right half on purpose. A line on the left can then come only from the
    // container that received the drop.
    Graph->ScaleContainerDragDrop(Graph->LeftScales(), Origin, &third, At(opRight));
    ASSERT_EQ(Graph->LineCount(), 3);
    EXPECT_EQ(SideOf(Graph->GetLine(0)), opLeft);
    EXPECT_EQ(SideOf(Graph->GetLine(1)), opRight);
    EXPECT_EQ(SideOf(Graph->GetLine(2)), opLeft);

    // A spectrum does not go onto a time graph with lines, nor does an empty drag.
    TObjectDragObject spectrum = Drag({Source(), Source(TDomain::dmFrequency)});
    // The drag also holds a time source that would fit, so one unsuitable source is enough to
    // refuse the whole drag.
    EXPECT_FALSE(Enter(*Graph, Origin, &spectrum, At(opLeft)));
    // The object passed is the first drag, which was accepted on entering. Getting false for it
    // shows that a move does not judge the object again.
    EXPECT_FALSE(Graph->DragOver(Origin, &first, At(opLeft), TDragState::dsDragMove))
        << "the answer of the enter holds";
    TObjectDragObject none;
    EXPECT_FALSE(Enter(*Graph, Origin, &none, At(opLeft)));
}

TEST_F(DXGraphDropTest, AScaleOfASideContainerMovesToTheOtherSide)
{
    using enum TObjectPosition;
    ASSERT_NE(Graph->Add(Source(), TAlign::alLeft), nullptr);
    TScaleContainer &left = Graph->LeftScales();
    // Kept to prove later that the very same scale object changed sides and no copy was made.
    TCoupledScale *scale = Graph->ScalesOn(opLeft).front();
    // With no drag object, the dragged thing is the scale of the container given as the origin.
    // Its own half is refused, since the scale is there already, and a drag from the bottom
    // container is refused as well.
    EXPECT_FALSE(Enter(*Graph, left, nullptr, At(opLeft)));
    EXPECT_FALSE(Enter(*Graph, Graph->BottomScales(), nullptr, At(opRight)));
    ASSERT_TRUE(Enter(*Graph, left, nullptr, At(opRight)));
    // Over its own container the half decides on every move.
    EXPECT_FALSE(Graph->DragOver(left, nullptr, At(opLeft), TDragState::dsDragMove));
    EXPECT_TRUE(Graph->DragOver(left, nullptr, At(opRight), TDragState::dsDragMove));

    Graph->DragDrop(left, nullptr, At(opRight));
    EXPECT_EQ(left.ScaleCount(), 0);
    ASSERT_EQ(Graph->RightScales().ScaleCount(), 1);
    EXPECT_EQ(Graph->RightScales().GetScale(0), scale);
    EXPECT_EQ(scale->Position(), opRight);
    // Qt hides a widget that is given a new parent until it is shown again, so a moved scale must
    // be shown explicitly. isHidden can be tested although the graph itself is not on screen.
    EXPECT_FALSE(scale->isHidden());
}

TEST_F(DXGraphDropTest, AScaleOfAnotherGraphIsCopiedWithClonesAndMovesUnlessCtrlIsHeld)
{
    using enum TObjectPosition;
    // Both passes build the same scene and differ only in the answer to the Ctrl question, so
    // differences at the end come from copying against moving.
    for (const bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl ? "Ctrl: copied" : "moved");
        Graph = NewGraph();
        Other = NewGraph();
        // The other graph shows a source through a processing block it holds.
        ISource *raw = Source();
        const TComPtr<TTestMIMO> block(CreateObject<TTestMIMO>());
        ASSERT_EQ(block->ConnectSource(raw), 0);
        // Holding the block is what makes it a candidate for cloning. Output of a block the other
        // graph does not hold would be taken over as it is, as the clone test shows with its loose
        // block.
        Other->AddSubObject(static_cast<IMIMO *>(block.Get()));
        const TComPtr<ISource> output = block->GetOutput(0);
        ASSERT_NE(Other->Add(output.Get(), TAlign::alLeft), nullptr);
        TCoupledScale *dragged = Other->ScalesOn(opLeft).front();
        // Bounds chosen by the test, so finding them on the new scale shows they were carried over
        // with it.
        dragged->SetMinMax(0.25, 0.75);
        // Replaces the key query, so the test does not depend on the state of a real keyboard.
        dragged->CtrlDown = [ctrl] { return ctrl; };
        // A QPointer turns null when its object is destroyed, which allows asking about the
        // dragged scale after the drop without touching freed memory.
        const QPointer<TCoupledScale> watch(dragged);

        ASSERT_TRUE(Enter(*Graph, Other->LeftScales(), nullptr, At(opRight)));
        Graph->DragDrop(Other->LeftScales(), nullptr, At(opRight));
        ASSERT_EQ(Graph->LineCount(), 1);
        TSinkLine *copy = Graph->GetLine(0);
        EXPECT_EQ(SideOf(copy), opRight);
        const TComPtr<ISource> shown = copy->GetSource(0);
        ASSERT_TRUE(shown);
        EXPECT_NE(shown.Get(), output.Get()) << "shown through a clone of the block";
        // Walks from the shown output back to the block that produces it; the cloned block should
        // be held by the receiving graph, as the original was by the other.
        const TComPtr<IMIMO> clone = Query<IMIMO>(SourceBlock(shown.Get()).Get());
        ASSERT_TRUE(clone);
        EXPECT_TRUE(Graph->HasSubObject(clone.Get()));
        ASSERT_EQ(clone->GetSourceCount(), 1);
        EXPECT_EQ(clone->GetSource(0).Get(), raw) << "fed by what fed the original";
        EXPECT_TRUE(clone->GetDisconnectOnNoSink());
        EXPECT_EQ(copy->CoupledScale(0)->Bounds(), (TBounds{0.25, 0.75}))
            << "the scale's settings came along";

        // A moved scale is deleted later, so the events have to be sent before watch can tell
        // whether it has gone. When copied, the line count stays 1 and watch stays set; when
        // moved, they become 0 and null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Other->LineCount(), ctrl ? 1 : 0);
        EXPECT_EQ(watch.isNull(), !ctrl);
        (void)block->DisconnectSources();
        // Both graphs end inside the pass, before the local references to the block and its clone
        // go out of scope, so the next pass starts without leftovers.
        Other.reset();
        Graph.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(DXGraphDropTest, ClonesReplaceTheOutputsOfHeldProcessingObjectsOnce)
{
    ISource *raw = Source();
    // raw -> upstream (held) -> twoOutputs (held); raw -> loose (not held); raw -> hold (held).
    const TComPtr<TTestMIMO> upstream(CreateObject<TTestMIMO>());
    // Two outputs of one block are needed to see whether asking for both yields one clone or two.
    const TComPtr<TTestMIMO> twoOutputs(CreateObject<TTestMIMO>(2));
    const TComPtr<TTestMIMO> loose(CreateObject<TTestMIMO>());
    const TComPtr<TDropHold> hold(CreateObject<TDropHold>());
    ASSERT_EQ(upstream->ConnectSource(raw), 0);
    ASSERT_EQ(twoOutputs->ConnectSource(upstream->GetOutput(0).Get()), 0);
    ASSERT_EQ(loose->ConnectSource(raw), 0);
    ASSERT_EQ(hold->ConnectSource(raw), 0);
    // The objects another graph holds.
    TObjectReferences *references = new TObjectReferences();
    // The loose block is left out of the references on purpose; it is the counterexample that must
    // come back unchanged.
    for (IMIMO *held :
         std::initializer_list<IMIMO *>{upstream.Get(), twoOutputs.Get(), hold.Get()}) {
        references->Add(held);
    }
    // Output 1 stands before output 0, so a clone whose outputs were handed out in order of
    // appearance would fail the index check below. Results are expected at the same positions as
    // their originals.
    const std::vector<TComPtr<IInterface>> list{TComPtr<IInterface>(raw),
                                                TComPtr<IInterface>(twoOutputs->GetOutput(1).Get()),
                                                TComPtr<IInterface>(twoOutputs->GetOutput(0).Get()),
                                                TComPtr<IInterface>(loose->GetOutput(0).Get()),
                                                TComPtr<IInterface>(hold->GetOutput(0).Get())};

    const std::vector<TComPtr<IInterface>> copy = Graph->CloneSourceIfIOInLIst(list, references);
    // The caller created the references and frees them after the call; the checks below work on
    // the copies alone.
    references->Free();
    ASSERT_EQ(copy.size(), list.size());
    // Goes from a list item to its source and on to the processing object behind it. Two outputs
    // of one block therefore give the same pointer.
    const auto blockOf = [](const TComPtr<IInterface> &item) {
        return Query<IMIMO>(SourceBlock(Query<ISource>(item.Get()).Get()).Get());
    };
    EXPECT_EQ(copy[0].Get(), list[0].Get()) << "not a processing object's output";
    EXPECT_EQ(copy[3].Get(), list[3].Get()) << "an object the other graph does not hold";
    const TComPtr<IMIMO> clone = blockOf(copy[1]);
    ASSERT_TRUE(clone);
    // The cast brings the original to the same interface type as the clone, so the two pointers
    // can be compared.
    EXPECT_NE(clone.Get(), static_cast<IMIMO *>(twoOutputs.Get()));
    EXPECT_EQ(blockOf(copy[2]).Get(), clone.Get()) << "one clone for both outputs";
    EXPECT_EQ(Query<ISource>(copy[1].Get()).Get(), clone->GetOutput(1).Get());
    // Its input is the output of a clone of the held object upstream.
    ASSERT_EQ(clone->GetSourceCount(), 1);
    const TComPtr<IMIMO> upstreamClone = Query<IMIMO>(SourceBlock(clone->GetSource(0).Get()).Get());
    ASSERT_TRUE(upstreamClone);
    EXPECT_NE(upstreamClone.Get(), static_cast<IMIMO *>(upstream.Get()));
    // The source itself is shared and not cloned: raw is no output of a held block, so the chain
    // of copies ends there.
    EXPECT_EQ(upstreamClone->GetSource(0).Get(), raw);
    EXPECT_TRUE(Query<IJXObject>(clone.Get())->GetAutoCreated());
    EXPECT_TRUE(clone->GetDisconnectOnNoSources());
    // The reference hold keeps its inputs and is no object made automatically.
    const TComPtr<IMIMO> holdClone = blockOf(copy[4]);
    ASSERT_TRUE(Supports<IMemHold>(holdClone.Get()));
    EXPECT_NE(holdClone.Get(), static_cast<IMIMO *>(hold.Get()));
    EXPECT_FALSE(Query<IJXObject>(holdClone.Get())->GetAutoCreated());
    EXPECT_FALSE(holdClone->GetDisconnectOnNoSources());
    for (const TComPtr<IMIMO> &made : {clone, upstreamClone, holdClone}) {
        EXPECT_TRUE(Graph->HasSubObject(made.Get()));
        (void)made->DisconnectSources();
    }
    // The fixture only disconnects the sinks of the sources it owns. Links between blocks, such as
    // upstream to twoOutputs, are taken apart here so that the live count can reach zero.
    for (IMIMO *block : std::initializer_list<IMIMO *>{
             upstream.Get(), twoOutputs.Get(), loose.Get(), hold.Get()}) {
        (void)block->DisconnectSources();
    }
}

TEST_F(DXGraphDropTest, TheLogarithmicDisplayKeepsTheSpectrumBlockOfAFrequencyLine)
{
    using enum TObjectPosition;
    // The blocks must be registered before the lines are added, since the graph puts them between
    // a time source and its line.
    testing::RegisterFakeLogBlocks();
    testing::RegisterFakeFFTBlock();
    Graph->SetGraphType(gtFrequency);
    (void)Graph->NewScale(opBottom);
    ISource *time = Source();
    ASSERT_NE(Graph->AddEx(Source(TDomain::dmFrequency), TAlign::alLeft, nullptr), nullptr);
    TSinkLine *line = Graph->AddEx(time, TAlign::alLeft, nullptr);
    ASSERT_NE(line, nullptr);
    auto *scale = line->CoupledScale(0);
    ASSERT_TRUE(scale->Logarithmic());
    // The chain is read backwards from the line: the logarithm's output is shown, the spectrum
    // block feeds the logarithm, and the time source feeds the spectrum block.
    const TComPtr<IMIMO> log = Query<IMIMO>(SourceBlock(line->GetSource(0).Get()).Get());
    ASSERT_TRUE(Supports<ILog>(log.Get()));
    const TComPtr<IMIMO> fft = Query<IMIMO>(SourceBlock(log->GetSource(0).Get()).Get());
    ASSERT_TRUE(Supports<IFFT>(fft.Get()));

    // Switching to linear takes only the logarithm out. The line is then fed by the same spectrum
    // block as before, which still has its one input.
    scale->SetLogarithmic(false);
    // Identity reduces the block to one common pointer, because the different interfaces of an
    // object may have different addresses.
    EXPECT_EQ(SourceBlock(line->GetSource(0).Get()).Get(), Identity(fft.Get()).Get());
    ASSERT_EQ(fft->GetSourceCount(), 1);
    EXPECT_EQ(fft->GetSource(0).Get(), time);
}

// A source that a line of the graph shows already, itself or through the spectrum block the
// graph made for it, keeps its one line and scale when dropped again: a second line would lie
// on the first in its colour and the XOR pen would wipe both. The other sources of the drag
// still come.
TEST_F(DXGraphDropTest, ASourceTheGraphShowsAlreadyKeepsItsOneLine)
{
    using enum TObjectPosition;
    testing::RegisterFakeLogBlocks();
    testing::RegisterFakeFFTBlock();
    struct TCase
    {
        const char *Name;
        TGraphType Type;
        TObjectPosition Side;
    };
    const TCase cases[] = {
        {"time graph, same side", gtTime, opLeft},
        {"time graph, other side", gtTime, opRight},
        {"spectrum of a time source", gtFrequency, opLeft},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Graph = NewGraph(c.Type);
        ISource *shown = Source();
        TObjectDragObject first = Drag({shown});
        Graph->DragDrop(Origin, &first, At(opLeft));
        ASSERT_EQ(Graph->LineCount(), 1);
        TSinkLine *line = Graph->GetLine(0);
        // Counts both sides, so a stray scale is noticed wherever it appears. It reads Graph
        // through this at each call and so follows the graph of the current case.
        const auto scales = [this] {
            return Graph->ScalesOn(opLeft).size() + Graph->ScalesOn(opRight).size();
        };
        ASSERT_EQ(scales(), 1u);

        TObjectDragObject again = Drag({shown});
        Graph->DragDrop(Origin, &again, At(c.Side));
        EXPECT_EQ(Graph->LineCount(), 1);
        EXPECT_EQ(scales(), 1u);
        ISource *other = Source();
        TObjectDragObject both = Drag({shown, other});
        // The shown source is skipped and the other one gets a line and a scale of its own: 1 + 1
        // = 2 of each.
        Graph->DragDrop(Origin, &both, At(c.Side));
        ASSERT_EQ(Graph->LineCount(), 2);
        EXPECT_EQ(Graph->GetLine(0), line) << "the line shown before was replaced";
        EXPECT_EQ(scales(), 2u);
        // In the spectrum case the line's direct source is a block's output, so the source is
        // looked for through the chain instead of being compared with GetSource(0).
        EXPECT_TRUE(IsOnlyInputOf(other, Graph->GetLine(1), /*bAll=*/false));
    }
}

// A scale of another graph brings only the lines of sources this graph does not show yet,
// copied or moved: a second line of a shown source would wipe the first. What it does not
// bring stays on the dragged scale in the other graph.
TEST_F(DXGraphDropTest, AScaleOfAnotherGraphBringsOnlyTheSourcesNotShownYet)
{
    using enum TObjectPosition;
    testing::RegisterFakeLogBlocks();
    testing::RegisterFakeFFTBlock();
    struct TCase
    {
        const char *Name;
        TGraphType Type;
        bool Ctrl;
        bool WithNew;
    };
    const TCase cases[] = {
        {"time, moved, the shown source only", gtTime, false, false},
        {"time, copied, the shown source only", gtTime, true, false},
        {"time, moved, the shown source and a new one", gtTime, false, true},
        {"time, copied, the shown source and a new one", gtTime, true, true},
        {"spectrum, moved, the shown source only", gtFrequency, false, false},
        {"spectrum, copied, the shown source only", gtFrequency, true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Graph = NewGraph(c.Type);
        Other = NewGraph(c.Type);
        ISource *shown = Source();
        TSinkLine *line = Graph->AddEx(shown, TAlign::alLeft, nullptr);
        ASSERT_NE(line, nullptr);
        ASSERT_NE(Other->AddEx(shown, TAlign::alLeft, nullptr), nullptr);
        TCoupledScale *dragged = Other->ScalesOn(opLeft).front();
        ISource *fresh = c.WithNew ? Source() : nullptr;
        if (fresh != nullptr) {
            // Passing the dragged scale puts the second line on it, so this one scale carries both
            // a source the target shows and one it does not.
            ASSERT_NE(Other->AddEx(fresh, TAlign::alLeft, dragged), nullptr);
        }
        // Capturing the case by reference is sound because the array outlives the scale, which
        // goes with Other at the end of the pass.
        dragged->CtrlDown = [&c] { return c.Ctrl; };
        const QPointer<TCoupledScale> watch(dragged);
        const std::int32_t otherLines = Other->LineCount();

        Graph->DragDrop(Other->LeftScales(), nullptr, At(opRight));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The target gains a line only for the fresh source: two lines and two scales with it, one
        // of each without.
        ASSERT_EQ(Graph->LineCount(), fresh != nullptr ? 2 : 1);
        EXPECT_EQ(Graph->GetLine(0), line) << "the line shown before was replaced";
        EXPECT_EQ(Graph->ScalesOn(opLeft).size() + Graph->ScalesOn(opRight).size(),
                  fresh != nullptr ? 2u : 1u);
        if (fresh != nullptr) {
            EXPECT_TRUE(IsOnlyInputOf(fresh, Graph->GetLine(1), /*bAll=*/false));
        }
        // This is fatal on failure because the dragged scale is used again below.
        ASSERT_FALSE(watch.isNull()) << "the dragged scale went with the line it kept";
        // With a fresh source Other starts with two lines. Moving takes one and leaves 1, copying
        // leaves 2. With the shown source alone it has 1 before and after in both modes.
        ASSERT_EQ(Other->LineCount(), c.Ctrl ? otherLines : 1);
        EXPECT_EQ(dragged->GetLine(0), Other->GetLine(0));
        EXPECT_TRUE(IsOnlyInputOf(shown, Other->GetLine(0), /*bAll=*/false));
        Other.reset();
        Graph.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The pair an XY line shows comes again, dropped or on a scale of another XY graph: the line
// stays alone, and the other graph keeps the scale that did not come.
TEST_F(DXGraphDropTest, AnXYPairTheGraphShowsAlreadyKeepsItsOneLine)
{
    using enum TObjectPosition;
    ISource *y = Source();
    ISource *x = Source();
    TSinkLine *line = Graph->Add(y, x, TAlign::alLeft, nullptr, nullptr);
    ASSERT_NE(line, nullptr);
    // Adding a pair turns the empty graph into an XY graph by itself; no SetGraphType call was
    // needed.
    ASSERT_EQ(Graph->GraphType(), gtXY);
    TObjectDragObject pair = Drag({y, x});
    Graph->DragDrop(Origin, &pair, At(opLeft));
    EXPECT_EQ(Graph->LineCount(), 1);

    Other = NewGraph();
    ASSERT_NE(Other->Add(y, x, TAlign::alLeft, nullptr, nullptr), nullptr);
    // CtrlDown is not replaced here, and the drop must leave both graphs as they were: the same
    // line in this one and the one line in the other.
    Graph->DragDrop(Other->LeftScales(), nullptr, At(opRight));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Graph->LineCount(), 1);
    EXPECT_EQ(Graph->GetLine(0), line);
    EXPECT_EQ(Other->LineCount(), 1);
}

} // namespace
} // namespace kelvara
