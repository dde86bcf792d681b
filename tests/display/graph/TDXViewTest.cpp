#include "display/graph/TDXView.h"

#include "display/graph/TDXGraph.h"
#include "platform/gui/SystemColors.h"
#include "platform/rtl/Exception.h"
#include "support/CatalogueTexts.h"

#include <QImage>

#include <gtest/gtest.h>
#include <memory>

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

} // namespace
} // namespace kelvara
