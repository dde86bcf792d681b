/*
 * Drives a shown graph with synthetic mouse, wheel, key, enter and leave events and checks what
 * they change: cursors, arrows, scales, menus and focus. Helpers turn draw rect positions into
 * client points and client points into widget points, and the events are sent straight to the
 * widget, so each has taken effect when the call returns. Much of the behaviour depends on the
 * graph having a line, so tests add one first or check the state before and after it. A press
 * starts a state that a release or Escape has to end before the next gesture.
 */
#include "GraphTestSignals.h"
#include "common/RangeVariant.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/core/IValueCollection.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TSinkLine.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "ui/base/TDragRectangleForm.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TBufferSource;
using testing::NewSource;

// A shown graph of its own on black with white cursors and arrows, and a source of ten
// sample steps.
class DXGraphMouseTest : public ::testing::Test
{
protected:
    // The global tables, images and library state have to exist before the graph is made. The
    // source is left unconnected, so each test starts with a graph without lines.
    DXGraphMouseTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        Graph = std::make_unique<TDXGraph>();
        Graph->resize(400, 300);
        Graph->Settings().SetBackGndColor(0x000000);
        Graph->Settings().SetCursorColor(0xFFFFFF);
        Graph->show();
        A = NewSource();
        A->SetDataSize(10);
    }
    ~DXGraphMouseTest() override
    {
        // Runs over a copy, because disconnecting a line can destroy it and take it off the
        // graph's own list during the loop.
        for (TSinkLine *line : std::vector<TSinkLine *>(Graph->Lines())) {
            (void)line->DisconnectSources();
        }
        Graph.reset();
        A = nullptr;
        // Widgets given to deleteLater are destroyed here, while the images and the graph library
        // they may use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }

    // A failed assertion returns from this helper alone; the calling test is marked as failed but
    // goes on.
    void AddLine() { ASSERT_NE(Graph->Add(A.Get(), TAlign::alLeft), nullptr); }
    // Client points don't count the border, while Qt's widget positions do. With a border of 2,
    // client (150, 40) becomes (152, 42).
    QPointF Local(TPoint client) const
    {
        return {static_cast<double>(client.X + Graph->BorderWidth()),
                static_cast<double>(client.Y + Graph->BorderWidth())};
    }
    // Press, move with the button held, release: client points of the graph.
    void Mouse(QEvent::Type type,
               TPoint client,
               Qt::KeyboardModifiers keys = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF local = Local(client);
        // Follows Qt's convention: a move names no changed button but lists the held ones, and a
        // release names its button but lists none. A move with Qt::NoButton is therefore plain
        // hovering.
        QMouseEvent event(type,
                          local,
                          Graph->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                          keys);
        QCoreApplication::sendEvent(Graph.get(), &event);
    }
    // Goes to the target in a single move, and the release comes at the same point, so the result
    // doesn't depend on a path.
    void Drag(TPoint from, TPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, from, keys);
        Mouse(QEvent::MouseMove, to, keys);
        Mouse(QEvent::MouseButtonRelease, to, keys);
    }
    // The turn is sent at the widget's centre. A delta of 120 is one notch of a usual wheel, and
    // the result tells whether the widget accepted the event.
    static bool Wheel(QWidget &widget, std::int32_t delta, Qt::KeyboardModifiers keys = {})
    {
        const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
        QWheelEvent event(at,
                          widget.mapToGlobal(at),
                          QPoint(),
                          QPoint(0, delta),
                          Qt::NoButton,
                          keys,
                          Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(&widget, &event);
        return event.isAccepted();
    }
    // A client point on the draw rect's row or column of a cursor's mark.
    TPoint OnHCursor(std::int32_t i, std::int32_t dy = 0) const
    {
        const TRect d = Graph->DrawRect();
        return {d.Left + 150, d.Top + Graph->GetHCursor(i)->nScreenPos + dy};
    }
    TPoint OnVCursor(std::int32_t i) const
    {
        const TRect d = Graph->DrawRect();
        return {d.Left + Graph->GetVCursor(i)->nScreenPos, d.Top + 100};
    }
    // The client row at which a horizontal cursor over the window (0, 1) stands near `p`.
    std::int32_t RowOf(double p) const
    {
        const TRect d = Graph->DrawRect();
        return d.Bottom - static_cast<std::int32_t>(p * (d.Height() + 1));
    }
    // The snapshot includes the border, so it is added to the draw rect; the extra pixel each way
    // covers the inclusive edges.
    QImage Plot()
    {
        const TRect d = Graph->DrawRect();
        const std::int32_t b = Graph->BorderWidth();
        return Graph->Snapshot().copy(b + d.Left, b + d.Top, d.Width() + 1, d.Height() + 1);
    }
    // Right and Bottom of the arrow's bounds are taken as its tip, relative to the draw rect. The
    // drag test relies on this when it compares the tip with the mouse target.
    TPoint Tip(std::int32_t comment, std::int32_t line) const
    {
        const TArrow &arrow = Graph->CommentLines(comment)[static_cast<std::size_t>(line)];
        const TRect d = Graph->DrawRect();
        return {d.Left + arrow.Bounds.Right, d.Top + arrow.Bounds.Bottom};
    }

    std::unique_ptr<TDXGraph> Graph;
    TComPtr<TBufferSource> A;
};

TEST_F(DXGraphMouseTest, ALeftPressOnAGraphWithoutLinesOnlySelectsIt)
{
    // The cursors are shown although there is no line, so the press below really hits a mark and
    // is still not allowed to take it.
    Graph->SetShowHCursors(true);
    Mouse(QEvent::MouseButtonPress, OnHCursor(0));
    EXPECT_TRUE(Graph->Selected());
    EXPECT_EQ(Graph->HDraggingCursor(), -1);
    EXPECT_EQ(Graph->DragRectWindow(), nullptr);
    Mouse(QEvent::MouseButtonRelease, OnHCursor(0));

    // With a line the same press takes the cursor, and no rectangle begins.
    AddLine();
    // Two pixels off the mark is the farthest point tested that still takes the cursor; together
    // with the press three pixels off below, it fixes the edge of the grab range.
    Mouse(QEvent::MouseButtonPress, OnHCursor(0, 2));
    EXPECT_EQ(Graph->HDraggingCursor(), 0);
    EXPECT_EQ(Graph->DragRectWindow(), nullptr);
    Mouse(QEvent::MouseButtonRelease, OnHCursor(0));
    EXPECT_EQ(Graph->HDraggingCursor(), -1);
    // Three pixels off the mark the press starts the rectangle.
    Mouse(QEvent::MouseButtonPress, OnHCursor(0, 3));
    EXPECT_EQ(Graph->HDraggingCursor(), -1);
    EXPECT_NE(Graph->DragRectWindow(), nullptr);
    // Escape ends the rectangle while the button is still down, so no release is sent.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(Graph.get(), &escape);
    EXPECT_EQ(Graph->DragRectWindow(), nullptr);
}

TEST_F(DXGraphMouseTest, ShiftDragKeepsTheHorizontalCursorsApartAndStopsAtTheLimit)
{
    AddLine();
    Graph->SetShowHCursors(true);
    const auto h = [this](std::int32_t i) { return Graph->GetHCursor(i)->Position(); };
    // The starting distance is asserted because the numbers below build on it: with cursor 1
    // stopped at 1, cursor 0 must stand at 1 - 0.6 = 0.4.
    ASSERT_NEAR(h(1) - h(0), 0.6, 1e-12);
    Drag(OnHCursor(0), {150, RowOf(0.1)}, Qt::ShiftModifier);
    EXPECT_NEAR(h(0), 0.1, 0.01);
    EXPECT_NEAR(h(1) - h(0), 0.6, 1e-12);
    // Cursor 1 would go above 1: it stops there and cursor 0 stays 0.6 below.
    Drag(OnHCursor(0), {150, Graph->DrawRect().Top}, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(h(1), 1);
    EXPECT_NEAR(h(0), 0.4, 1e-12);
    // Without Shift only the dragged cursor moves.
    Drag(OnHCursor(0), {150, RowOf(0.5)});
    EXPECT_NEAR(h(0), 0.5, 0.01);
    EXPECT_DOUBLE_EQ(h(1), 1);

    // Both above the shown window: a press at the top takes the nearer one, cursor 1.
    Graph->GetHCursor(0)->Reposition(1.5);
    Graph->GetHCursor(1)->Reposition(1.2);
    ASSERT_EQ(Graph->GetHCursor(0)->nScreenPos, CursorAboveRange);
    Mouse(QEvent::MouseButtonPress, {150, Graph->DrawRect().Top + 2});
    EXPECT_EQ(Graph->HDraggingCursor(), 1);
    Mouse(QEvent::MouseButtonRelease, {150, Graph->DrawRect().Top + 2});
}

TEST_F(DXGraphMouseTest, AVerticalCursorLandsOnASampleStepAndTheValueWindowFollows)
{
    AddLine();
    Graph->SetSnapVCursors(true);
    Graph->SetShowValueWindow(true);
    // No call here turns the vertical cursors on by itself; the test needs them on screen along
    // with the value window.
    ASSERT_TRUE(Graph->ShowVCursors());
    ASSERT_NE(Graph->ValueCollection(), nullptr);
    const TRect d = Graph->DrawRect();
    const auto v = [this](std::int32_t i) { return Graph->GetVCursor(i)->Position(); };
    const TCustomScale &base = *Graph->BaseScale();
    // Turns a relative cursor position into a value on the base scale, so p = 0 is its minimum and
    // p = 1 its maximum.
    const auto value = [&base](double p) {
        return base.MinVal() + p * (base.MaxVal() - base.MinVal());
    };

    // Ten sample steps put the snap points 0.1 apart, so a drop at 43 percent of the width lands
    // on 0.4. The value window's lower limit follows cursor 0 and its upper limit follows cursor
    // 1.
    Drag(OnVCursor(0), {d.Left + (d.Width() * 43) / 100, d.Top + 100});
    EXPECT_NEAR(v(0), 0.4, 1e-12);
    EXPECT_NEAR(Graph->ValueCollection()->GetMinVal(), value(0.4), 1e-9);
    // Cursor 1 has not been moved yet; its position is kept as the base for the check of the joint
    // move.
    const double right = v(1);
    EXPECT_NEAR(Graph->ValueCollection()->GetMaxVal(), value(right), 1e-9);

    // With Ctrl the other cursor moves along by whole steps.
    Drag(OnVCursor(0), {d.Left + (d.Width() * 21) / 100, d.Top + 100}, Qt::ControlModifier);
    EXPECT_NEAR(v(0), 0.2, 1e-12);
    EXPECT_NEAR(v(1), right - 0.2, 1e-12);
    EXPECT_NEAR(Graph->ValueCollection()->GetMaxVal(), value(right - 0.2), 1e-9);

    // Hovering shows which kind of cursor lies under the mouse.
    Graph->SetShowHCursors(true);
    // The point combines the column of one cursor with the row of another, so both kinds are hit
    // at once and the shape for moving both ways is expected.
    Mouse(QEvent::MouseMove, {OnVCursor(1).X, OnHCursor(0).Y}, Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(Graph->CursorShape(), TCursorShape::crSizeAll);
    Mouse(QEvent::MouseMove, OnVCursor(1), Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(Graph->CursorShape(), TCursorShape::crHSplit);
    Mouse(QEvent::MouseMove, OnHCursor(1), Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(Graph->CursorShape(), TCursorShape::crVSplit);
    Mouse(QEvent::MouseMove, {OnVCursor(1).X + 5, OnHCursor(1).Y + 5}, Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(Graph->CursorShape(), TCursorShape::crDefault);
    // Closes the value window and lets its deferred deletion run before the test ends.
    Graph->SetShowValueWindow(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DXGraphMouseTest, TheWheelMovesTheVerticalWindowAndEveryScaleByItsOwnPixels)
{
    // Without lines the window stays where the first scales will start.
    EXPECT_TRUE(Wheel(*Graph, 120));
    EXPECT_DOUBLE_EQ(Graph->VerticalRange().rHigh, 1);
    AddLine();
    ASSERT_NE(Graph->Add(NewSource().Get(), TAlign::alRight), nullptr);
    // Changes the widget's height by the difference between the wanted 202 rows and the present
    // ones; with 262 rows it would become 240. The wheel steps by pixels, so the fixed numbers
    // below hold just for this height.
    Graph->resize(400, 300 + 202 - (Graph->DrawRect().Height() + 1));
    ASSERT_EQ(Graph->DrawRect().Height() + 1, 202);
    std::vector<TCustomScale *> scales;
    for (TSinkLine *line : Graph->Lines()) {
        scales.push_back(line->GetScale(0));
    }
    // Gives the two scales different ranges, so that the same number of pixels means a different
    // change of value on each.
    scales[1]->SetMinMax(0.2, 0.6);
    // Each scale moves as by the same turn over the scale itself: by its own pixels.
    const auto expectStep = [&](Qt::KeyboardModifiers keys) {
        std::vector<TBounds> before;
        for (TCustomScale *scale : scales) {
            before.push_back(scale->Bounds());
        }
        EXPECT_TRUE(Wheel(*Graph, 120, keys));
        for (std::size_t i = 0; i < scales.size(); ++i) {
            const TBounds after = scales[i]->Bounds();
            // Without this check, a wheel that moved nothing would satisfy the comparisons below.
            EXPECT_NE(after.rHigh, before[i].rHigh);
            scales[i]->SetMinMax(before[i]);
            EXPECT_TRUE(Wheel(*dynamic_cast<QWidget *>(scales[i]), 120, keys));
            EXPECT_DOUBLE_EQ(scales[i]->Bounds().rLow, after.rLow);
            EXPECT_DOUBLE_EQ(scales[i]->Bounds().rHigh, after.rHigh);
        }
    };
    expectStep(Qt::NoModifier);
    // The plain turn shifts the window by 0.04 and keeps its width of 1. The turns over the single
    // scales inside expectStep leave this window as it is.
    EXPECT_NEAR(Graph->VerticalRange().rLow, -0.04, 1e-12);
    EXPECT_NEAR(Graph->VerticalRange().rHigh, 0.96, 1e-12);
    expectStep(Qt::ShiftModifier);
    // With Shift the window narrows by 0.04 at each end, from -0.04 … 0.96 to 0 … 0.92, so its
    // width drops from 1 to 0.92.
    EXPECT_NEAR(Graph->VerticalRange().rLow, 0, 1e-12);
    EXPECT_NEAR(Graph->VerticalRange().rHigh, 0.92, 1e-12);
}

TEST_F(DXGraphMouseTest, TheWheelOverTheTimeAxisActsAsOverTheScrollBar)
{
    AddLine();
    // The line has to be added first, since it brings the base scale with it.
    auto *base = dynamic_cast<QWidget *>(Graph->BaseScale());
    ASSERT_NE(base, nullptr);
    TMinMaxScrollBar &bar = Graph->ScrollBar();
    for (const Qt::KeyboardModifiers keys : {Qt::NoModifier, Qt::ShiftModifier}) {
        bar.SetMinMax(0.25, 0.5);
        EXPECT_TRUE(Wheel(bar, 120, keys));
        const TBounds overBar = bar.Bounds();
        // Both turns must start from the same range, or the two results could not be compared.
        bar.SetMinMax(0.25, 0.5);
        EXPECT_TRUE(Wheel(*base, 120, keys));
        EXPECT_NE(bar.Bounds().rHigh, 0.5);
        EXPECT_DOUBLE_EQ(bar.Bounds().rLow, overBar.rLow);
        EXPECT_DOUBLE_EQ(bar.Bounds().rHigh, overBar.rHigh);
    }
}

TEST_F(DXGraphMouseTest, DraggingAnArrowTipLeavesTheArrowAtItsNewTargetWithoutResidue)
{
    AddLine();
    TCustomComment *comment = Graph->AddComment(u"c", 60, 60, 40, 20);
    // Taken with the comment in place but before its arrows, as the picture that must come back
    // once they are removed.
    const QImage withoutArrows = Plot();
    Graph->AddCommentLine(comment, 0.5, 0.5);
    Graph->AddCommentLine(comment, 0.8, 0.2);
    const TRect d = Graph->DrawRect();
    const TPoint tip = Tip(0, 1);
    // Nine pixels off the tip is no grab: the press starts the rectangle.
    Mouse(QEvent::MouseButtonPress, {tip.X - 9, tip.Y + 8});
    EXPECT_EQ(Graph->DraggingLine().nCommentIndex, -1);
    Mouse(QEvent::MouseButtonRelease, {tip.X - 9, tip.Y + 8});

    const TPoint target{d.Left + 300, d.Top + 40};
    // Eight pixels off in both directions still grabs the tip, while nine across and eight down,
    // tried above, does not.
    Mouse(QEvent::MouseButtonPress, {tip.X - 8, tip.Y + 8});
    EXPECT_EQ(Graph->DraggingLine().nCommentIndex, 0);
    EXPECT_EQ(Graph->DraggingLine().nLineIndex, 1);
    // The detour draws the arrow at a place that is neither its start nor its target, so a trace
    // left by an intermediate move would show in the final comparison.
    Mouse(QEvent::MouseMove, {d.Left + 200, d.Top + 200});
    Mouse(QEvent::MouseMove, target);
    Mouse(QEvent::MouseButtonRelease, target);
    EXPECT_EQ(Graph->DraggingLine().nCommentIndex, -1);
    EXPECT_EQ(Graph->DragRectWindow(), nullptr);
    const TArrow &arrow = Graph->CommentLines(0)[1];
    // Takes pixels relative to the draw rect, the same 300 and 40 that were added to its corner
    // for the target.
    const TFloatPoint rel = Graph->ScreenToRel(300, 40);
    EXPECT_DOUBLE_EQ(arrow.rX, rel.rX);
    EXPECT_DOUBLE_EQ(arrow.rY, rel.rY);
    EXPECT_EQ(Tip(0, 1), target);
    EXPECT_DOUBLE_EQ(Graph->CommentLines(0)[0].rX, 0.5);

    // Removing both arrows leaves what was there before them: nothing of the old one stays.
    Graph->DeleteCommentLine({0, 1});
    Graph->DeleteCommentLine({0, 0});
    EXPECT_EQ(Plot(), withoutArrows);
}

TEST_F(DXGraphMouseTest, ARightPressOnAnArrowTipOpensTheArrowMenuAlsoWithTheGraphMenuOff)
{
    AddLine();
    TCustomComment *comment = Graph->AddComment(u"c", 60, 60, 40, 20);
    for (const double x : {0.3, 0.6, 0.9}) {
        Graph->AddCommentLine(comment, x, 0.5);
    }
    Graph->SetPopupEnabled(false);
    // Mouse events sent straight to a widget don't make Qt produce a context menu event, so one is
    // sent between press and release. The result tells whether the graph accepted it.
    const auto rightClick = [this](TPoint client) {
        Mouse(QEvent::MouseButtonPress, client, Qt::NoModifier, Qt::RightButton);
        const QPoint local = Local(client).toPoint();
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, Graph->mapToGlobal(local));
        QCoreApplication::sendEvent(Graph.get(), &event);
        Mouse(QEvent::MouseButtonRelease, client, Qt::NoModifier, Qt::RightButton);
        return event.isAccepted();
    };
    ASSERT_NE(Graph->Popup(), nullptr);
    const TPoint tip = Tip(0, 1);
    // Twenty pixels off the tip there is no arrow to act on, and with the graph's own menu off the
    // event stays unaccepted.
    EXPECT_FALSE(rightClick({tip.X + 20, tip.Y + 20}));
    EXPECT_FALSE(Graph->Popup()->isVisible());
    ASSERT_NE(Graph->LinePopup(), nullptr);
    EXPECT_FALSE(Graph->LinePopup()->isVisible());

    EXPECT_TRUE(rightClick({tip.X + 3, tip.Y - 3}));
    EXPECT_TRUE(Graph->Selected());
    ASSERT_TRUE(Graph->LinePopup()->isVisible());
    EXPECT_EQ(Graph->RightClickLine().nLineIndex, 1);
    // The first entry removes the clicked arrow. Of 0.3, 0.6 and 0.9 the middle one goes, and the
    // last moves up to index 1.
    Graph->LinePopup()->actions()[0]->trigger();
    Graph->LinePopup()->hide();
    ASSERT_EQ(Graph->CommentLines(0).size(), 2U);
    EXPECT_DOUBLE_EQ(Graph->CommentLines(0)[0].rX, 0.3);
    EXPECT_DOUBLE_EQ(Graph->CommentLines(0)[1].rX, 0.9);
}

TEST_F(DXGraphMouseTest, EnteringAGraphWithLinesTakesTheFocusAndLeavingHandsItOn)
{
    QWidget parent;
    parent.resize(500, 400);
    Graph->setParent(&parent);
    // Setting a parent hides a widget in Qt, so the graph has to be shown again.
    Graph->show();
    parent.show();
    parent.activateWindow();
    QCoreApplication::processEvents();
    // Keyboard focus exists just in the active window, so without this the focus checks below
    // would mean nothing.
    ASSERT_TRUE(Graph->isActiveWindow());
    // The parent takes the focus first, so a later change can come from the enter event alone.
    parent.setFocus();
    const auto enter = [this] {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), Graph->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(Graph.get(), &event);
    };
    // A shape other than the default is set beforehand to make its reset visible; the reset
    // happens even without lines, whereas the focus is left alone.
    Graph->SetCursorShape(TCursorShape::crHSplit);
    enter();
    EXPECT_EQ(Graph->CursorShape(), TCursorShape::crDefault);
    EXPECT_FALSE(Graph->hasFocus());
    AddLine();
    enter();
    EXPECT_TRUE(Graph->hasFocus());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(Graph.get(), &leave);
    EXPECT_FALSE(Graph->hasFocus());
    EXPECT_TRUE(parent.hasFocus());
    // The local parent would delete its children when it goes out of scope, and the graph is
    // already owned by the fixture's pointer. Detaching it prevents a second deletion.
    Graph->setParent(nullptr);
}

} // namespace
} // namespace kelvara
