/*
 * Shows signal sources as lines on a small graph and compares the pixels with the columns the
 * lines should cover. Data go from a filled source through the connected sink into the graph, and
 * the picture helper builds the expected columns and checks the plot against them. Most cases
 * follow one cycle: fill a source, show it, change something, check the picture or the count of
 * overlays, then disconnect the sink. Disconnecting matters because a connected source keeps its
 * line alive after the test's own pointer is gone. The later cases check the legend, the
 * visibility of references, the sink container and new scales.
 */
#include "CountingGraph.h"
#include "GraphPictures.h"
#include "common/RangeVariant.h"
#include "display/graph/LineNames.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TGridSettings.h"
#include "display/graph/core/IGraphSignals.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "display/lines/kernels/LineColumnsReference.h"
#include "foundation/IJXObject.h"
#include "platform/gui/SystemColors.h"
#include "signals/ProcessingTestSupport.h"
#include "signals/SignalFlags.h"
#include "support/BlockMarkerFakes.h"
#include "support/CatalogueTexts.h"
#include "support/SignalGraphTestSupport.h"
#include "ui/base/TJxImageList.h"

#include <QImage>

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace kelvara {
namespace {

using graph_test::TSampleSource;

using testing::Magenta;

using testing::TCountingGraph;
using testing::TGraphPictures;

// A shown 400 × 300 time graph on black with a grey grid, and a Y scale showing -1 … 1.
class DXGraphLinesTest : public ::testing::Test
{
protected:
    // Serves as both the sample count and the sample frequency, so a source filled with N samples
    // covers exactly one second.
    static constexpr std::int32_t N = 10000;

    // The tables, the registered type, the images and the graph library are set up before the
    // graph is made. The picture helper comes last because it takes a reference to the graph.
    DXGraphLinesTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        Graph = std::make_unique<TCountingGraph>();
        Graph->resize(400, 300);
        Pictures = std::make_unique<TGraphPictures>(*Graph);
    }
    // The graph and the helper go first, then the finalizers run in the reverse order of the
    // set-up. A test may have reset the graph already; resetting an empty pointer does nothing.
    ~DXGraphLinesTest() override
    {
        Graph.reset();
        Pictures.reset();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }

    // A source of automatic colour with `n` samples of value(k).
    template <class F>
    static void Fill(TSampleSource &source, std::int32_t n, F value)
    {
        std::vector<double> samples(static_cast<std::size_t>(n));
        for (std::int32_t k = 0; k < n; ++k) {
            samples[static_cast<std::size_t>(k)] = value(k);
        }
        // Tests that refill a source already on show follow this with Announce(ChangeNewData),
        // which is what brings the new block to the line.
        source.SetBlock(std::move(samples));
    }
    static TComPtr<TSampleSource> NewSource(const char16_t *name = u"Signal")
    {
        TComPtr<TSampleSource> source = CreateObject<TSampleSource>();
        // The value -1 leaves the colour open, so the line takes one from the graph's pool. The
        // expected colours below depend on this.
        source->SetColor(-1);
        source->SetSampleFrequency(N);
        source->SetName(name);
        return source;
    }
    static TComPtr<TSampleSource> Sine()
    {
        TComPtr<TSampleSource> source = NewSource();
        // Three full periods over the block, computed in double from the first factor on. At k =
        // 2500 the angle is 1.5π and the sample is -1, so the curve reaches both ends of the -1 …
        // 1 scale.
        Fill(*source, N, [](std::int32_t k) { return std::sin(2 * std::numbers::pi * 3 * k / N); });
        return source;
    }

    TComPtr<ISink> Show(ISource *source) { return Pictures->Show(source); }
    // The cast is unchecked, so it may be used just for sinks that come from Show or NewLine. The
    // reference holds no count: the line must be kept alive by a pointer or by its source.
    static TSinkLine &Line(const TComPtr<ISink> &sink)
    {
        return *static_cast<TSinkLine *>(sink.Get());
    }
    TDrawArray Reference(TSinkLine &line) const { return Pictures->Reference(line); }
    void ExpectPicture(const TDrawArray &columns, TColor color)
    {
        Pictures->ExpectPicture(columns, color);
    }

    std::unique_ptr<TCountingGraph> Graph;
    std::unique_ptr<TGraphPictures> Pictures;
};

TEST_F(DXGraphLinesTest, MeasurementsAreDrawnInBothModes)
{
    // Both passes use the same graph, so each must leave it without lines; otherwise the second
    // pass would not get the pool's first colour again.
    for (const bool onlyOnPaint : {false, true}) {
        SCOPED_TRACE(onlyOnPaint);
        Graph->SetDrawOnlyOnPaint(onlyOnPaint);
        const TComPtr<TSampleSource> source = Sine();
        const TComPtr<ISink> sink = Show(source.Get());
        // The pool's first colour.
        EXPECT_EQ(Line(sink).Color(), Magenta);
        const TDrawArray sine = Reference(Line(sink));
        // Makes sure the expected picture has something in its first column, so that the
        // comparison cannot succeed on an empty plot.
        ASSERT_NE(sine[0], EmptyColumn);
        ExpectPicture(sine, Magenta);

        // New data replace the picture.
        Fill(*source, N, [](std::int32_t) { return 0.0; });
        source->Announce(ChangeNewData);
        const TDrawArray zero = Reference(Line(sink));
        // A constant signal gives each column a single row, and the same row across the whole
        // width.
        for (const TMinMax c : zero) {
            ASSERT_EQ(c.Min, c.Max);
            ASSERT_EQ(c.Min, zero[0].Min);
        }
        ExpectPicture(zero, Magenta);

        // Hiding leaves the background.
        Line(sink).SetVisible(false);
        // The array takes its length from the earlier reference, so there is one empty entry per
        // column and the whole width is checked.
        ExpectPicture(TDrawArray(zero.size(), EmptyColumn), 0);
        (void)sink->DisconnectSources();
        // The line still counts after disconnecting because `sink` holds it. It goes at the end of
        // the pass, when that pointer is released.
        EXPECT_EQ(Graph->LineCount(), 1);
    }
}

TEST_F(DXGraphLinesTest, ChangesInsideAGraphUpdateDrawOnceAtItsEnd)
{
    for (const bool onlyOnPaint : {false, true}) {
        SCOPED_TRACE(onlyOnPaint);
        Graph->SetDrawOnlyOnPaint(onlyOnPaint);
        const TComPtr<TSampleSource> source = NewSource();
        Fill(*source, N, [](std::int32_t) { return 0.0; });
        const TComPtr<ISink> sink = Show(source.Get());
        const TDrawArray zero = Reference(Line(sink));
        ExpectPicture(zero, Magenta);

        Graph->BeginUpdate();
        // Held lines take the announcements without drawing, which is why the old flat picture is
        // still expected after ten of them.
        EXPECT_TRUE(Line(sink).Held());
        // A line made inside the bracket is held with the rest.
        const TComPtr<ISink> lateSink = Graph->NewLine();
        TSinkLine *late = &Line(lateSink);
        EXPECT_TRUE(late->Held());
        Fill(*source, N, [](std::int32_t k) { return std::sin(2 * std::numbers::pi * 3 * k / N); });
        for (int i = 0; i < 10; ++i) {
            source->Announce(ChangeNewData);
        }
        ExpectPicture(zero, Magenta);
        // Read after the check of the held picture, so that paints caused by that check are not
        // counted. Ten announcements must then add one overlay in paint mode and none in direct
        // mode.
        const int overlays = Graph->Overlays;
        Graph->EndUpdate();
        EXPECT_FALSE(Line(sink).Held());
        EXPECT_FALSE(late->Held());
        ExpectPicture(Reference(Line(sink)), Magenta);
        // Through the back buffer the paint copies it to the screen once.
        EXPECT_EQ(Graph->Overlays, overlays + (onlyOnPaint ? 1 : 0));
        (void)sink->DisconnectSources();
    }
}

TEST_F(DXGraphLinesTest, ARangeChangeRedrawsEveryLineWithOneBlit)
{
    Graph->SetDrawOnlyOnPaint(true);
    const TComPtr<TSampleSource> a = Sine();
    const TComPtr<TSampleSource> b = Sine();
    const std::vector<TComPtr<ISink>> lines{Show(a.Get()), Show(b.Get())};
    // Both sources hold the same sine, so the two lines cover the same pixels. On black the result
    // is the XOR of their colours, the second being 0xFF8000; a line drawn twice or missing would
    // give another colour.
    ExpectPicture(Reference(Line(lines[0])), Magenta ^ 0xFF8000);
    // A narrower Y range; the paint after RedrawLines shows both lines on it.
    Pictures->YScale->SetMinMaxVal(-2, 2);
    // With -2 … 2 the sine between -1 and 1 fills the middle half of the height, so the old
    // columns no longer match. The count is read after the change, which leaves the one overlay to
    // RedrawLines and the paint that follows.
    const int overlays = Graph->Overlays;
    Graph->RedrawLines();
    ExpectPicture(Reference(Line(lines[0])), Magenta ^ 0xFF8000);
    EXPECT_EQ(Graph->Overlays, overlays + 1);
    for (const auto &line : lines) {
        (void)line->DisconnectSources();
    }
}

TEST_F(DXGraphLinesTest, AColourChangeRedrawsSoThatTheNextEraseMatches)
{
    Graph->SetDrawOnlyOnPaint(false);
    const TComPtr<TSampleSource> source = Sine();
    const TComPtr<ISink> sink = Show(source.Get());
    ExpectPicture(Reference(Line(sink)), Magenta);
    // Lines combine with the background by XOR, so erasing in another colour than the one drawn
    // would leave a mix of both behind. The change of colour therefore has to replace the picture
    // at once.
    Line(sink).SetColor(0x00FFFF);
    ExpectPicture(Reference(Line(sink)), 0x00FFFF);
    // The incremental erase now runs in the colour the line was drawn in.
    Fill(*source, N, [](std::int32_t k) { return std::cos(2 * std::numbers::pi * 5 * k / N); });
    // Replaces three periods of sine by five of cosine, so nearly the whole old curve has to be
    // erased and any residue would show in the next comparison.
    source->Announce(ChangeNewData);
    ExpectPicture(Reference(Line(sink)), 0x00FFFF);
    (void)sink->DisconnectSources();
}

TEST_F(DXGraphLinesTest, TheListDoesNotCountAndTheGraphEndsTheLinesItHolds)
{
    Graph->SetDrawOnlyOnPaint(true);
    const TComPtr<TSampleSource> a = Sine();
    const TComPtr<TSampleSource> b = Sine();
    {
        // The inner scope ends the test's own references. What remains afterwards shows who else
        // keeps a line alive.
        const TComPtr<ISink> first = Show(a.Get());
        const TComPtr<ISink> second = Show(b.Get());
        EXPECT_EQ(Graph->LineCount(), 2);
        EXPECT_EQ(Line(second).GetNumber(), 2u);
        // The snapshot makes the graph create its back buffer, which is needed before its lifetime
        // can be tested.
        Graph->Snapshot();
        EXPECT_NE(Graph->BackBuffer(), nullptr);
        // The first line ends with its source; the buffer stays for the second.
        (void)first->DisconnectSources();
    }
    // The first line was disconnected and its last pointer is gone, so it has left the list. The
    // second is still connected and lives on through the reference its source holds.
    EXPECT_EQ(Graph->LineCount(), 1);
    EXPECT_EQ(a->GetSinkCount(), 0);
    EXPECT_NE(Graph->BackBuffer(), nullptr);
    // Only the source holds the second line now; the graph ends it.
    Graph.reset();
    // A count of zero shows that the graph disconnected the line on its way out, so the source is
    // not left with a sink that draws into a destroyed graph.
    EXPECT_EQ(b->GetSinkCount(), 0);
}

TEST_F(DXGraphLinesTest, TheLastLineLeavingReleasesTheBackBuffer)
{
    Graph->SetDrawOnlyOnPaint(true);
    const TComPtr<TSampleSource> source = Sine();
    {
        const TComPtr<ISink> sink = Show(source.Get());
        Graph->Snapshot();
        ASSERT_NE(Graph->BackBuffer(), nullptr);
        (void)sink->DisconnectSources();
    }
    // Disconnecting ends the source's reference and the scope ends the test's own. Just after both
    // is the line gone and the buffer no longer needed.
    EXPECT_EQ(Graph->LineCount(), 0);
    EXPECT_EQ(Graph->BackBuffer(), nullptr);
}

// The rows of a legend drawn on black: whether each text row holds a lit pixel.
std::vector<bool> LitRows(TDXGraph &graph, std::int32_t rows)
{
    TSurface surface(300, 200);
    surface.FillRect({0, 0, 300, 200}, 0, TPenMode::pmCopy);
    TCanvas canvas(surface);
    const double h = canvas.TextExtent(u"A").Y;
    graph.DrawLegend(canvas, {0, 0}, nullptr, false);
    std::vector<bool> lit;
    for (std::int32_t i = 0; i < rows; ++i) {
        bool any = false;
        // Rows are 1.25 text heights apart, rounded to whole pixels. With h = 16 the tops are 0,
        // 20, 40 and 60, and 16 pixel rows are scanned from each, which skips the gap of 4 between
        // them.
        const auto top = static_cast<std::int32_t>(std::nearbyint(1.25 * h * i));
        for (std::int32_t y = top; y < top + static_cast<std::int32_t>(h); ++y) {
            for (std::int32_t x = 0; x < 300; ++x) {
                any = any || surface.Pixel(x, y) != 0;
            }
        }
        lit.push_back(any);
    }
    return lit;
}

TEST_F(DXGraphLinesTest, LegendRowsFollowTheLinesAndHiddenLinesLeaveTheirRowEmpty)
{
    std::vector<TComPtr<TSampleSource>> sources;
    std::vector<TComPtr<ISink>> lines;
    // The samples don't matter here; the names give each row its text.
    for (const char16_t *name : {u"One", u"Two", u"Three"}) {
        sources.push_back(NewSource(name));
        Fill(*sources.back(), 10, [](std::int32_t) { return 0.0; });
        lines.push_back(Show(sources.back().Get()));
    }
    EXPECT_EQ(LitRows(*Graph, 4), (std::vector<bool>{true, true, true, false}));
    // The third row must stay lit where it was: a hidden line keeps its place, and the rows below
    // do not move up.
    Line(lines[1]).SetVisible(false);
    EXPECT_EQ(LitRows(*Graph, 4), (std::vector<bool>{true, false, true, false}));
    for (const auto &line : lines) {
        (void)line->DisconnectSources();
    }
}

TEST_F(DXGraphLinesTest, LegendMarkersRepeatAfterSixteenLines)
{
    std::vector<TComPtr<ISink>> lines;
    // Seventeen lines give indices 0 to 16, the smallest set in which one marker comes round
    // again. The vector keeps them alive, since they have no source and the graph's list doesn't
    // count.
    for (int i = 0; i < 17; ++i) {
        lines.push_back(Graph->NewLine());
    }
    Graph->Settings().SetShowMarkers(true);
    const auto marker = [this](const TComPtr<ISink> &line) {
        TSurface surface(20, 20);
        TCanvas canvas(surface);
        Graph->DrawLegendMarker(canvas, Line(line), {2, 2}, 14, Graph->Settings());
        // The deep copy detaches the picture from the surface, which is destroyed when the lambda
        // returns.
        return surface.Image().copy();
    };
    EXPECT_EQ(marker(lines[0]), marker(lines[16]));
    EXPECT_NE(marker(lines[0]), marker(lines[1]));
}

TEST_F(DXGraphLinesTest, ReferencesVisibleSwitchesOnlyLinesOfHeldData)
{
    using block_test::TFakeLogBlock;
    using block_test::TFakeMemHold;
    const TComPtr<TFakeMemHold> hold = CreateObject<TFakeMemHold>();
    const TComPtr<TFakeLogBlock> log = CreateObject<TFakeLogBlock>();
    const TComPtr<TSampleSource> live = Sine();
    const TComPtr<TSampleSource> held = Sine();
    const TComPtr<TSampleSource> logOfHeld = Sine();
    // `held` lies directly in the memory block. `logOfHeld` lies in a log block whose input is
    // `held`, so it is a reference one step removed, and `live` has no container at all.
    held->SetContainer(static_cast<ISink *>(hold.Get()));
    logOfHeld->SetContainer(static_cast<ISink *>(log.Get()));
    ASSERT_EQ(log->ConnectSource(held.Get()), ConnectDone);
    const std::vector<TComPtr<ISink>> lines{
        Show(live.Get()), Show(held.Get()), Show(logOfHeld.Get())};

    Graph->SetReferencesVisible(false);
    EXPECT_FALSE(Graph->ReferencesVisible());
    // Depth zero means that no update bracket is left open by the switch; an open one would keep
    // the lines held.
    EXPECT_EQ(Graph->UpdateDepth(), 0);
    EXPECT_TRUE(Line(lines[0]).Visible());
    EXPECT_FALSE(Line(lines[1]).Visible());
    EXPECT_FALSE(Line(lines[2]).Visible());
    EXPECT_TRUE(IsNotReferenceSink(lines[0].Get()));
    Graph->SetReferencesVisible(true);
    EXPECT_TRUE(Line(lines[1]).Visible());
    EXPECT_TRUE(Line(lines[2]).Visible());
    for (const auto &line : lines) {
        (void)line->DisconnectSources();
    }
    (void)log->DisconnectSources();
}

TEST_F(DXGraphLinesTest, SinkContainerHoldsTheLinesAndTheGraphsBlocksAndIsHandedOutOnce)
{
    Graph->SetNumber(0);
    TComPtr<signal_test::TTestMIMO> block = CreateObject<signal_test::TTestMIMO>();
    const TComPtr<TSampleSource> live = Sine();
    ASSERT_EQ(block->ConnectSource(live.Get()), ConnectDone);
    // The block becomes part of the graph here, while `live`, which feeds it, stays outside.
    Graph->AddSubObject(block->Self());
    const std::vector<TComPtr<ISink>> lines{Show(static_cast<ISource *>(block->Out(0))),
                                            Show(live.Get())};

    const TComPtr<ISinkContainer> built = Graph->BuildSinkContainer();
    const TComPtr<IMSMO> group = Query<IMSMO>(built.Get());
    EXPECT_TRUE(group && Query<IGraphSignals>(built.Get()));
    // The graph's block before the line it feeds, then the second line.
    EXPECT_EQ(group->GetSubObjectCount(), 3);
    EXPECT_EQ(group->IndexOfSubObject(block->Self()), 0);
    EXPECT_EQ(group->IndexOfSubObject(lines[0].Get()), 1);
    EXPECT_EQ(group->IndexOfSubObject(lines[1].Get()), 2);
    EXPECT_EQ(Query<IJXObject>(built.Get())->GetName(), Graph->GetGraphName());
    // Open ends: the block's and the second line's inputs come from outside.
    EXPECT_EQ(built->GetSinkCount(), 2);

    // A container left by loading is handed out once.
    Graph->SetPendingSinkContainer(built);
    EXPECT_EQ(Graph->GetSinkContainer().Get(), built.Get());
    const TComPtr<ISinkContainer> fresh = Graph->GetSinkContainer();
    // Comparing addresses is sound because `built` is still held, so a new container can't be
    // placed at the same address.
    EXPECT_NE(fresh.Get(), built.Get());
    EXPECT_EQ(fresh->GetSinkCount(), 2);
    for (const auto &line : lines) {
        (void)line->DisconnectSources();
    }
    (void)block->DisconnectSources();
}

TEST_F(DXGraphLinesTest, NewScalesJoinTheirSideWithTheGridsLabelsAndTheGraphsScaleSettings)
{
    // Set before any scale is made, since each new scale is expected to start with this colour.
    Graph->Settings().ScaleSettings().SetDefaultTextColor(0x123456);
    EXPECT_EQ(Graph->BaseScale(), nullptr);
    // One row per side: the container the scale must join, the slot it must get and the grid array
    // it must use for its labels.
    struct TCase
    {
        TObjectPosition side;
        TScaleContainer *container;
        std::int32_t slot;
        const TDoubleArray *grid;
    };
    TDXGraph &g = *Graph;
    for (const TCase c :
         {TCase{TObjectPosition::opLeft, &g.LeftScales(), 0, &g.Grid().FrYLabel()},
          TCase{TObjectPosition::opRight, &g.RightScales(), 0, &g.Grid().FrYLabel()},
          TCase{TObjectPosition::opBottom, &g.BottomScales(), 1, &g.Grid().FrXLabel()}}) {
        SCOPED_TRACE(static_cast<int>(c.side));
        EXPECT_TRUE(c.container->toolTip().isEmpty());
        auto *scale = dynamic_cast<TCoupledScale *>(Graph->NewScale(c.side));
        ASSERT_NE(scale, nullptr);
        EXPECT_EQ(c.container->GetScale(0), scale);
        EXPECT_FALSE(c.container->toolTip().isEmpty());
        EXPECT_EQ(scale->Slot(), c.slot);
        // Compares addresses, so the scale must point at the grid's own label array and not at a
        // copy, which would miss later changes to the grid.
        EXPECT_EQ(scale->GridPos(), c.grid);
        EXPECT_EQ(scale->Settings()->DefaultTextColor(), 0x123456);
    }
    // The base scale was null before the loop. It is the one at the bottom, not the first one
    // created on the left.
    EXPECT_EQ(Graph->BaseScale(), Graph->BottomScales().GetScale(0));
}

} // namespace
} // namespace kelvara
