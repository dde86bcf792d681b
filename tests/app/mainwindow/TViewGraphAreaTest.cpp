/*
 * Stores the arrangement of graph windows as chunk forms in a memory stream and rebuilds it in a
 * second window, then compares places, comments and cursors. Saving yields the layout form first
 * and then one form per graph in index order. Loading clears the target, reads the layout, creates
 * the graphs in that same order and finishes with a closing call. Other tests add and float graphs
 * without a layout and look up the graph that owns a line.
 */
#include "app/mainwindow/TViewGraphArea.h"

#include "app/desktop/DesktopFakes.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "display/graph/TCustomComment.h"
#include "display/graph/TDXGraph.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/ISink.h"
#include "support/CatalogueTexts.h"
#include "ui/base/TJxImageList.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kelvara {
namespace {

// Where a graph stands: inside the window at a place and size, or in a window of its own.
struct TPlace
{
    bool Inside = false;
    QRect Bounds;

    friend bool operator==(const TPlace &, const TPlace &) = default;
};

// Docked graphs are measured relative to the view and floating ones by the geometry of their own
// window. Two views can therefore be compared wherever they stand on the screen, as long as they
// have the same size.
std::vector<TPlace> Places(const TDXView &view)
{
    std::vector<TPlace> places;
    for (std::int32_t i = 0; i < view.GraphCount(); ++i) {
        const TDXGraph &graph = *view.GetGraph(i);
        // Qt counts a widget as an ancestor only within the same window, so a graph in a window of
        // its own fails this test.
        if (view.isAncestorOf(&graph)) {
            places.push_back({true, QRect(graph.mapTo(&view, QPoint()), graph.size())});
        } else {
            places.push_back({false, graph.window()->geometry()});
        }
    }
    return places;
}

// Two shown 800 × 600 graph windows: the one saved and the one loaded.
class ViewGraphAreaTest : public ::testing::Test
{
protected:
    ViewGraphAreaTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        // Texts, images and display data are set up before the first view is built; the destructor
        // drops the views before it finalizes the last two.
        test::FillTextTablesFromCatalogue();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        // The tests rely on a new view already holding one graph: two NewGraph calls and one
        // CreateEmptyGraph make four places.
        for (std::unique_ptr<TDXView> *view : {&Saved, &Loaded}) {
            *view = std::make_unique<TDXView>();
            (*view)->resize(800, 600);
            (*view)->show();
        }
    }
    ~ViewGraphAreaTest() override
    {
        // The IFF stream is a raw pointer owned by the fixture. It is freed here while Stream, the
        // member it was built on, still exists.
        IFF->Free();
        Saved.reset();
        Loaded.reset();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
    }

    // The layout form and one form per graph, as a desktop holds them.
    std::vector<PChunkItem> Save()
    {
        TViewGraphArea area(*Saved);
        std::vector<PChunkItem> forms;
        // The call receives the root as the place to write under and leaves the written form in
        // chunk, which is then collected.
        PChunkItem chunk = IFF->Root();
        bool parent = true;
        area.SaveLayout(IFF, chunk, parent);
        forms.push_back(chunk);
        for (std::int32_t i = 0; i < area.GetGraphCount(); ++i) {
            // Starting again from the root puts each graph's form beside the layout form rather
            // than inside the form written before it.
            chunk = IFF->Root();
            parent = true;
            area.SaveGraph(i, IFF, chunk, parent, 0);
            forms.push_back(chunk);
        }
        return forms;
    }

    // Must be declared before IFF, which is created from its address in the initializer list.
    TMemoryStream Stream;
    TIFFStream *IFF;
    std::unique_ptr<TDXView> Saved;
    std::unique_ptr<TDXView> Loaded;
};

TEST_F(ViewGraphAreaTest, ASavedGraphAreaIsRebuiltDockedAndFloatingAsItWas)
{
    Saved->NewGraph({500, 100, 600, 500});
    Saved->NewGraph({550, 400, 750, 450});
    Saved->CreateEmptyGraph();
    // TRect holds edges while QRect takes a size: 520 - 120 gives the width 400 and 440 - 140 the
    // height 300 expected below.
    const TRect floating{120, 140, 520, 440};
    Saved->GetGraph(2)->MoveToOwnForm(&floating);
    ASSERT_FALSE(Saved->isAncestorOf(Saved->GetGraph(2)));
    const std::vector<PChunkItem> forms = Save();

    // The window being loaded into holds graphs of its own, docked and floating.
    Loaded->CreateEmptyGraph();
    Loaded->CreateEmptyGraph()->MoveToOwnForm();
    TViewGraphArea area(*Loaded);
    // Clearing must also empty the layout tree, not just the list of graphs, or the loaded layout
    // would join leftovers.
    area.FreeAllGraphs();
    EXPECT_EQ(Loaded->GraphCount(), 0);
    EXPECT_TRUE(Loaded->LayoutChildren().empty());
    // Layout first, then the graphs in saved order: the places are compared index by index, so
    // another order would pair the wrong graphs.
    area.LoadLayout(IFF, forms[0]);
    for (std::size_t i = 1; i < forms.size(); ++i) {
        area.CreateGraphFromLayout(IFF, forms[i]);
    }
    area.AfterLayoutLoaded();

    const std::vector<TPlace> places = Places(*Loaded);
    // The expected places are read from the live saved window, so docked sizes follow from the
    // layout without being written down here.
    EXPECT_EQ(places, Places(*Saved));
    ASSERT_EQ(places.size(), 4U);
    EXPECT_FALSE(places[2].Inside);
    EXPECT_EQ(places[2].Bounds, QRect(120, 140, 400, 300));
}

TEST_F(ViewGraphAreaTest, GraphsOfFilesWithoutLayoutAreAddedDockedOrFloating)
{
    TViewGraphArea area(*Loaded);
    area.CreateEmptyGraph();
    // Two graphs are docked at this point, so either one leaving would still leave a graph in the
    // view.
    EXPECT_TRUE(area.GraphMayLeaveView(0));
    area.CreateFloatingGraph({10, 20, 310, 220});
    // Graph 0 keeps its index when it floats, and its edges 30, 40, 230, 140 become a 200 × 100
    // window. Graph 1 then fills the whole 800 × 600 view.
    area.MoveGraphToOwnForm(0, {30, 40, 230, 140});
    const std::vector<TPlace> places = Places(*Loaded);
    ASSERT_EQ(places.size(), 3U);
    EXPECT_EQ(places[0], (TPlace{false, QRect(30, 40, 200, 100)}));
    EXPECT_EQ(places[1], (TPlace{true, QRect(0, 0, 800, 600)}));
    EXPECT_EQ(places[2], (TPlace{false, QRect(10, 20, 300, 200)}));
    // The last graph inside the window stays there.
    EXPECT_FALSE(area.GraphMayLeaveView(1));
    area.FreeGraph(0);
    EXPECT_EQ(Loaded->GraphCount(), 2);
}

TEST_F(ViewGraphAreaTest, TheGraphOfALineIsFoundByTheLinesIdentity)
{
    Loaded->CreateEmptyGraph();
    // The line belongs to the second graph, so a search that stops at the first one fails.
    const TComPtr<ISink> line = Loaded->GetGraph(1)->NewLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(FindGraphOfObject(*Loaded, line.Get()), Loaded->GetGraph(1));
    // Any interface of the line names it.
    EXPECT_EQ(FindGraphOfObject(*Loaded, Query<ISignal>(line.Get()).Get()), Loaded->GetGraph(1));
    // A line of another window's graph is none of these.
    const TComPtr<ISink> other = Saved->GetGraph(0)->NewLine();
    EXPECT_EQ(FindGraphOfObject(*Loaded, other.Get()), nullptr);
    // Null is permitted as input and belongs to no graph.
    EXPECT_EQ(FindGraphOfObject(*Loaded, nullptr), nullptr);
}

// A host that answers no to every question.
class TQuietHost final : public IDesktopLoadHost
{
public:
    void SetObjectTreeShown(bool) override {}
    bool AskCombineCoupledInstruments() override { return false; }
    void CombineCoupledInstruments() override {}
    bool AskUseDemoInstrument() override { return false; }
    TComPtr<IInstrument> CreateCombiWithDemo(IInstrument *) override { return nullptr; }
    void PostCombiInformation() override {}
    void CloseSeriesIndex() override {}
};

TEST_F(ViewGraphAreaTest, ADesktopKeepsAGraphsCommentAndCursors)
{
    TDXGraph &graph = *Saved->GetGraph(0);
    TCustomComment *comment = graph.AddComment(u"Note", -1, -1, -1, -1);
    graph.AddCommentLine(comment, 0.3, 0.4);
    graph.SetShowHCursors(true);
    graph.SetShowVCursors(true);
    graph.SetVerticalCursorPositions(0.35, 0.65);
    // The horizontal cursors are given no position here; wherever they stand after being shown
    // becomes the expected value.
    const double levels[2] = {graph.GetHCursor(0)->Position(), graph.GetHCursor(1)->Position()};
    TViewGraphArea savedArea(*Saved);
    TDesktopContent content;
    content.GraphArea = &savedArea;
    PChunkItem desk = IFF->Root();
    bool create = true;
    // Zero is the expected result of both saving and loading. The test stops on a failed save,
    // since the load reads from the same desk chunk.
    ASSERT_EQ(SaveDesktopToIFF(IFF, desk, create, 0, content), 0);

    TViewGraphArea loadedArea(*Loaded);
    TNoDevices devices;
    TQuietHost host;
    TDesktopLoadState state;
    // The context takes the addresses of the locals above, so they have to outlive the load.
    TDesktopLoadContext context;
    context.GraphArea = &loadedArea;
    context.Devices = &devices;
    context.Host = &host;
    context.State = &state;
    EXPECT_EQ(LoadDesktopFromIFF(IFF, desk, 0, context), 0);
    // The target already had a graph of its own, so a count of one means that loading replaced it
    // instead of adding to it.
    ASSERT_EQ(Loaded->GraphCount(), 1);
    const TDXGraph &loaded = *Loaded->GetGraph(0);
    ASSERT_EQ(loaded.Comments().size(), 1U);
    EXPECT_EQ(loaded.Comments()[0]->Caption(), u"Note");
    ASSERT_EQ(loaded.CommentLines(0).size(), 1U);
    EXPECT_EQ(loaded.CommentLines(0)[0].rX, 0.3);
    ASSERT_TRUE(loaded.ShowHCursors() && loaded.ShowVCursors());
    // The vertical cursors must return as the very same doubles, whereas the horizontal ones below
    // may differ by 1e-12.
    EXPECT_EQ(loaded.GetVCursor(0)->Position(), 0.35);
    EXPECT_EQ(loaded.GetVCursor(1)->Position(), 0.65);
    // The graph's vertical window is the whole range, so the levels come back as they were.
    EXPECT_NEAR(loaded.GetHCursor(0)->Position(), levels[0], 1e-12);
    EXPECT_NEAR(loaded.GetHCursor(1)->Position(), levels[1], 1e-12);
}

} // namespace
} // namespace kelvara
