#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "display/lines/TSourceFreqScale.h"
#include "display/lines/TSourceTimeScale.h"
#include "support/CatalogueTexts.h"
#include "ui/base/TJXAction.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>
#include <memory>

namespace kelvara {
namespace {

// A graph on which the Shift key is held while ShiftHeld is set.
class TShiftGraph : public TDXGraph
{
public:
    using TDXGraph::TDXGraph;
    bool ShiftHeld = false;

protected:
    bool ShiftKeyDown() const override { return ShiftHeld; }
};

// A shown graph window of 400 × 300 with its first graph.
class DXGraphBaseTest : public ::testing::Test
{
protected:
    DXGraphBaseTest()
    {
        test::FillTextTablesFromCatalogue();
        InitializeDisplayGraph();
        View = std::make_unique<TDXView>();
        View->resize(400, 300);
        View->show();
    }
    ~DXGraphBaseTest() override
    {
        View.reset();
        FinalizeDisplayGraph();
    }

    TDXGraph &Graph() const { return *View->GetGraph(0); }

    std::unique_ptr<TDXView> View;
};

TEST_F(DXGraphBaseTest, NewBaseScaleSuitsTheGraphTypeAndShowsTheScrollBarsPart)
{
    struct TCase
    {
        TGraphType Type;
        bool Time;
    };
    for (const TCase c : {TCase{gtTime, true}, TCase{gtFrequency, false}}) {
        SCOPED_TRACE(c.Time ? "time" : "frequency");
        TDXGraph &graph = *View->CreateDXGraph();
        graph.SetGraphType(c.Type);
        graph.ScrollBar().SetMinMax(0.25, 0.625);
        TSourceScale *scale = graph.NewBaseScale();
        EXPECT_EQ(dynamic_cast<TSourceTimeScale *>(scale) != nullptr, c.Time);
        EXPECT_EQ(dynamic_cast<TSourceFreqScale *>(scale) != nullptr, !c.Time);
        // A frequency axis may be logarithmic: the grid follows it.
        EXPECT_EQ(graph.Grid().ScaleX(), c.Time ? nullptr : scale);
        EXPECT_EQ(graph.BaseScale(), scale);
        EXPECT_EQ(graph.BottomScales().GetScale(0), scale);
        EXPECT_EQ(scale->GridPos(), &graph.Grid().FrXLabel());
        EXPECT_EQ(scale->Bounds(), (TBounds{0.25, 0.625}));
        EXPECT_EQ(scale->toolTip().toStdU16String(), UITexts.GetItem(0x100279));
        EXPECT_TRUE(graph.acSnapVCursors->isVisible());
    }
}

TEST_F(DXGraphBaseTest, ScrollBarAndBaseScaleFollowEachOther)
{
    TDXGraph &graph = Graph();
    TMinMaxScrollBar &bar = graph.ScrollBar();
    EXPECT_EQ(graph.RecordBounds(), (TBounds{0, 1}));
    // Without a base scale the scroll bar alone says which part of a record shows.
    bar.SetMinMax(0.5, 0.75);
    EXPECT_EQ(graph.RecordBounds(), (TBounds{0.5, 0.75}));

    TSourceScale *scale = graph.NewBaseScale();
    EXPECT_EQ(scale->Bounds(), (TBounds{0.5, 0.75}));
    bar.SetMinMax(0.125, 0.375);
    EXPECT_EQ(scale->Bounds(), (TBounds{0.125, 0.375}));
    scale->SetMinMax(0.25, 1);
    EXPECT_EQ(bar.Bounds(), (TBounds{0.25, 1}));
    EXPECT_EQ(graph.RecordBounds(), (TBounds{0.25, 1}));
}

TEST_F(DXGraphBaseTest, ShiftScrollMovesEveryGraphOfTheSameTypeBySameShareOfItsRange)
{
    TDXGraph &other = Graph();
    auto *graph = new TShiftGraph(View.get());
    auto *spectrum = new TDXGraph(View.get());
    spectrum->SetGraphType(gtFrequency);
    TSourceScale *otherScale = other.NewBaseScale();
    TSourceScale *scale = graph->NewBaseScale();
    TSourceScale *spectrumScale = spectrum->NewBaseScale();
    otherScale->SetMinMax(0, 0.5);
    scale->SetMinMax(0.25, 0.75);
    spectrumScale->SetMinMax(0, 0.5);

    // A quarter of its base range to the right, for the others too.
    graph->ShiftHeld = true;
    graph->ScrollBar().SetMinMax(0.375, 0.875);
    EXPECT_EQ(scale->Bounds(), (TBounds{0.375, 0.875}));
    EXPECT_EQ(otherScale->Bounds(), (TBounds{0.125, 0.625}));
    EXPECT_EQ(other.ScrollBar().Bounds(), (TBounds{0.125, 0.625}));
    EXPECT_EQ(spectrumScale->Bounds(), (TBounds{0, 0.5}));

    // Without Shift only the graph itself scrolls.
    graph->ShiftHeld = false;
    graph->ScrollBar().SetMinMax(0.5, 1);
    EXPECT_EQ(scale->Bounds(), (TBounds{0.5, 1}));
    EXPECT_EQ(otherScale->Bounds(), (TBounds{0.125, 0.625}));
}

TEST_F(DXGraphBaseTest, ScrollBarActsWhileTheGraphHasLines)
{
    TDXGraph &graph = Graph();
    EXPECT_FALSE(graph.ScrollBar().isEnabled());
    TComPtr<ISink> first = graph.NewLine();
    TComPtr<ISink> second = graph.NewLine();
    EXPECT_TRUE(graph.ScrollBar().isEnabled());
    first = nullptr;
    EXPECT_TRUE(graph.ScrollBar().isEnabled());
    second = nullptr;
    EXPECT_EQ(graph.LineCount(), 0);
    EXPECT_FALSE(graph.ScrollBar().isEnabled());
}

TEST_F(DXGraphBaseTest, TheBaseScaleMovesOnItsOwnOnlyWhileTheScrollBarIsLeftAlone)
{
    TDXGraph &graph = Graph();
    TComPtr<ISink> line = graph.NewLine();
    TMinMaxScrollBar &bar = graph.ScrollBar();
    bool allowed = false;
    graph.BaseScaleAutoChangeAllowed(nullptr, allowed);
    EXPECT_TRUE(allowed);
    // Held on its left arrow.
    const QPointF arrow(bar.BorderWidth() + 2, bar.height() / 2.0);
    QMouseEvent press(
        QEvent::MouseButtonPress, arrow, arrow, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &press);
    ASSERT_NE(bar.ButtonPressed(), TWhichButton::wbNone);
    graph.BaseScaleAutoChangeAllowed(nullptr, allowed);
    EXPECT_FALSE(allowed);
    QMouseEvent release(
        QEvent::MouseButtonRelease, arrow, arrow, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &release);
    graph.BaseScaleAutoChangeAllowed(nullptr, allowed);
    EXPECT_TRUE(allowed);
}

} // namespace
} // namespace kelvara
