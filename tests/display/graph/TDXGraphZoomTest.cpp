/*
 * Checks how a graph zooms and finds its way back. ZoomRect turns a pixel rectangle into fractions
 * of the draw rectangle, adds them as a step to ZoomFactors and narrows the ranges; UnZoom undoes
 * the last step and ResetZoom drops the steps and shows everything whole. The vertical part goes
 * to the vertical range and the lines' scales. The horizontal part goes to the scroll bar and base
 * scale on a time graph, and to the horizontal range and scale on an XY graph. The actions' wanted
 * state is checked along the way.
 */
#include "GraphTestSignals.h"
#include "common/RangeVariant.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TSinkLine.h"
#include "signals/SignalTestSupport.h"
#include "ui/base/TDragRectangleForm.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TBufferSource;

using testing::NewSource;

// The bounds come out of divisions and products of doubles, so they are compared within a small
// tolerance instead of exactly.
void ExpectBounds(const TBounds &actual, const TBounds &expected)
{
    EXPECT_NEAR(actual.rLow, expected.rLow, 1e-12);
    EXPECT_NEAR(actual.rHigh, expected.rHigh, 1e-12);
}

// A graph of its own with a line on each side.
class DXGraphZoomTest : public ::testing::Test
{
protected:
    DXGraphZoomTest()
    {
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        Graph = std::make_unique<TDXGraph>();
        Graph->resize(400, 300);
        A = NewSource();
        B = NewSource();
    }
    // The lines are cut from their sources while the graph still lives. The loop runs over a copy
    // of the list, because a line without sources leaves the graph. Pending deletions are then
    // carried out before the shared state is finalized.
    ~DXGraphZoomTest() override
    {
        for (TSinkLine *line : std::vector<TSinkLine *>(Graph->Lines())) {
            (void)line->DisconnectSources();
        }
        Graph.reset();
        A = nullptr;
        B = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }

    void AddLines()
    {
        ASSERT_NE(Graph->Add(A.Get(), TAlign::alLeft), nullptr);
        ASSERT_NE(Graph->Add(B.Get(), TAlign::alRight), nullptr);
    }
    // Scale 0 of a line is its vertical one; an XY line has its horizontal scale at index 1.
    TCustomScale &Scale(std::int32_t line) const { return *Graph->GetLine(line)->GetScale(0); }
    bool Wanted(TJXAction *action) const { return action->EnabledWanted(); }

    // A mouse event of the left button at a client point of the graph.
    void Mouse(QEvent::Type type, TPoint client, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        const QPointF local(client.X + Graph->BorderWidth(), client.Y + Graph->BorderWidth());
        // Keeps Qt's rules for mouse events: a move names no button but reports the left one as
        // held, while a release names the left button and reports none held.
        QMouseEvent event(type,
                          local,
                          Graph->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          keys);
        QCoreApplication::sendEvent(Graph.get(), &event);
    }

    // The lower half of the draw rect, dragged from beyond its left, right and bottom edges.
    TRect LowerHalf() const
    {
        const TRect d = Graph->DrawRect();
        // The corners are given the wrong way round and 40 pixels outside on three sides, so
        // ZoomRect has to put them in order and cut them to the draw rectangle.
        return {d.Right + 40, d.Bottom + 40, d.Left - 40, d.Top + (d.Bottom - d.Top + 1) / 2};
    }
    double LowerHalfTop() const
    {
        const TRect d = Graph->DrawRect();
        const std::int32_t h = d.Bottom - d.Top + 1;
        // The rows from h / 2 downwards number h - h / 2. With h = 201 that is 201 - 100 = 101
        // rows, so the window ends at 101/201 and not at one half.
        return static_cast<double>(h - h / 2) / h;
    }

    std::unique_ptr<TDXGraph> Graph;
    TComPtr<TBufferSource> A, B;
};

TEST_F(DXGraphZoomTest, StepsMapTheVerticalWindowAndEveryVerticalScaleAndStepBack)
{
    AddLines();
    const TRect d = Graph->DrawRect();
    // 15 pixels are too few in either direction; 16 make a step.
    Graph->ZoomRect({d.Left, d.Top, d.Left + 14, d.Bottom});
    // Both ends count, so d.Top to d.Top + 14 are 15 rows.
    Graph->ZoomRect({d.Left, d.Top, d.Right, d.Top + 14});
    EXPECT_TRUE(Graph->ZoomFactors().empty());
    EXPECT_FALSE(Wanted(Graph->acUnZoom));

    Scale(1).SetMinMax(0.2, 0.6);
    Graph->ZoomRect(LowerHalf());
    ASSERT_EQ(Graph->ZoomFactors().size(), 1u);
    const double top = LowerHalfTop();
    ExpectBounds(Graph->VerticalRange(), {0, top});
    ExpectBounds(Scale(0).Bounds(), {0, top});
    // The step applies to the range a scale has at the time: its width of 0.4 is cut to the
    // fraction top and starts at its own low end of 0.2.
    ExpectBounds(Scale(1).Bounds(), {0.2, 0.2 + 0.4 * top});
    EXPECT_TRUE(Wanted(Graph->acUnZoom));
    EXPECT_TRUE(Wanted(Graph->FAcResetZoom));

    Graph->ZoomRect({d.Left, d.Top + 16, d.Right, d.Top});
    ASSERT_EQ(Graph->ZoomFactors().size(), 2u);
    // The result tells whether a step is left to undo: true with one of two remaining, false when
    // the last one goes, and false again on an empty list.
    EXPECT_TRUE(Graph->UnZoom());
    ExpectBounds(Graph->VerticalRange(), {0, top});
    EXPECT_FALSE(Graph->UnZoom());
    ExpectBounds(Graph->VerticalRange(), {0, 1});
    ExpectBounds(Scale(0).Bounds(), {0, 1});
    ExpectBounds(Scale(1).Bounds(), {0.2, 0.6});
    EXPECT_FALSE(Wanted(Graph->acUnZoom));
    // The right scale still shows a part of its range.
    EXPECT_TRUE(Wanted(Graph->FAcResetZoom));
    EXPECT_FALSE(Graph->UnZoom());
}

TEST_F(DXGraphZoomTest, OnATimeGraphTheScrollBarZoomsAndTheBaseScaleFollows)
{
    AddLines();
    const TRect d = Graph->DrawRect();
    const std::int32_t w = d.Right - d.Left + 1;
    // Takes the first w / 2 columns at full height, so the time axis shrinks to (w / 2) / w while
    // the vertical part stays whole.
    Graph->ZoomRect({d.Left, d.Top, d.Left + w / 2 - 1, d.Bottom});
    const double half = static_cast<double>(w / 2) / w;
    ExpectBounds(Graph->ScrollBar().Bounds(), {0, half});
    ExpectBounds(Graph->BaseScale()->Bounds(), {0, half});
    EXPECT_FALSE(Graph->UnZoom());
    ExpectBounds(Graph->ScrollBar().Bounds(), {0, 1});
    EXPECT_FALSE(Wanted(Graph->FAcResetZoom));

    // Scrolling alone asks for a reset, which shows the whole record again.
    Graph->ScrollBar().SetMinMax(0.5, 1);
    EXPECT_TRUE(Wanted(Graph->FAcResetZoom));
    // There is no zoom step to undo here, so the reset has to work from the bounds themselves and
    // not just from ZoomFactors.
    Graph->ResetZoom();
    ExpectBounds(Graph->ScrollBar().Bounds(), {0, 1});
    ExpectBounds(Graph->BaseScale()->Bounds(), {0, 1});
}

TEST_F(DXGraphZoomTest, UnzoomingMovesAChangedRangeBackRelativeToItsNewPlace)
{
    AddLines();
    Graph->ZoomRect(LowerHalf());
    const double top = LowerHalfTop();
    // Moves the zoomed scale up by 0.5 and keeps its width, as scrolling would.
    Scale(0).SetMinMax(0.5, 0.5 + top);
    EXPECT_FALSE(Graph->UnZoom());
    // The step is turned round on the present range instead of restoring a stored one. The width
    // top was the fraction top of the former range, so it grows to top / top = 1 from the new low
    // end, which gives 0.5 to 1.5.
    ExpectBounds(Scale(0).Bounds(), {0.5, 1.5});
}

TEST_F(DXGraphZoomTest, AnXYZoomMapsTheHorizontalWindowAndScales)
{
    ASSERT_NE(Graph->Add(A.Get(), B.Get(), TAlign::alLeft, nullptr, nullptr), nullptr);
    const TRect d = Graph->DrawRect();
    const std::int32_t w = d.Right - d.Left + 1;
    // Runs from column w / 2 to the last one. With w = 301 the window starts at 150/301.
    Graph->ZoomRect({d.Left + w / 2, d.Top, d.Right, d.Bottom});
    const double left = static_cast<double>(w / 2) / w;
    ExpectBounds(Graph->HorizontalRange(), {left, 1});
    ExpectBounds(Graph->GetLine(0)->GetScale(1)->Bounds(), {left, 1});
    ExpectBounds(Graph->VerticalRange(), {0, 1});
}

TEST_F(DXGraphZoomTest, ResetShowsEverythingWholeAndTheLastLineLeavingResets)
{
    EXPECT_FALSE(Wanted(Graph->acZoom));
    AddLines();
    for (TJXAction *action : {Graph->acClear, Graph->acZoom, Graph->acAxisLayout}) {
        EXPECT_TRUE(Wanted(action));
    }
    Graph->ZoomRect(LowerHalf());
    Graph->ResetZoom();
    EXPECT_TRUE(Graph->ZoomFactors().empty());
    ExpectBounds(Graph->VerticalRange(), {0, 1});
    ExpectBounds(Scale(0).Bounds(), {0, 1});
    ExpectBounds(Scale(1).Bounds(), {0, 1});
    EXPECT_FALSE(Wanted(Graph->acUnZoom));
    EXPECT_FALSE(Wanted(Graph->FAcResetZoom));

    // Scrolling one scale asks for a reset; the lines leaving reset the rest.
    Scale(0).SetMinMax(0.1, 0.9);
    EXPECT_TRUE(Wanted(Graph->FAcResetZoom));
    Graph->ZoomRect(LowerHalf());
    (void)Graph->GetLine(1)->DisconnectSources();
    // One line is left, so zooming is still offered; the reset comes when the last line goes.
    EXPECT_TRUE(Wanted(Graph->acZoom));
    (void)Graph->GetLine(0)->DisconnectSources();
    EXPECT_EQ(Graph->LineCount(), 0);
    EXPECT_TRUE(Graph->ZoomFactors().empty());
    ExpectBounds(Graph->VerticalRange(), {0, 1});
    for (TJXAction *action :
         {Graph->acClear, Graph->acZoom, Graph->acAxisLayout, Graph->FAcResetZoom}) {
        EXPECT_FALSE(Wanted(action));
    }
}

TEST_F(DXGraphZoomTest, TheMouseDragsTheRectangleAndItsReleaseZooms)
{
    // A graph without lines only takes the selection.
    Mouse(QEvent::MouseButtonPress, {10, 40});
    EXPECT_EQ(Graph->DragRectWindow(), nullptr);
    EXPECT_TRUE(Graph->Selected());
    Mouse(QEvent::MouseButtonRelease, {10, 40});

    AddLines();
    const TRect d = Graph->DrawRect();
    const std::int32_t w = d.Right - d.Left + 1;
    // With Ctrl the rectangle spans the whole height: a horizontal zoom.
    Mouse(QEvent::MouseButtonPress, {d.Left + w / 2, d.Top + 30});
    ASSERT_NE(Graph->DragRectWindow(), nullptr);
    Mouse(QEvent::MouseMove, {d.Right + 30, d.Top + 40}, Qt::ControlModifier);
    const TRect shown = Graph->DragRectWindow()->BoundsRect();
    // The pointer moved down by just 10 pixels, from 30 to 40 below the top, yet the window has
    // the full height.
    EXPECT_EQ(shown.Bottom - shown.Top, d.Bottom - d.Top);
    Mouse(QEvent::MouseButtonRelease, {d.Right + 30, d.Top + 40}, Qt::ControlModifier);
    EXPECT_EQ(Graph->DragRectWindow(), nullptr);
    ASSERT_EQ(Graph->ZoomFactors().size(), 1u);
    const TZoomStep step = Graph->ZoomFactors()[0];
    // The drag ended 30 pixels beyond the right edge and is cut off there, so the step runs from
    // (w / 2) / w to exactly 1 and leaves the vertical part whole.
    EXPECT_NEAR(step.xLow, static_cast<double>(w / 2) / w, 1e-12);
    EXPECT_EQ(step.xHigh, 1);
    EXPECT_EQ(step.yLow, 0);
    EXPECT_EQ(step.yHigh, 1);

    // Escape drops a rectangle: its release zooms nothing.
    Mouse(QEvent::MouseButtonPress, {d.Left + 10, d.Top + 10});
    Mouse(QEvent::MouseMove, {d.Left + 100, d.Top + 100});
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(Graph.get(), &escape);
    EXPECT_EQ(Graph->DragRectWindow(), nullptr);
    Mouse(QEvent::MouseButtonRelease, {d.Left + 100, d.Top + 100});
    // The one step is still that of the Ctrl drag; the release after Escape finds no rectangle to
    // zoom to.
    EXPECT_EQ(Graph->ZoomFactors().size(), 1u);
}

} // namespace
} // namespace kelvara
