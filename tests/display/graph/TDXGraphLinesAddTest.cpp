/*
 * Checks how sources become lines when they are added to a TDXGraph by call instead of by a drop:
 * single adds, toggling one or several sources, spectrum graphs and XY pairs. Each test feeds
 * buffer sources or instrument channels to the graph and then reads back the lines, the sides of
 * their scales and the sink counts of the sources. The graph type matters throughout, because it
 * decides whether a source is refused, shown directly or shown through a spectrum block. The
 * fixture builds one graph on top of the demonstration instrument's setup and disconnects its
 * lines before destroying it.
 */
#include "GraphTestSignals.h"
#include "common/SampleRoutines.h"
#include "display/graph/TDXGraph.h"
#include "display/lines/CoupledScaleFixture.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TSinkLine.h"
#include "foundation/InterfaceRoutines.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "processing/blocks/BlockMarkers.h"
#include "processing/blocks/TIOFFT.h"
#include "signals/ProcessingTestSupport.h"
#include "ui/base/TJxImageList.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TBufferSource;

using testing::NewSource;

// A graph of its own with texts, images and the demonstration instruments' libraries.
class DXGraphLinesAddTest : public test::DemoScopeFixture
{
protected:
    DXGraphLinesAddTest()
    {
        InitializeGlobalImages();
        InitializeDisplayGraph();
        Graph = std::make_unique<TDXGraph>();
        Graph->resize(400, 300);
    }
    ~DXGraphLinesAddTest() override
    {
        // Walks a copy of the list, so the loop stays valid even if a disconnected line leaves the
        // graph's own list.
        for (TSinkLine *line : std::vector<TSinkLine *>(Graph->Lines())) {
            (void)line->DisconnectSources();
        }
        Graph.reset();
        // Deferred deletions are carried out while the images and display globals still exist; the
        // finalizers follow.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeAvailableSignals();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
    }

    // The side of the vertical scale of each line, in line order.
    std::vector<TObjectPosition> Sides() const
    {
        std::vector<TObjectPosition> sides;
        for (TSinkLine *line : Graph->Lines()) {
            // Index 0 is the vertical scale; an XY line has its bottom scale at index 1. The cast
            // is unchecked, so each line must already have a coupled scale there.
            sides.push_back(static_cast<TCoupledScale *>(line->GetScale(0))->Position());
        }
        return sides;
    }
    std::size_t LiveScales(TObjectPosition side) const { return Graph->ScalesOn(side).size(); }

    std::unique_ptr<TDXGraph> Graph;
};

TEST_F(DXGraphLinesAddTest, ToggleRemovesTheLineOfASourceThenAddsItAgainOnTheLeft)
{
    using enum TObjectPosition;
    const TComPtr<TBufferSource> a = NewSource(), b = NewSource();
    TSinkLine *line = Graph->Add(a.Get(), TAlign::alRight);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(Graph->Add(b.Get(), TAlign::alLeft), nullptr);
    EXPECT_EQ(Sides(), (std::vector{opRight, opLeft}));

    // The first toggle finds the line of a and removes it, which also frees the source of its
    // sink. The second finds none and adds one on the left, although the line was on the right
    // before. It comes last in line order, at index 1.
    Graph->AddRemove(a.Get());
    EXPECT_EQ(Graph->LineCount(), 1);
    EXPECT_EQ(a->GetSinkCount(), 0);
    Graph->AddRemove(a.Get());
    EXPECT_EQ(Graph->LineCount(), 2);
    EXPECT_EQ(Sides(), (std::vector{opLeft, opLeft}));
    EXPECT_EQ(Graph->GetLine(1)->GetSource(0).Get(), static_cast<ISource *>(a.Get()));
}

TEST_F(DXGraphLinesAddTest, AnInstrumentsChannelsToggledTogetherGoByHalves)
{
    using enum TObjectPosition;
    MakeScope(u"[Scope]\r\nChannelCount=4\r\n");
    std::vector<TComPtr<IInterface>> channels;
    for (std::int32_t c = 0; c < 4; ++c) {
        // The list takes interface pointers, so each channel is entered through its Self().
        channels.emplace_back(Scope->ChannelObject(c)->Self());
    }
    // The first half of the new lines goes left and the rest right: of four channels, 0 and 1 go
    // left, 2 and 3 right.
    Graph->AddRemoveMultiple(channels);
    EXPECT_EQ(Sides(), (std::vector{opLeft, opLeft, opRight, opRight}));
    // The same list again removes all four.
    Graph->AddRemoveMultiple(channels);
    EXPECT_EQ(Graph->LineCount(), 0);
}

TEST_F(DXGraphLinesAddTest, RefusalsLeaveNoLineAndNoScale)
{
    using enum TObjectPosition;
    const TComPtr<TBufferSource> time = NewSource();
    ASSERT_NE(Graph->Add(time.Get(), TAlign::alLeft), nullptr);
    // The count on the left before the refusals; it must be the same afterwards.
    ASSERT_EQ(LiveScales(opLeft), 1u);
    // Refused by the line (64-bit integers): nothing made.
    const TComPtr<TBufferSource> wide = NewSource(TDomain::dmTime, dtInt64);
    EXPECT_EQ(Graph->Add(wide.Get(), TAlign::alLeft), nullptr);
    // Refused by the new scale (a spectrum on a time graph with lines): line and scale go.
    const TComPtr<TBufferSource> spectrum = NewSource(TDomain::dmFrequency);
    EXPECT_EQ(Graph->Add(spectrum.Get(), TAlign::alRight), nullptr);
    EXPECT_EQ(Graph->LineCount(), 1);
    // A refused source must not stay connected to a line that was given up, so its sink count is
    // back at zero.
    EXPECT_EQ(spectrum->GetSinkCount(), 0);
    EXPECT_EQ(wide->GetSinkCount(), 0);
    EXPECT_EQ(LiveScales(opRight), 0u);
    EXPECT_EQ(LiveScales(opLeft), 1u);
    // An XY line needs an empty graph.
    EXPECT_EQ(Graph->Add(time.Get(), nullptr, TAlign::alLeft, nullptr, nullptr), nullptr);
}

TEST_F(DXGraphLinesAddTest, SpectrumGraphTakesATimeSourceAsTimeGraphAndLogScalesForSpectra)
{
    Graph->SetGraphType(gtFrequency);
    const TComPtr<TBufferSource> time = NewSource();
    // The test has made no bottom scale for this empty spectrum graph. It takes the time source by
    // turning into a time graph instead of refusing it.
    ASSERT_NE(Graph->AddEx(time.Get(), TAlign::alLeft, nullptr), nullptr);
    EXPECT_EQ(Graph->GraphType(), gtTime);
    // Toggling the only line away empties the graph, so that it can be made a spectrum graph
    // again.
    Graph->AddRemove(time.Get());
    ASSERT_EQ(Graph->LineCount(), 0);

    testing::RegisterFakeLogBlocks();
    Graph->SetGraphType(gtFrequency);
    const TComPtr<TBufferSource> first = NewSource(TDomain::dmFrequency),
                                 second = NewSource(TDomain::dmFrequency),
                                 third = NewSource(TDomain::dmFrequency);
    TSinkLine *line = Graph->AddEx(first.Get(), TAlign::alLeft, nullptr);
    ASSERT_NE(line, nullptr);
    auto *scale = static_cast<TCoupledScale *>(line->GetScale(0));
    EXPECT_TRUE(scale->Logarithmic());
    // A further line is logarithmic while all lines are.
    TSinkLine *next = Graph->AddEx(second.Get(), TAlign::alLeft, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(static_cast<TCoupledScale *>(next->GetScale(0))->Logarithmic());
    // One linear scale is enough to end the rule: the third line comes up linear although the
    // second line's scale was not touched.
    scale->SetLogarithmic(false);
    TSinkLine *last = Graph->AddEx(third.Get(), TAlign::alLeft, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(static_cast<TCoupledScale *>(last->GetScale(0))->Logarithmic());
}

TEST_F(DXGraphLinesAddTest, ATimeSourceOnASpectrumGraphShowsThroughTheSpectrumBlock)
{
    using enum TObjectPosition;
    // Makes the real spectrum block available, which the graph needs to show a time source as a
    // spectrum. The fixture's destructor frees the available signals again.
    GetAvailableSignals().AddLocalSignal(
        SignalClassOf<TIOFFT>(), u"Spectrum", SignalTypeProcessing, 39);
    Graph->SetGraphType(gtFrequency);
    // A spectrum graph with its frequency axis.
    (void)Graph->NewScale(opBottom);
    const TComPtr<TBufferSource> time = NewSource();
    TSinkLine *line = Graph->AddEx(time.Get(), TAlign::alLeft, nullptr);
    ASSERT_NE(line, nullptr);
    // Unlike the empty graph without an axis in the test before, this one keeps its type.
    EXPECT_EQ(Graph->GraphType(), gtFrequency);
    const TComPtr<ISource> shown = line->GetSource(0);
    ASSERT_TRUE(shown);
    const TComPtr<IMIMO> block = Query<IMIMO>(SourceBlock(shown.Get()).Get());
    ASSERT_TRUE(block);
    EXPECT_TRUE(Query<IFFT>(block.Get()));
    // The line shows the block's first output, and the block in turn is fed by the time source:
    // time, block, line.
    EXPECT_EQ(block->GetOutput(0).Get(), shown.Get());
    EXPECT_EQ(block->GetSource(0).Get(), static_cast<ISource *>(time.Get()));
    (void)block->DisconnectSources();
}

TEST_F(DXGraphLinesAddTest, XYLinesFromTwoSourcesOfEqualTiming)
{
    using enum TObjectPosition;
    const TComPtr<TBufferSource> y = NewSource(), x = NewSource();
    Graph->SetGraphType(gtXY);
    // Order matters: the first source is Y and the second X. The two become one line with two
    // sources, not two lines.
    std::vector<TComPtr<IInterface>> pair{TComPtr<IInterface>(static_cast<ISource *>(y.Get())),
                                          TComPtr<IInterface>(static_cast<ISource *>(x.Get()))};
    TSinkLine *line = Graph->AddMultipleEx(pair, TAlign::alLeft, nullptr, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetSourceCount(), 2);
    EXPECT_EQ(static_cast<TCoupledScale *>(line->GetScale(1))->Position(), opBottom);
    // A source shown only as part of an XY line is not toggled away but added: a new line
    // that waits for its X source, which the next toggle gives it.
    Graph->AddRemove(y.Get());
    // One sink is the XY line, the other the new line that has only its Y source so far.
    EXPECT_EQ(y->GetSinkCount(), 2);
    ASSERT_EQ(Graph->LineCount(), 2);
    EXPECT_EQ(Graph->GetLine(1)->GetSourceCount(), 1);
    // Toggling x fills the waiting line instead of adding a third: still two lines, and the second
    // now has two sources.
    Graph->AddRemove(x.Get());
    EXPECT_EQ(Graph->LineCount(), 2);
    EXPECT_EQ(Graph->GetLine(1)->GetSourceCount(), 2);
}

} // namespace
} // namespace kelvara
