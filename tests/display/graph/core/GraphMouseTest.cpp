/*
 * Checks how mouse input acts on a graph: which cursors or arrow tips a press grabs, how a drag
 * moves a cursor pair and how the wheel changes the vertical window. Pixels go in and relative
 * positions come out; rows count from the top, while horizontal cursor values grow upward. Nothing
 * is carried from one call to the next, as the pair or window before the action is an argument.
 */
#include "display/graph/core/GraphMouse.h"

#include "display/graph/core/GraphGeometry.h"

#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

constexpr TRect MouseDraw{0, 0, 399, 299};
constexpr std::int32_t Below = CursorBelowRange;
constexpr std::int32_t Above = CursorAboveRange;

// Builds a visible pair from the screen marks s0, s1 and the relative positions p0, p1. The
// positions decide between two cursors off the same side; cases with marks on the plot leave them
// at the defaults.
TCursorPairMarks Pair(std::int32_t s0, std::int32_t s1, double p0 = 0.2, double p1 = 0.8)
{
    return {true, {s0, s1}, {p0, p1}};
}

TEST(GraphMouse, PressGrabsCursorsNearTheirMarksOrFromTheEdgeTheyLieBeyond)
{
    struct Case
    {
        const char *what;
        TCursorPairMarks h, v;
        TPoint mouse;
        TCursorGrab grab;
    };
    const TCursorPairMarks none{};
    // A mark is grabbed from up to 2 pixels away, and cursor 0 goes first: with marks at 100 and
    // 101 a press on 101 takes cursor 0. Cursors beyond the range are grabbed within 2 pixels of
    // the edge on their side. In the expected grab the first number is the horizontal cursor and
    // the second the vertical one, -1 for none.
    for (const Case &c : std::vector<Case>{
             {"2 above a horizontal mark", Pair(100, 200), none, {50, 98}, {0, -1}},
             {"2 below", Pair(100, 200), none, {50, 202}, {1, -1}},
             {"3 above: nothing", Pair(100, 200), none, {50, 97}, {-1, -1}},
             {"3 below: nothing", Pair(100, 200), none, {50, 203}, {-1, -1}},
             {"one pixel apart: cursor 0 first", Pair(100, 101), none, {50, 101}, {0, -1}},
             {"a hidden pair is never grabbed", {false, {100, 200}, {0, 1}}, none, {50, 100},
              {-1, -1}},
             {"vertical mark, 2 right", none, Pair(40, 300), {302, 150}, {-1, 1}},
             {"vertical mark, 3 left", none, Pair(40, 300), {37, 150}, {-1, -1}},
             // A mark off the range is no place on the plot.
             {"off-range mark at its code", Pair(Below, 150), none, {50, -10}, {-1, -1}},
             // Both above the range: the smaller position is the nearer one.
             {"both above, top edge", Pair(Above, Above, 0.9, 0.7), none, {50, 2}, {1, -1}},
             {"both above, smaller first", Pair(Above, Above, 0.7, 0.9), none, {50, 0}, {0, -1}},
             {"only cursor 1 above", Pair(150, Above), none, {50, 1}, {1, -1}},
             {"above, 3 from the top", Pair(Above, Above), none, {50, 3}, {-1, -1}},
             {"below: not from the top", Pair(Below, 150), none, {50, 0}, {-1, -1}},
             {"both below, bottom edge: larger", Pair(Below, Below, 0.1, -0.3), none, {50, 297},
              {0, -1}},
             {"both left: larger", none, Pair(Below, Below, 0.1, 0.3), {2, 150}, {-1, 1}},
             {"both right: smaller", none, Pair(Above, Above, 0.9, 0.95), {397, 150}, {-1, 0}},
             {"right edge takes no cursor below", none, Pair(Below, 200), {399, 150}, {-1, -1}},
             {"a horizontal and a vertical together", Pair(100, 200), Pair(40, 300), {41, 199},
              {1, 0}},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CursorsAt(c.h, c.v, MouseDraw, c.mouse), c.grab);
    }
}

TEST(GraphMouse, HoverShapeFollowsTheCursorsAPressWouldGrab)
{
    const TCursorPairMarks h = Pair(100, 200);
    const TCursorPairMarks v = Pair(40, 300);
    EXPECT_EQ(CursorHoverAt(h, v, MouseDraw, {41, 101}), TCursorHover::chBoth);
    EXPECT_EQ(CursorHoverAt(h, v, MouseDraw, {150, 101}), TCursorHover::chHorizontal);
    EXPECT_EQ(CursorHoverAt(h, v, MouseDraw, {41, 150}), TCursorHover::chVertical);
    EXPECT_EQ(CursorHoverAt(h, v, MouseDraw, {150, 150}), TCursorHover::chNone);
    // Row 1 is within reach of the top edge, beyond which cursor 0 lies; column 150 is near no
    // vertical mark.
    EXPECT_EQ(CursorHoverAt(Pair(Above, 100), v, MouseDraw, {150, 1}), TCursorHover::chHorizontal);
}

TEST(GraphMouse, ArrowTipsGrabStrictlyWithinNinePixelsTheLaterCommentWinning)
{
    const auto arrow = [](std::int32_t x, std::int32_t y) { return TArrow{{5, 5, x, y}, 0, 0}; };
    const std::vector<TArrowArray> lines{{arrow(100, 100), arrow(104, 104)},
                                         {},
                                         {arrow(300, 50), arrow(108, 108)}};
    struct Case
    {
        std::int32_t dx, dy;
        std::int32_t comment, line;
    };
    // Each axis is tested by itself, so the reach is a square: 92, 92 is about 11 pixels from the
    // tip at 100, 100 and still hits. A later comment wins even when its tip is farther off: at
    // 101, 101 the tip 108, 108 beats 100, 100.
    for (const Case c : {
             Case{92, 92, 0, 0},    // 8 both ways
             Case{91, 100, -1, -1}, // 9 to the left
             Case{100, 91, -1, -1}, // 9 above
             Case{96, 96, 0, 0},    // two tips of one comment: the first
             Case{101, 101, 2, 1},  // a later comment's tip replaces the earlier hit
             Case{305, 42, 2, 0},
             Case{5, 5, -1, -1}, // the start is no handle
         }) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        const TCommentLineIndex hit = ArrowTipAt(lines, c.dx, c.dy);
        EXPECT_EQ(hit.nCommentIndex, c.comment);
        EXPECT_EQ(hit.nLineIndex, c.line);
    }
}

TEST(GraphMouse, HorizontalDragWithShiftKeepsTheDistanceAndStopsAtTheLimits)
{
    // 300 rows over the window (0, 0.6): row 0 is 0.6 * 299 / 300.
    const TBounds window{0, 0.6};
    struct Case
    {
        const char *what;
        std::int32_t i, y;
        bool shift;
        TCursorPair before, after;
    };
    // Row y gives 0.6 * (299 - y) / 300, so row 149 is 0.3. With shift the limit on the other
    // cursor also holds back the dragged one: row 249 means 0.1, the other would land at 0.1 - 0.3
    // = -0.2 and stops at 0, so the dragged one ends at 0.3.
    for (const Case &c : std::vector<Case>{
             {"plain", 0, 149, false, {0.2, 0.5}, {0.3, 0.5}},
             {"below the draw rect: 0", 1, 400, false, {0.2, 0.5}, {0.2, 0}},
             {"shift moves both", 0, 149, true, {0.2, 0.5}, {0.3, 0.6}},
             // Cursor 1 would go below 0: it stops there, cursor 0 keeps 0.3 above it.
             {"shift, other stops at 0", 0, 249, true, {0.4, 0.1}, {0.3, 0}},
             {"shift, other stops at 1", 1, 149, true, {0.9, 0.1}, {1, 0.2}},
         }) {
        SCOPED_TRACE(c.what);
        const TCursorPair p = DragHCursor(c.before, c.i, c.y, MouseDraw, window, c.shift);
        EXPECT_NEAR(p[0], c.after[0], 1e-12);
        EXPECT_NEAR(p[1], c.after[1], 1e-12);
    }
}

TEST(GraphMouse, VerticalDragSnapsAndCarriesTheOtherCursorWithCtrl)
{
    struct Case
    {
        const char *what;
        std::int32_t i, x;
        TBounds window;
        std::int64_t steps;
        bool ctrl;
        TCursorPair before, after;
    };
    // Snapping comes before the other cursor is carried along: 266 / 399 = 0.667 snaps to 0.7, the
    // other would land at 0.7 + 0.6 = 1.3 and stops at 1, so the dragged one ends at 0.4.
    for (const Case &c : std::vector<Case>{
             {"over 0..1", 0, 133, {0, 1}, 0, false, {0.2, 0.8}, {133.0 / 399, 0.8}},
             {"over the window", 1, 399, {0.5, 0.75}, 0, false, {0.2, 0.8}, {0.2, 0.75}},
             {"snapped to 10 steps", 0, 133, {0, 1}, 10, false, {0.2, 0.8}, {0.3, 0.8}},
             {"left of the draw rect: 0", 0, -50, {0, 1}, 10, false, {0.2, 0.8}, {0, 0.8}},
             {"ctrl moves along", 0, 133, {0, 1}, 10, true, {0.2, 0.5}, {0.3, 0.6}},
             {"ctrl, other stops at 1", 0, 266, {0, 1}, 10, true, {0.2, 0.8}, {0.4, 1}},
             {"ctrl, other stops at 0", 1, 0, {0, 1}, 10, true, {0.2, 0.5}, {0, 0.3}},
         }) {
        SCOPED_TRACE(c.what);
        const TCursorPair p = DragVCursor(c.before, c.i, c.x, MouseDraw, c.window, c.steps, c.ctrl);
        EXPECT_NEAR(p[0], c.after[0], 1e-12);
        EXPECT_NEAR(p[1], c.after[1], 1e-12);
    }
    // A draw rect one column wide stands for the window's start.
    const TCursorPair one = DragVCursor({0.2, 0.8}, 0, 7, {7, 0, 7, 299}, {0.25, 0.5}, 0, false);
    // Left equals Right here, so a plain column fraction would divide by zero.
    EXPECT_DOUBLE_EQ(one[0], 0.25);
}

TEST(GraphMouse, WheelScrollsOrNarrowsTheVerticalWindow)
{
    struct Case
    {
        const char *what;
        TBounds range;
        std::int32_t delta, height;
        bool shift;
        std::optional<TBounds> after;
    };
    // A delta of 15 makes one pixel, and a pixel is the window's width divided by height - 2: 120
    // gives 8 / 200 = 0.04. Part pixels are dropped, so 14 does nothing. With shift both ends move
    // towards each other, so 11 steps of 1/22 each leave no width. The result is not limited to
    // 0..1.
    for (const Case &c : std::vector<Case>{
             {"one notch scrolls 8 pixels", {0, 1}, 120, 202, false, TBounds{-0.04, 0.96}},
             {"back", {0, 1}, -120, 202, false, TBounds{0.04, 1.04}},
             {"shift narrows", {0, 1}, 120, 202, true, TBounds{0.04, 0.96}},
             {"shift widens backwards", {0, 1}, -240, 202, true, TBounds{-0.08, 1.08}},
             {"of the window's width", {0.5, 0.7}, 120, 202, false, TBounds{0.492, 0.692}},
             {"below one step", {0, 1}, 14, 202, false, std::nullopt},
             {"draw rect of 2 pixels", {0, 1}, 120, 2, false, std::nullopt},
             // Steps of 1/22 of the width: 104 would turn the window upside down, 11 close it.
             {"shift past no width", {0, 1}, 13 * 120, 24, true, std::nullopt},
             {"shift to no width", {0, 1}, 11 * 15, 24, true, std::nullopt},
         }) {
        SCOPED_TRACE(c.what);
        const std::optional<TBounds> r = WheelVerticalRange(c.range, c.delta, c.height, c.shift);
        // An ASSERT ends the test on a mismatch, so c.after is never read below while it is empty.
        ASSERT_EQ(r.has_value(), c.after.has_value());
        if (r) {
            EXPECT_NEAR(r->rLow, c.after->rLow, 1e-12);
            EXPECT_NEAR(r->rHigh, c.after->rHigh, 1e-12);
        }
    }
}

} // namespace
} // namespace kelvara
