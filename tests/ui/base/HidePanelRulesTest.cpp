/*
 * Checks the rules of a panel that collapses to a thin bar, without drawing anything. Free
 * functions map orientation, position, alignment and rectangles to an alignment, an arrow or a
 * hit. THidePanelState remembers whether the panel is collapsed and which extent to give back, and
 * changes the extent its caller passes in, so the calls in its test build on one another and must
 * keep their order.
 */
#include "ui/base/HidePanelRules.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(HidePanelRulesTest, BarAlignmentAndArrowFollowOrientationPositionAndState)
{
    using enum TObjectOrientation;
    using enum TBarPosition;
    using enum TArrowDirection;
    struct Case
    {
        TObjectOrientation orientation;
        TBarPosition position;
        TAlign align;
        TArrowDirection expanded;
        TArrowDirection collapsed;
    };
    // The collapsed arrow is the reverse of the expanded one in each row.
    const Case cases[] = {
        {ooHorizontal, bpLeftOrTop, TAlign::alTop, adDown, adUp},
        {ooHorizontal, bpRightOrBottom, TAlign::alBottom, adUp, adDown},
        {ooVertical, bpLeftOrTop, TAlign::alLeft, adRight, adLeft},
        {ooVertical, bpRightOrBottom, TAlign::alRight, adLeft, adRight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        EXPECT_EQ(HidePanelBarAlign(c.orientation, c.position), c.align);
        EXPECT_EQ(HidePanelArrowDirection(c.orientation, c.position, false), c.expanded);
        EXPECT_EQ(HidePanelArrowDirection(c.orientation, c.position, true), c.collapsed);
    }
}

TEST(HidePanelRulesTest, CollapsingFixesTheThicknessAndExpandingGivesTheSizeBack)
{
    using enum TBarPosition;
    using enum TArrowDirection;
    THidePanelState state;
    TPanelExtent extent{200, 0, 0};
    EXPECT_FALSE(state.SetMinimized(false, extent, /*bevelWidth=*/1)) << "no change, no event";
    EXPECT_TRUE(state.SetMinimized(true, extent, 1));
    // All three numbers become the collapsed size plus the bevel on both sides: 10 + 2 * 1 = 12
    // here, and 16 + 2 * 1 = 18 after the new size below.
    EXPECT_EQ(extent, (TPanelExtent{12, 12, 12}));
    EXPECT_FALSE(state.SetMinimized(true, extent, 1));

    // A new collapsed size applies at once while collapsed.
    EXPECT_TRUE(state.SetMinimizedSize(16, extent, 1));
    EXPECT_EQ(extent, (TPanelExtent{18, 18, 18}));

    EXPECT_TRUE(state.SetMinimized(false, extent, 1));
    // The extent from before the collapse comes back, not one derived from the size set in
    // between.
    EXPECT_EQ(extent, (TPanelExtent{200, 0, 0}));
    // The result tells that the stored size changed; the extent stays at 200 because the panel is
    // expanded.
    EXPECT_TRUE(state.SetMinimizedSize(10, extent, 1));
    EXPECT_EQ(extent, (TPanelExtent{200, 0, 0}));

    // Moving the bar of a collapsed vertical panel from left to right turns its arrow.
    state.SetMinimized(true, extent, 1);
    EXPECT_EQ(state.ArrowDirection(), adLeft);
    EXPECT_TRUE(state.SetBarPosition(bpRightOrBottom));
    EXPECT_EQ(state.ArrowDirection(), adRight);
}

TEST(HidePanelRulesTest, ArrowPointsUseIntegerDivisionRelativeToTheArea)
{
    using enum TArrowDirection;
    // A 10 x 10 square at (5, 7): w = h = 11.
    const TRect area{5, 7, 15, 17};
    struct Case
    {
        TArrowDirection direction;
        std::array<TPoint, 3> points;
    };
    // The points are the area's corner plus an offset, and the second one is the tip. Along the
    // arrow's direction, left and up cover offsets 2 to 6 and right and down 3 to 7; across it the
    // offsets are 2, 4 and 6.
    const Case cases[] = {
        {adLeft, {{{5 + 6, 7 + 2}, {5 + 2, 7 + 4}, {5 + 6, 7 + 6}}}},
        {adRight, {{{5 + 3, 7 + 2}, {5 + 7, 7 + 4}, {5 + 3, 7 + 6}}}},
        {adUp, {{{5 + 2, 7 + 6}, {5 + 4, 7 + 2}, {5 + 6, 7 + 6}}}},
        {adDown, {{{5 + 2, 7 + 3}, {5 + 4, 7 + 7}, {5 + 6, 7 + 3}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        EXPECT_EQ(ArrowPoints(c.direction, area), c.points);
    }
}

TEST(HidePanelRulesTest, ArrowSquareBarAndPressDependOnTheBarsAlignment)
{
    struct Case
    {
        TAlign align;
        TRect client;
        TRect arrow;
        TRect bar;
        TPoint hit;
        TPoint miss;
    };
    // The square's side is the bar's thickness, 10. The inner bar keeps 3 from the sides and from
    // the far end. Next to the square the two directions differ: the vertical one starts at 9, one
    // inside the square, and the horizontal one ends at 289, one short of it. A press at y 10
    // still hits the vertical square, while x 289 misses the horizontal one, which begins at 300 -
    // 10 = 290.
    const Case cases[] = {
        // A vertical bar 10 wide and 300 high: the square on top, the bar below it.
        {TAlign::alRight, {0, 0, 10, 300}, {0, 0, 10, 10}, {3, 9, 7, 297}, {5, 10}, {5, 11}},
        {TAlign::alLeft, {0, 0, 10, 300}, {0, 0, 10, 10}, {3, 9, 7, 297}, {0, 0}, {9, 200}},
        // A horizontal bar 300 wide and 10 high: the square at the right end.
        {TAlign::alTop, {0, 0, 300, 10}, {290, 0, 300, 10}, {3, 3, 289, 7}, {290, 5}, {289, 5}},
        {TAlign::alBottom, {0, 0, 300, 10}, {290, 0, 300, 10}, {3, 3, 289, 7}, {299, 0}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        const TButtonPanelRects rects = ButtonPanelRects(c.align, c.client);
        EXPECT_EQ(rects.Arrow, c.arrow);
        EXPECT_EQ(rects.Bar, c.bar);
        const std::int32_t w = c.client.Width();
        const std::int32_t h = c.client.Height();
        EXPECT_TRUE(ButtonPanelPressHits(c.align, w, h, c.hit.X, c.hit.Y));
        EXPECT_FALSE(ButtonPanelPressHits(c.align, w, h, c.miss.X, c.miss.Y));
    }
    // alClient belongs to no edge, so even the corner is no hit.
    EXPECT_FALSE(ButtonPanelPressHits(TAlign::alClient, 10, 10, 0, 0));
}

} // namespace
} // namespace kelvara
