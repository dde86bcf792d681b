#include "display/graph/TDXView.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TPanelWithSmartResize.h"
#include "display/graph/TSplitter.h"
#include "display/graph/core/GraphWindowRules.h"
#include "platform/gui/SystemColors.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "support/CatalogueTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TOwnActionManager.h"

#include <QImage>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace kelvara {
namespace {

// A shown 800 × 600 graph window with its first graph.
class DXViewTest : public ::testing::Test
{
protected:
    DXViewTest()
    {
        test::FillTextTablesFromCatalogue();
        InitializeDisplayGraph();
        View = std::make_unique<TDXView>();
        View->resize(800, 600);
        View->show();
    }
    ~DXViewTest() override
    {
        View.reset();
        FinalizeDisplayGraph();
    }

    static TColor FramePixel(TDXGraph &graph)
    {
        return PixelToColor(graph.Snapshot().pixel(1, 40));
    }

    std::unique_ptr<TDXView> View;
};

TEST_F(DXViewTest, FirstGraphFillsTheWindowAsNumberZeroAndSelected)
{
    ASSERT_EQ(View->GraphCount(), 1);
    TDXGraph &graph = *View->GetGraph(0);
    EXPECT_EQ(graph.Number(), 0);
    EXPECT_EQ(graph.windowTitle().toStdU16String(), UITexts.GetItem(0x1000C7) + u" 1");
    EXPECT_EQ(View->SelectedGraph(), &graph);
    EXPECT_EQ(graph.size(), QSize(800, 600));
    // Alone, the selected graph keeps the button face as its frame.
    EXPECT_EQ(graph.Color(), clBtnFace);
    EXPECT_FALSE(graph.LeavingAllowed());
    EXPECT_THROW(View->GetGraph(1), EListError);
}

TEST_F(DXViewTest, WithTwoGraphsTheSelectedOneHasTheBlueFrame)
{
    TDXGraph &first = *View->GetGraph(0);
    TDXGraph &second = *View->CreateDXGraph();
    second.setGeometry(400, 0, 400, 600);
    first.resize(400, 600);
    EXPECT_EQ(second.Number(), 1);
    EXPECT_EQ(first.Color(), TColor{0xFF0000});
    EXPECT_EQ(second.Color(), clBtnFace);
    EXPECT_EQ(FramePixel(first), TColor{0xFF0000});
    EXPECT_EQ(FramePixel(second), ColorToRGB(clBtnFace));
    EXPECT_TRUE(first.LeavingAllowed());

    second.SetSelected(true);
    EXPECT_FALSE(first.Selected());
    EXPECT_EQ(View->SelectedGraph(), &second);
    EXPECT_EQ(FramePixel(first), ColorToRGB(clBtnFace));
    EXPECT_EQ(FramePixel(second), TColor{0xFF0000});

    second.SetSelectedColor(0x00FF00);
    EXPECT_EQ(second.Color(), TColor{0x00FF00});
    second.setEnabled(false);
    EXPECT_EQ(second.Color(), clBtnFace);
    second.setEnabled(true);
    EXPECT_EQ(second.Color(), TColor{0x00FF00});

    // A graph in a window of its own may not leave: it is not inside the graph window.
    second.setParent(nullptr);
    EXPECT_FALSE(second.LeavingAllowed());
    EXPECT_FALSE(first.LeavingAllowed());
    second.setParent(View.get());
}

TEST_F(DXViewTest, FreeingTheSelectedGraphRenumbersTheRestAndSelectsGraphZero)
{
    View->CreateDXGraph();
    TDXGraph *third = View->CreateDXGraph();
    TDXGraph *second = View->GetGraph(1);
    second->SetSelected(true);
    delete second;
    ASSERT_EQ(View->GraphCount(), 2);
    EXPECT_EQ(View->GetGraph(1), third);
    EXPECT_EQ(third->Number(), 1);
    EXPECT_EQ(third->GetGraphName(), UITexts.GetItem(0x1000C7) + u"2");
    EXPECT_EQ(View->SelectedGraph(), View->GetGraph(0));
    EXPECT_TRUE(View->GetGraph(0)->Selected());
    EXPECT_EQ(View->GetGraph(0)->Color(), TColor{0xFF0000});
    // Registering twice changes nothing.
    View->AddGraph(third);
    EXPECT_EQ(View->GraphCount(), 2);
}

// The window's geometry of a control.
QRect InView(const TDXView &view, const QWidget &control)
{
    return QRect(control.mapTo(&view, QPoint(0, 0)), control.size());
}

TEST_F(DXViewTest, EmptyGraphSplitsAcrossTheLongerSideOfTheLargestGraph)
{
    struct Case
    {
        QSize View;
        QRect Old;
        QRect Splitter;
        QRect New;
    };
    // A graph's client area is 4 pixels smaller than the graph (its 2-pixel frame): 400 × 300
    // splits stacked, 700 × 300 side by side, each just past the middle.
    const Case cases[] = {
        {{404, 304}, {0, 0, 404, 152}, {0, 152, 404, 3}, {0, 155, 404, 149}},
        {{704, 304}, {0, 0, 352, 304}, {352, 0, 3, 304}, {355, 0, 349, 304}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.View.width());
        View = std::make_unique<TDXView>();
        View->resize(c.View);
        View->show();
        TDXGraph *old = View->GetGraph(0);
        TDXGraph *created = View->CreateEmptyGraph();
        ASSERT_EQ(View->GraphCount(), 2);
        ASSERT_EQ(created, View->GetGraph(1));
        EXPECT_EQ(InView(*View, *old), c.Old);
        EXPECT_EQ(InView(*View, *created), c.New);
        auto *panel = dynamic_cast<TPanelWithSmartResize *>(old->parentWidget());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(created->parentWidget(), panel);
        const std::vector<QWidget *> parts = panel->LayoutChildren();
        ASSERT_EQ(parts.size(), 3u);
        auto *splitter = dynamic_cast<TSplitter *>(parts[1]);
        ASSERT_NE(splitter, nullptr);
        EXPECT_EQ(InView(*View, *splitter), c.Splitter);
        EXPECT_EQ(splitter->Color(), clBtnShadow);
        // Both graphs show their frame colours now.
        EXPECT_EQ(old->Color(), TColor{0xFF0000});
        EXPECT_EQ(created->Color(), clBtnFace);
    }
}

TEST_F(DXViewTest, EmptyGraphLimitCountsOnlyGraphsInsideTheWindow)
{
    EXPECT_EQ(View->CreateEmptyGraph(1), nullptr);
    ASSERT_NE(View->CreateEmptyGraph(2), nullptr);
    EXPECT_EQ(View->CreateEmptyGraph(2), nullptr);
    // Every graph is still without lines: the first one is the empty graph.
    EXPECT_EQ(View->GetEmptyGraph(2), View->GetGraph(0));
    // With every graph floating there is nothing to split.
    TDXView lone;
    lone.resize(400, 300);
    lone.GetGraph(0)->setParent(nullptr);
    EXPECT_EQ(lone.CreateEmptyGraph(), nullptr);
    lone.GetGraph(0)->setParent(&lone);
}

TEST_F(DXViewTest, DraggedRectangleSplitsOnItsSide)
{
    struct Case
    {
        const char *Name;
        TRect Rect;
        QRect Old;
        QRect New;
    };
    const Case cases[] = {
        // Higher than wide over the right half: the old graph keeps what lies left of it.
        {"right half", {500, 100, 600, 500}, {0, 0, 500, 600}, {503, 0, 297, 600}},
        // Over the left half the new graph reaches from the left edge to the right edge.
        {"left half", {100, 100, 200, 500}, {203, 0, 597, 600}, {0, 0, 200, 600}},
        // Wider than high over the upper half: stacked, the new graph on top.
        {"upper half", {100, 50, 700, 150}, {0, 153, 800, 447}, {0, 0, 800, 150}},
        // Dragged from the bottom right to the top left: the same as the other way round.
        {"reversed", {600, 500, 500, 100}, {0, 0, 500, 600}, {503, 0, 297, 600}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        View = std::make_unique<TDXView>();
        View->resize(800, 600);
        View->show();
        TDXGraph *old = View->GetGraph(0);
        TDXGraph *created = View->NewGraph(c.Rect);
        ASSERT_EQ(View->GraphCount(), 2);
        EXPECT_EQ(created, View->GetGraph(1));
        EXPECT_EQ(InView(*View, *old), c.Old);
        EXPECT_EQ(InView(*View, *created), c.New);
    }
}

TEST_F(DXViewTest, TooSmallRectanglesAddNoGraph)
{
    TDXGraph *old = View->GetGraph(0);
    // 9 pixels wide, then 9 high: NewGraph answers the last graph of the list.
    EXPECT_EQ(View->NewGraph({100, 100, 109, 400}), old);
    EXPECT_EQ(View->NewGraph({100, 100, 400, 109}), old);
    View->SetDragRect({100, 100, 109, 400});
    EXPECT_EQ(View->InsertGraph(old), nullptr);
    EXPECT_EQ(View->GraphCount(), 1);
    // A graph less than 20 pixels wide has a strip too small to split.
    old->SetShowControls(false);
    View->resize(23, 600);
    EXPECT_EQ(View->CreateEmptyGraph(), old);
    EXPECT_EQ(View->GraphCount(), 1);
    EXPECT_EQ(old->parentWidget(), View.get());
}

TEST_F(DXViewTest, RectangleOverTheSplitLineInsertsTheGraphBetweenTheParts)
{
    TDXGraph *left = View->GetGraph(0);
    TDXGraph *right = View->NewGraph({500, 100, 600, 500});
    // Across the line at 500: both parts give up half of the 100-pixel rectangle.
    TDXGraph *middle = View->NewGraph({450, 100, 550, 500});
    ASSERT_EQ(View->GraphCount(), 3);
    EXPECT_EQ(InView(*View, *left), QRect(0, 0, 450, 600));
    EXPECT_EQ(InView(*View, *middle), QRect(453, 0, 100, 600));
    EXPECT_EQ(InView(*View, *right), QRect(556, 0, 244, 600));
    EXPECT_EQ(middle->parentWidget(), right->parentWidget());
    EXPECT_NE(middle->parentWidget(), left->parentWidget());
}

TEST_F(DXViewTest, StackedSplitLineGivesUpHeightToo)
{
    TDXGraph *top = View->GetGraph(0);
    TDXGraph *bottom = View->NewGraph({100, 300, 700, 400});
    ASSERT_EQ(InView(*View, *top), QRect(0, 0, 800, 300));
    // Across the stacked line at 300: the upper part gives up half of the 100 pixels.
    TDXGraph *middle = View->NewGraph({100, 250, 700, 350});
    EXPECT_EQ(InView(*View, *top), QRect(0, 0, 800, 250));
    EXPECT_EQ(InView(*View, *middle), QRect(0, 253, 800, 100));
    EXPECT_EQ(InView(*View, *bottom), QRect(0, 356, 800, 244));
}

TEST_F(DXViewTest, RectangleAcrossASplitOfTheOtherOrientationSplitsItWhole)
{
    TDXGraph *left = View->GetGraph(0);
    TDXGraph *right = View->NewGraph({500, 100, 600, 500});
    // Wider than high over both graphs, below the middle: the pair keeps the upper part
    // with its ratio, the new graph takes the rest.
    TDXGraph *lower = View->NewGraph({100, 250, 700, 350});
    EXPECT_EQ(InView(*View, *left), QRect(0, 0, 500, 250));
    EXPECT_EQ(InView(*View, *right), QRect(503, 0, 297, 250));
    EXPECT_EQ(InView(*View, *lower), QRect(0, 253, 800, 347));
    EXPECT_EQ(left->parentWidget(), right->parentWidget());
    EXPECT_EQ(left->parentWidget()->parentWidget(), lower->parentWidget());
}

TEST_F(DXViewTest, ResizingKeepsEverySplitRatio)
{
    TDXGraph *left = View->GetGraph(0);
    TDXGraph *right = View->NewGraph({600, 100, 700, 500});
    TDXGraph *lower = View->NewGraph({650, 400, 750, 450});
    View->resize(1000, 300);
    EXPECT_EQ(left->width(), 750);
    EXPECT_EQ(right->height() + 3 + lower->height(), 300);
    EXPECT_EQ(right->height(), 200);
    // A part never shrinks below 1 pixel.
    View->resize(2, 2);
    EXPECT_GE(left->width(), 1);
    EXPECT_GE(right->height(), 1);
}

// The tree of the window's controls as text: class and geometry, nested.
std::string Tree(const QWidget &control)
{
    std::ostringstream out;
    // A window's place on the screen is the window system's.
    const QRect g = control.isWindow() ? QRect(QPoint(), control.size()) : control.geometry();
    out << (dynamic_cast<const TDXGraph *>(&control)                ? "graph"
            : dynamic_cast<const TSplitter *>(&control)             ? "splitter"
            : dynamic_cast<const TPanelWithSmartResize *>(&control) ? "panel"
                                                                    : "window")
        << ' ' << g.x() << ',' << g.y() << ' ' << g.width() << 'x' << g.height() << " align "
        << int(ControlAlign(control)) << (control.isHidden() ? " hidden" : "");
    if (const auto *container = dynamic_cast<const TAlignContainer *>(&control)) {
        // In the order of their places: the order of creation may differ.
        const std::vector<QWidget *> listed = container->LayoutChildren();
        std::vector<const QWidget *> children(listed.begin(), listed.end());
        std::sort(children.begin(), children.end(), [](const QWidget *a, const QWidget *b) {
            return std::pair(a->x(), a->y()) < std::pair(b->x(), b->y());
        });
        out << " (";
        for (const QWidget *child : children) {
            out << Tree(*child) << "; ";
        }
        out << ')';
    }
    return out.str();
}

TEST_F(DXViewTest, SavedLayoutOfThreeGraphsLoadsAsTheSameTree)
{
    View->NewGraph({500, 100, 600, 500});
    View->NewGraph({550, 400, 750, 450});
    View->GetGraph(1)->SetSelected(true);

    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem layout = iff->Root();
    bool parentChunk = true;
    View->SaveLayoutControlsToIFFStream(iff, layout, parentChunk);
    std::vector<PChunkItem> graphChunks;
    for (std::int32_t i = 0; i < View->GraphCount(); ++i) {
        graphChunks.push_back(
            iff->AddStdChunkIn(iff->Root(), kIFFRiffID, TFourChars::FromText("GRPH")));
        View->SaveLayoutControlFields(iff, graphChunks.back(), *View->GetGraph(i));
    }
    // The same arrangement saves the same identities.
    EXPECT_EQ(View->LayoutControlID(*View), 1);
    EXPECT_EQ(View->LayoutControlID(*View->GetGraph(0)), 3);

    TDXView loaded;
    loaded.resize(800, 600);
    loaded.show();
    TLayoutControlIDs ids;
    loaded.LoadLayoutControlsFromIFFStream(iff, layout, ids);
    loaded.CreateDXGraph();
    loaded.CreateDXGraph();
    for (std::int32_t i = 0; i < loaded.GraphCount(); ++i) {
        loaded.LoadLayoutControlFields(
            iff, graphChunks[static_cast<std::size_t>(i)], *loaded.GetGraph(i), ids);
    }
    loaded.AfterLayoutLoaded();
    EXPECT_EQ(Tree(loaded), Tree(*View));
    EXPECT_FALSE(loaded.AlignDisabled());
    // The ratios came along: resizing both windows keeps them equal.
    View->resize(1000, 500);
    loaded.resize(1000, 500);
    EXPECT_EQ(Tree(loaded), Tree(*View));
    iff->Free();
}

TEST_F(DXViewTest, ParentIdentityNeverMovesAControlIntoItselfOrItsContents)
{
    TDXGraph *graph = View->GetGraph(0);
    auto *panel = new TPanelWithSmartResize(View.get());
    auto *inner = new TPanelWithSmartResize(panel);
    TLayoutControlIDs ids{{10, View.get()}, {11, panel}, {12, inner}, {13, graph}};
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->AddStdChunkIn(iff->Root(), kIFFRiffID, TFourChars::FromText("GRPH"));
    const auto load = [&](QWidget &control, std::int64_t parent) {
        TIFFHelper(iff, chunk).WriteInt64(TFourChars::FromText("PCID"), parent, true);
        View->LoadLayoutControlFields(iff, chunk, control, ids);
        return control.parentWidget();
    };
    EXPECT_EQ(load(*panel, 12), View.get()); // into its own contents
    EXPECT_EQ(load(*panel, 11), View.get()); // into itself
    EXPECT_EQ(load(*graph, 13), View.get()); // into a graph
    EXPECT_EQ(load(*graph, 99), View.get()); // unknown
    EXPECT_EQ(load(*graph, 12), inner);
    iff->Free();
}

TEST_F(DXViewTest, ShiftAndADigitSelectsOneOfTheFirstTenGraphs)
{
    for (int i = 0; i < 10; ++i) {
        View->CreateDXGraph();
    }
    ASSERT_EQ(View->GraphCount(), 11);
    TJXAction &tenth = *View->SelectionAction(9);
    EXPECT_EQ(tenth.text().toStdU16String(), UITexts.GetItem(0x1000E5) + u" 10");
    EXPECT_EQ(tenth.Category, QStringLiteral("GraphSelection"));
    EXPECT_EQ(tenth.Tag, 9);
    EXPECT_THROW(View->SelectionAction(10), EListError); // the eleventh graph has none

    EXPECT_TRUE(OwnActionManagers().IsShortCut(scShift | '0'));
    EXPECT_EQ(View->SelectedGraph(), View->GetGraph(9));
    EXPECT_TRUE(OwnActionManagers().IsShortCut(scShift | '2'));
    EXPECT_EQ(View->SelectedGraph(), View->GetGraph(1));
    // While the window is disabled the keys stay free.
    View->setEnabled(false);
    EXPECT_FALSE(OwnActionManagers().IsShortCut(scShift | '1'));
    View->setEnabled(true);
    EXPECT_TRUE(OwnActionManagers().IsShortCut(scShift | '1'));
    EXPECT_EQ(View->SelectedGraph(), View->GetGraph(0));
}

TEST_F(DXViewTest, ToolbarPicturesHaveTheGraphIconSize)
{
    EXPECT_EQ(View->ImageListList().Width(), GraphIconSize);
    EXPECT_EQ(View->GraphToolBarImages().Height(), GraphIconSize);
    EXPECT_GT(View->GraphToolBarImages().Count(), 0);
    View->ImageListList().SetSize(16, 16);
    EXPECT_EQ(View->GraphToolBarImages().Image(0).height(), 16);
}

TEST_F(DXViewTest, FreedGraphLeavesItsPlaceToItsSibling)
{
    TDXGraph *left = View->GetGraph(0);
    TDXGraph *upper = View->NewGraph({500, 100, 600, 500});
    TDXGraph *lower = View->NewGraph({550, 400, 750, 450});
    upper->SetSelected(true);
    delete upper;
    ASSERT_EQ(View->GraphCount(), 2);
    EXPECT_EQ(View->GetGraph(1), lower);
    EXPECT_EQ(lower->Number(), 1);
    EXPECT_EQ(View->SelectedGraph(), left);
    EXPECT_EQ(InView(*View, *lower), QRect(503, 0, 297, 600));
    EXPECT_EQ(Tree(*View),
              "window 0,0 800x600 align 0 (panel 0,0 800x600 align 5 (graph 0,0 500x600 "
              "align 3; splitter 500,0 3x600 align 3; graph 503,0 297x600 align 5; ); )");
    // The last two: the survivor fills the window, with no panel left.
    delete left;
    EXPECT_EQ(lower->parentWidget(), View.get());
    EXPECT_EQ(InView(*View, *lower), QRect(0, 0, 800, 600));
    EXPECT_EQ(View->LayoutChildren().size(), 1u);
}

TEST_F(DXViewTest, GraphMovesIntoAFloatingWindowOfItsOwn)
{
    TDXGraph *left = View->GetGraph(0);
    // The only graph cannot leave.
    left->MoveToOwnForm();
    EXPECT_EQ(left->parentWidget(), View.get());

    TDXGraph *right = View->NewGraph({500, 100, 600, 500});
    const TRect bounds{10, 20, 410, 320};
    right->MoveToOwnForm(&bounds);
    QWidget *form = right->parentWidget();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isWindow());
    EXPECT_EQ(form->size(), QSize(400, 300));
    EXPECT_EQ(form->windowTitle(), right->windowTitle());
    EXPECT_FALSE(right->LeavingAllowed());
    EXPECT_EQ(InView(*View, *left), QRect(0, 0, 800, 600));
    // Still a graph of the window, which numbers it and names its window.
    EXPECT_EQ(View->GraphCount(), 2);
    View->RemoveGraph(left);
    EXPECT_EQ(form->windowTitle().toStdU16String(), UITexts.GetItem(0x1000C7) + u" 1");
    View->AddGraph(left);
    // A floating graph does not count for new empty graphs.
    TDXGraph *created = View->CreateEmptyGraph(2);
    EXPECT_EQ(created, View->GetGraph(2));
    delete form;
}

TEST_F(DXViewTest, GraphWithoutAPlaceOpensItsWindowAtItsSizeWithRoomForATrace)
{
    TDXGraph *right = View->NewGraph({300, 100, 400, 500});
    const QSize inWindow = right->size();
    ASSERT_GE(inWindow.width(), 320);
    right->MoveToOwnForm();
    QWidget *form = right->parentWidget();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isWindow());
    EXPECT_EQ(form->size(), inWindow);
    EXPECT_EQ(right->size(), inWindow);
    delete form;

    // A narrow graph: its window shows the scales and a trace beside them.
    TDXGraph *narrow = View->NewGraph({780, 100, 795, 500});
    ASSERT_LT(narrow->width(), 100);
    narrow->MoveToOwnForm();
    form = narrow->parentWidget();
    ASSERT_TRUE(form->isWindow());
    EXPECT_GE(narrow->DrawRect().Width(), GraphOwnWindowTraceRoom.X);
    EXPECT_GE(narrow->DrawRect().Height(), GraphOwnWindowTraceRoom.Y);
    delete form;
}

TEST_F(DXViewTest, DrawRectInUpdateRegionOnlyWhenAPaintCoversIt)
{
    TDXGraph &graph = *View->GetGraph(0);
    graph.Update();
    EXPECT_FALSE(graph.IsDrawRectInUpdateRegion());
    graph.Invalidate({0, 0, 10, 10});
    EXPECT_FALSE(graph.IsDrawRectInUpdateRegion());
    // The draw rect counts its right and bottom edges in.
    const TRect &r = graph.DrawRect();
    graph.Invalidate(r);
    EXPECT_FALSE(graph.IsDrawRectInUpdateRegion());
    graph.Invalidate({r.Left, r.Top, r.Right + 1, r.Bottom + 1});
    EXPECT_TRUE(graph.IsDrawRectInUpdateRegion());
    graph.Update();
    EXPECT_FALSE(graph.IsDrawRectInUpdateRegion());

    // A graph of a window never shown has no window: no paint is coming.
    TDXView hidden;
    hidden.resize(400, 300);
    TDXGraph &unshown = *hidden.GetGraph(0);
    const TRect &d = unshown.DrawRect();
    unshown.Invalidate({d.Left, d.Top, d.Right + 1, d.Bottom + 1});
    const TRect pending = unshown.PendingUpdateRect();
    ASSERT_TRUE(pending.Left <= d.Left && d.Right < pending.Right) << "a paint waits";
    EXPECT_FALSE(unshown.IsDrawRectInUpdateRegion());
}

} // namespace
} // namespace kelvara
