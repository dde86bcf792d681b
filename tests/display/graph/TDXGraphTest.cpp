/*
 * Checks the layout and the painted pixels of a graph that has no lines. The tests change the
 * graph, its back buffer or its cursor marks, take a Snapshot and compare pixels, with the draw
 * rectangle as the origin of what was drawn. The Overlays counter of TCountingGraph tells how
 * often the back buffer was copied to the screen, which shows whether held requests were joined.
 * The buffer has to be asked for with EnsureBackBuffer, and a resize or leaving XY drops it, so a
 * pointer to it is good until then. Further tests cover graph types, names, nested updates and the
 * room the scale containers keep.
 */
#include "display/graph/TDXGraph.h"

#include "CountingGraph.h"
#include "display/graph/TGridSettings.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/TTopPanel.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TScaleContainer.h"
#include "platform/gui/SystemColors.h"
#include "platform/rtl/SoftCheck.h"
#include "support/CatalogueTexts.h"

#include <QImage>

#include <gtest/gtest.h>
#include <set>
#include <utility>

namespace kelvara {
namespace {

using testing::TCountingGraph;

constexpr TColor Back = 0x000000;
// Cursors are drawn by XOR. On a black ground the flip shows the cursor colour itself: 0x00FFFF ^
// 0x000000 = 0x00FFFF.
constexpr TColor Cursor = 0x00FFFF;

// A shown 400 × 300 time graph on black with the display looks' grid, all painted.
class DXGraphTest : public ::testing::Test
{
protected:
    DXGraphTest()
    {
        test::FillTextTablesFromCatalogue();
        InitializeDisplayGraph();
        Graph = std::make_unique<TCountingGraph>();
        Graph->resize(400, 300);
        Graph->Settings().SetBackGndColor(Back);
        Graph->Settings().SetCursorColor(Cursor);
        Graph->Settings().GridSettings().SetColor(0xC0C0C0);
        Graph->show();
        // Brings the first paint to its end, so that a test starts from a finished picture and
        // counts just its own drawing.
        Graph->Snapshot();
    }
    // The graph goes first, while the shared display state that InitializeDisplayGraph set up is
    // still there.
    ~DXGraphTest() override
    {
        Graph.reset();
        FinalizeDisplayGraph();
    }

    // A pixel of the shadow at client coordinates.
    TColor At(const QImage &shot, std::int32_t x, std::int32_t y) const
    {
        // The picture includes the window's border while the graph reckons in client coordinates.
        // With a border of 2, client point (0, 0) is pixel (2, 2).
        const std::int32_t b = Graph->BorderWidth();
        return PixelToColor(shot.pixel(x + b, y + b));
    }

    std::unique_ptr<TCountingGraph> Graph;
};

TEST_F(DXGraphTest, DrawRectLeavesTheChildrenAndTheFrameAndNeverVanishes)
{
    const std::int32_t top = Graph->TopPanel().height();
    const std::int32_t left = Graph->LeftScales().width();
    const std::int32_t right = Graph->RightScales().width();
    // The scroll bar lies on the bottom container between the side containers.
    const TMinMaxScrollBar &bar = Graph->ScrollBar();
    // Two things take height off the bottom: the scale container and the scroll bar that lies
    // directly above it.
    const std::int32_t bottom = Graph->BottomScales().height() + bar.height();
    EXPECT_EQ(top, GraphIconSize + 14);
    EXPECT_EQ(left, 30);
    // The bar's geometry is in window coordinates, so the border is added to its left edge. The
    // 396 is the client width, 400 less 2 pixels of border on either side.
    EXPECT_EQ(bar.geometry(),
              QRect(Graph->BorderWidth() + left,
                    Graph->BottomScales().y() - bar.height(),
                    396 - left - right,
                    bar.height()));
    // The client area is 396 by 296, and the containers are taken off its edges.
    EXPECT_EQ(Graph->DrawRect(), (TRect{left, top, 396 - right, 296 - bottom}));
    Graph->SetScreenBorderSize(3);
    // A screen border of 3 moves the four sides inwards: left + 3 and top + 3, 396 - 3 = 393 and
    // 296 - 3 = 293.
    EXPECT_EQ(Graph->DrawRect(), (TRect{left + 3, top + 3, 393 - right, 293 - bottom}));
    // No smaller than its children, and then the draw rect keeps one pixel.
    Graph->resize(20, 20);
    EXPECT_EQ(Graph->size(),
              QSize(Graph->LeftScales().width() + Graph->RightScales().width(), top + bottom));
    // At the smallest size the containers leave no room, so the right and bottom edges are held
    // one pixel past the left and top ones instead of crossing them.
    EXPECT_EQ(Graph->DrawRect(), (TRect{left + 3, top + 3, left + 4, top + 4}));
    Graph->SetShowControls(false);
    const TRect client = Graph->ClientRect();
    // With the controls hidden, the screen border of 3 is what still separates the draw rectangle
    // from the client area.
    EXPECT_EQ(Graph->DrawRect(), (TRect{3, 3, client.Right - 3, client.Bottom - 3}));
}

TEST_F(DXGraphTest, EmptyTimeGraphIsBlackWithGridDotsAtTheDivisionCrossings)
{
    const QImage shot = Graph->Snapshot();
    const TRect r = Graph->DrawRect();
    const TGrid &grid = Graph->Grid();
    std::set<std::pair<int, int>> dots;
    // Crosses two lists of positions into points. A crossing that turns up twice counts once in
    // the set.
    const auto add = [&](const TLongIntArray &xs, const TLongIntArray &ys) {
        for (const auto x : xs) {
            for (const auto y : ys) {
                dots.insert({x, y});
            }
        }
    };
    // A dot belongs where at least one of the two positions is a labelled one. Where two merely
    // fine positions meet there is none, and a dot drawn there counts as wrong.
    add(grid.FnXLabel(), grid.FnY());
    add(grid.FnX(), grid.FnYLabel());
    add(grid.FnXLabel(), grid.FnYLabel());
    // Guards the comparison below: with an almost empty set, a graph that painted no grid would
    // pass.
    ASSERT_GT(dots.size(), 100u);
    // Mismatches are summed and checked once, since an expectation for each pixel could give
    // thousands of messages.
    int wrong = 0;
    for (int y = r.Top; y < r.Bottom; ++y) {
        for (int x = r.Left; x < r.Right; ++x) {
            // The grid's positions start at the draw rectangle, so its corner is taken off before
            // the lookup.
            const TColor expected =
                dots.contains({x - r.Left, y - r.Top}) ? TColor{0xC0C0C0} : Back;
            wrong += At(shot, x, y) != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    // No back buffer without lines: the background went straight to the screen.
    EXPECT_EQ(Graph->BackBuffer(), nullptr);
}

TEST_F(DXGraphTest, FrameAroundTheDrawRect)
{
    Graph->SetScreenBorderSize(2);
    Graph->SetScreenBorderColor(0x0000FF);
    const QImage shot = Graph->Snapshot();
    const TRect r = Graph->DrawRect();
    // The frame lies outside the draw rectangle. On the left its two columns are r.Left - 1 and
    // r.Left - 2; on the right they are r.Right and r.Right + 1, because r.Right is already past
    // the drawn area.
    for (const int d : {1, 2}) {
        EXPECT_EQ(At(shot, r.Left - d, r.Top + 10), 0x0000FFu) << d;
        EXPECT_EQ(At(shot, r.Right - 1 + d, r.Top + 10), 0x0000FFu) << d;
        EXPECT_EQ(At(shot, r.Left + 10, r.Bottom - 1 + d), 0x0000FFu) << d;
    }
    EXPECT_EQ(At(shot, r.Left, r.Top + 10), Back);
}

TEST_F(DXGraphTest, TwoVerticalCursorsAtOnePositionAreNeighbouringColumns)
{
    const TRect r = Graph->DrawRect();
    const std::int32_t w = r.Width() + 1;
    const std::int32_t first = VCursorScreenPos(0.5, w);
    // Both cursors ask for the same column, and the second is moved aside. Without that the two
    // XORs would cancel each other and neither cursor would be seen.
    const std::int32_t second = SeparatedCursorPos(first, first, VCursorScreenPos(0.5, w));
    const QImage before = Graph->Snapshot();
    Graph->XorCursorMark({true, TObjectOrientation::ooVertical, TPenStyle::psSolid, first});
    Graph->XorCursorMark({true, TObjectOrientation::ooVertical, TPenStyle::psSolid, second});
    const QImage shot = Graph->Snapshot();
    for (const std::int32_t row : {r.Top, r.Top + 1, (r.Top + r.Bottom) / 2, r.Bottom - 1}) {
        for (const std::int32_t dx : {-1, 0, 1, 2}) {
            const std::int32_t x = r.Left + first + dx;
            // Columns first and first + 1 are flipped over the whole height, while the columns on
            // either side (dx of -1 and 2) keep their old pixels.
            const TColor flip = dx == 0 || dx == 1 ? Cursor ^ Back : 0;
            EXPECT_EQ(At(shot, x, row), At(before, x, row) ^ flip) << dx << " " << row;
        }
    }
    // The row at r.Bottom lies below the drawn area, so the cursor must stop above it.
    EXPECT_EQ(At(shot, r.Left + first, r.Bottom), At(before, r.Left + first, r.Bottom));
    // Short cursors and cursors off the range draw nothing.
    Graph->XorCursorMark({false, TObjectOrientation::ooVertical, TPenStyle::psSolid, 10});
    Graph->XorCursorMark({true, TObjectOrientation::ooHorizontal, TPenStyle::psSolid, -10});
    EXPECT_EQ(Graph->Snapshot(), shot);
}

TEST_F(DXGraphTest, CursorMarkDrawnTwiceRestoresScreenAndBackBuffer)
{
    // Created first, so that the mark goes into the buffer as well as onto the screen and both can
    // be checked.
    Graph->EnsureBackBuffer();
    const QImage screen = Graph->Snapshot();
    // copy() detaches the picture from the buffer; otherwise the kept picture could change with
    // the drawing that follows.
    const QImage back = Graph->BackBuffer()->Image().copy();
    const TCursorMark mark{true, TObjectOrientation::ooHorizontal, TPenStyle::psDashDot, 40};
    Graph->XorCursorMark(mark);
    EXPECT_NE(Graph->BackBuffer()->Image(), back);
    EXPECT_NE(Graph->Snapshot(), screen);
    // The same XOR twice cancels, p ^ c ^ c = p. A cursor is taken away by drawing it again, so
    // this has to be done with exactly the mark it was drawn with.
    Graph->XorCursorMark(mark);
    EXPECT_EQ(Graph->BackBuffer()->Image(), back);
    EXPECT_EQ(Graph->Snapshot(), screen);
}

TEST_F(DXGraphTest, HeldBlitRequestsGiveOneCopyOfTheWholeBufferAtTheRelease)
{
    // A frame pixel wide, so that the buffer's last row and column lie in the client area.
    Graph->SetScreenBorderSize(1);
    Graph->Snapshot();
    Graph->EnsureBackBuffer();
    TSurface &back = *Graph->BackBuffer();
    const TRect r = Graph->DrawRect();
    // The buffer is one pixel larger than the draw rectangle in either direction, so its last
    // column lands on r.Right and its last row on r.Bottom.
    ASSERT_EQ(back.Width(), r.Width() + 1);
    ASSERT_EQ(back.Height(), r.Height() + 1);
    // Marks in two opposite corners show whether the copy covers the buffer from its first pixel
    // to its last.
    back.SetPixel(0, 0, 0x123456);
    back.SetPixel(back.Width() - 1, back.Height() - 1, 0x654321);
    // The marks are in the buffer but not on the screen yet. This picture has to stay unchanged
    // for as long as the blit is held.
    const QImage before = Graph->Snapshot();
    Graph->Overlays = 0;

    Graph->HoldBackBlit();
    for (int i = 0; i < 3; ++i) {
        Graph->RequestBackBlit();
    }
    EXPECT_EQ(Graph->Snapshot(), before);
    Graph->ReleaseBackBlit();
    EXPECT_EQ(Graph->Overlays, 1);
    const QImage shot = Graph->Snapshot();
    EXPECT_EQ(At(shot, r.Left, r.Top), 0x123456u);
    EXPECT_EQ(At(shot, r.Right, r.Bottom), 0x654321u);
    // Nothing outside the buffer's rectangle changed.
    QImage outside = shot;
    // Puts the old pixels back inside the copied rectangle, with r.Right and r.Bottom included for
    // the extra column and row. A difference that remains would come from a copy that went too
    // far.
    const std::int32_t b = Graph->BorderWidth();
    for (int y = r.Top; y <= r.Bottom; ++y) {
        for (int x = r.Left; x <= r.Right; ++x) {
            outside.setPixel(x + b, y + b, before.pixel(x + b, y + b));
        }
    }
    EXPECT_EQ(outside, before);

    // Unheld, a request copies at once; a release without a request copies nothing.
    Graph->RequestBackBlit();
    // One copy came from the release above and one from this request; the empty hold and release
    // after it must leave the count at 2.
    EXPECT_EQ(Graph->Overlays, 2);
    Graph->HoldBackBlit();
    Graph->ReleaseBackBlit();
    EXPECT_EQ(Graph->Overlays, 2);
}

// Requests of changed rectangles copy only those, unless a request of the whole buffer joins
// them before the copy.
TEST_F(DXGraphTest, PartialBlitRequestsCopyTheirRectanglesOnly)
{
    Graph->Snapshot();
    Graph->EnsureBackBuffer();
    TSurface &back = *Graph->BackBuffer();
    const TRect r = Graph->DrawRect();
    const auto mark = [&](TColor color) {
        back.SetPixel(3, 4, color);   // inside the first rectangle
        back.SetPixel(20, 9, color);  // inside the second
        back.SetPixel(12, 12, color); // in neither
    };
    // Rectangles in buffer coordinates, as left, top, right, bottom. The point (12, 12) misses
    // both, since its x lies past 8 and before 16.
    const std::vector<TRect> changed{{0, 0, 8, 8}, {16, 8, 32, 16}};
    struct Case
    {
        const char *Name;
        bool Whole;
    };
    for (const Case c : {Case{"partial", false}, Case{"partial and whole", true}}) {
        SCOPED_TRACE(c.Name);
        // Black is brought to the screen first and green is then drawn into the buffer alone, so
        // green on the screen proves that this place was copied in this round. The second case
        // needs the same fresh start.
        mark(0x000000);
        Graph->RequestBackBlit();
        mark(0x00FF00);
        Graph->HoldBackBlit();
        Graph->RequestBackBlitOf(changed);
        if (c.Whole) {
            Graph->RequestBackBlit();
        }
        Graph->ReleaseBackBlit();
        const QImage shot = Graph->Snapshot();
        EXPECT_EQ(At(shot, r.Left + 3, r.Top + 4), 0x00FF00u);
        EXPECT_EQ(At(shot, r.Left + 20, r.Top + 9), 0x00FF00u);
        // A request for the whole buffer under the same hold outweighs the rectangles, so the
        // third point turns green as well.
        EXPECT_EQ(At(shot, r.Left + 12, r.Top + 12), c.Whole ? 0x00FF00u : 0x000000u);
    }
}

TEST_F(DXGraphTest, PaintRedrawsTheBufferAndBlitsOnceWithOverlaysAfterTheContent)
{
    Graph->EnsureBackBuffer();
    Graph->BackBuffer()->SetPixel(5, 5, 0x00FF00);
    // Reset right before the paint, so the 1 expected below belongs to Repaint alone.
    Graph->Overlays = 0;
    Graph->Repaint();
    const QImage shot = Graph->Snapshot();
    const TRect r = Graph->DrawRect();
    // The paint cleared the buffer and drew the background into it before the copy.
    EXPECT_EQ(At(shot, r.Left + 5, r.Top + 5), Back);
    EXPECT_EQ(Graph->Overlays, 1);
    // A resize releases the buffer.
    Graph->resize(300, 200);
    // The old buffer had the size of the old draw rectangle. Code that kept its pointer across a
    // size change has to fetch it again.
    EXPECT_EQ(Graph->BackBuffer(), nullptr);
}

TEST_F(DXGraphTest, FullRedrawModesAndTheXYSwitch)
{
    struct Case
    {
        TGraphType type;
        bool onlyOnPaint;
        bool full;
    };
    // Either condition is enough for a full redraw: the draw-only-on-paint flag, as in the first
    // case, or the XY type without the flag, as in the last. The XY type also makes the grid
    // square.
    for (const Case c : {Case{TGraphType::gtTime, true, true},
                         Case{TGraphType::gtTime, false, false},
                         Case{TGraphType::gtFrequency, false, false},
                         Case{TGraphType::gtXY, false, true}}) {
        Graph->SetGraphType(c.type);
        Graph->SetDrawOnlyOnPaint(c.onlyOnPaint);
        EXPECT_EQ(Graph->IsFullRedraw(), c.full) << int(c.type) << c.onlyOnPaint;
        EXPECT_EQ(Graph->Grid().Squared(), c.type == TGraphType::gtXY);
    }
    // Leaving XY drops the buffer that XY lines drew into.
    Graph->EnsureBackBuffer();
    // The last case left the graph in XY, so this call is a real change away from it.
    Graph->SetGraphType(TGraphType::gtTime);
    EXPECT_EQ(Graph->BackBuffer(), nullptr);
}

TEST_F(DXGraphTest, NameAndTextCarryTheNumberPlusOne)
{
    EXPECT_EQ(Graph->Number(), 99);
    Graph->SetNumber(0);
    const WideString graph = UITexts.GetItem(0x1000C7);
    // Numbers count from 0 inside the graph and from 1 in its texts, so number 0 is shown as 1.
    // The window title puts a blank before the number and the name does not.
    EXPECT_EQ(Graph->GetGraphName(), graph + u"1");
    EXPECT_EQ(Graph->GetGraphName(4), graph);
    EXPECT_EQ(Graph->windowTitle().toStdU16String(), graph + u" 1");
    EXPECT_FALSE(Graph->toolTip().isEmpty());
}

// Lives outside the test because the handler below captures nothing and so cannot reach a local
// counter.
int SoftChecks = 0;

TEST_F(DXGraphTest, UnbalancedEndUpdateIsCaughtAndTheDepthStaysAtZero)
{
    const TSoftCheckHandler old =
        SetSoftCheckHandler([](const char *, int, const char *) { ++SoftChecks; });
    // Two begins meet three ends. The depth is 1 after the first end and 0 after the second; the
    // third raises one soft check and leaves the depth at 0 instead of taking it to -1.
    Graph->BeginUpdate();
    Graph->BeginUpdate();
    Graph->EndUpdate();
    EXPECT_EQ(Graph->UpdateDepth(), 1);
    Graph->EndUpdate();
    Graph->EndUpdate();
    // The former handler is put back before the expectations, so that later tests do not report
    // into this counter.
    SetSoftCheckHandler(old);
    EXPECT_EQ(SoftChecks, 1);
    EXPECT_EQ(Graph->UpdateDepth(), 0);
}

TEST_F(DXGraphTest, EmptySideMakesRoomForTheEndOfTheBottomScale)
{
    TScaleContainer &left = Graph->LeftScales();
    TScaleContainer &right = Graph->RightScales();
    // The bottom container's tabs lie at its end: the right side keeps room for them too.
    auto *scale = new TCustomScale;
    left.InsertScale(scale);
    // The right side has no scale of its own, yet it widens to hold what sticks out at the end of
    // the bottom scale: 25 pixels plus the size of the tabs.
    EXPECT_EQ(right.width(), 25 + Graph->BottomScales().TabSize());
    EXPECT_EQ(Graph->BottomScales().EndSpace(), right.width());
    EXPECT_EQ(Graph->DrawRect().Right, Graph->ClientRect().Width() - right.width());
    // Deleting the scale is enough to take it out of its container, and both sides fall back to
    // their least width.
    delete scale;
    EXPECT_EQ(left.width(), 30);
    EXPECT_EQ(right.width(), 30);

    // Tabs at the bottom container's beginning: now the left side needs room for them.
    Graph->BottomScales().SetTabPosition(TTabPosSet{TTabPos::tpBegin});
    scale = new TCustomScale;
    right.InsertScale(scale);
    // The mirror image of the first half: the scale is now on the right, and the empty left side
    // makes the room.
    EXPECT_EQ(left.width(), 25 + Graph->BottomScales().TabSize());
    EXPECT_EQ(Graph->BottomScales().BeginSpace(), left.width());
    EXPECT_EQ(Graph->DrawRect().Left, left.width());
    // Without tabs the overlap room is 25 pixels, but a container is never narrower than 30.
    delete scale;
    Graph->BottomScales().SetTabPosition(TTabPosSet{TTabPos::tpNone});
    right.InsertScale(new TCustomScale);
    EXPECT_EQ(left.width(), 30);
}

} // namespace
} // namespace kelvara
