#include "display/graph/core/GraphGeometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace kelvara {
namespace {

// A graph's usual children: top panel and scroll bar placed by hand, three containers.
std::vector<TGraphChildBox> UsualChildren()
{
    using enum TGraphChildSide;
    return {{gcsNone, true, 300, 38, false, true},
            {gcsNone, true, 300, 16, true, false},
            {gcsLeft, true, 50, 0},
            {gcsRight, true, 25, 0},
            {gcsBottom, true, 0, 30}};
}

TEST(GraphDrawRect, ChildrenAndBorderMarginsAndTheOnePixelFloor)
{
    using enum TGraphChildSide;
    auto children = UsualChildren();
    EXPECT_EQ(GraphDrawRect(children, 400, 300, 0), (TRect{50, 38, 375, 254}));
    EXPECT_EQ(GraphDrawRect(children, 400, 300, 3), (TRect{53, 41, 372, 251}));
    // Hidden children take no room; a child of no side counts only as scroll bar or panel.
    children[0].Visible = false;
    children.push_back({gcsNone, true, 100, 100});
    EXPECT_EQ(GraphDrawRect(children, 400, 300, 0), (TRect{50, 0, 375, 254}));
    // Too small for its margins: one pixel each way.
    EXPECT_EQ(GraphDrawRect(UsualChildren(), 60, 40, 3), (TRect{53, 41, 54, 42}));
    EXPECT_EQ(GraphDrawRect({}, 0, 0, 0), (TRect{0, 0, 1, 1}));
}

TEST(CursorScreenPos, RangesOffRangeMarksAndZeroWidth)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double p;
        TBounds range;
        std::int32_t h;
        std::int32_t v;
    };
    // Draw area 102 × 52 (edges included): rows 0..50 from the top, columns 0..101.
    for (const Case c : {Case{0.5, {0, 1}, 25, 50},
                         Case{0, {0, 1}, 50, 0},
                         Case{1, {0, 1}, 0, 101},
                         Case{0.5, {0.25, 0.75}, 25, 50},
                         Case{0.1, {0.25, 0.75}, CursorBelowRange, CursorBelowRange},
                         Case{0.9, {0.25, 0.75}, CursorAboveRange, CursorAboveRange},
                         Case{0.5, {0.5, 0.5}, CursorBelowRange, CursorBelowRange},
                         Case{nan, {0, 1}, CursorBelowRange, CursorBelowRange}}) {
        SCOPED_TRACE(c.p);
        EXPECT_EQ(HCursorScreenPos(c.p, c.range, 52), c.h);
        EXPECT_EQ(VCursorScreenPos(c.p, c.range, 102), c.v);
    }
    // Halves go to the even neighbour: 0.5 × 101 = 50.5.
    EXPECT_EQ(VCursorScreenPos(0.5, 102), 50);
    EXPECT_EQ(VCursorScreenPos(0.5, 103), 51);
    EXPECT_EQ(VCursorScreenPos(0.25, 11), 2);
}

TEST(CursorScreenPos, PairAtOnePixelMovesTheComputedOneOn)
{
    EXPECT_EQ(SeparatedCursorPos(40, 40, 40), 41);
    EXPECT_EQ(SeparatedCursorPos(40, 41, 41), 41);
    // Off-range cursors are never shifted onto the area.
    EXPECT_EQ(SeparatedCursorPos(CursorBelowRange, CursorBelowRange, CursorBelowRange),
              CursorBelowRange);
}

TEST(SnapRelative, StepsAndClamp)
{
    EXPECT_DOUBLE_EQ(SnapRelative(0.26, 4), 0.25);
    EXPECT_DOUBLE_EQ(SnapRelative(0.126, 8), 0.125);
    EXPECT_DOUBLE_EQ(SnapRelative(0.3, 0), 0.3);
    EXPECT_DOUBLE_EQ(SnapRelative(1.4, 10), 1);
    EXPECT_DOUBLE_EQ(SnapRelative(-0.2, 0), 0);
    EXPECT_TRUE(std::isnan(ClampRelative(std::nan(""))));
}

TEST(CoupledScroll, StepFromScrollBarAndLimitsOfOtherGraphs)
{
    // Scrolled right by a quarter of a half-wide window.
    auto step = CoupledScrollStep({0.375, 0.875}, {0.25, 0.75});
    ASSERT_TRUE(step);
    EXPECT_DOUBLE_EQ(step->Start, 0.25);
    EXPECT_DOUBLE_EQ(step->Width, 1);
    EXPECT_EQ(CoupledRange(*step, {0, 0.5}), (TBounds{0.125, 0.625}));
    EXPECT_FALSE(CoupledScrollStep({0, 1}, {0.5, 0.5}));

    struct Case
    {
        TCoupledStep in;
        TBounds other;
        TCoupledStep out;
    };
    for (const Case &c : std::vector<Case>{
             // Start 0, zoomed: another graph whose range would end past 1 takes the limit
             // minus 1 (not minus the width).
             Case{{0, 0.5}, {0.8, 1.0}, {0, 0.5}},
             Case{{0, 2}, {0.6, 0.9}, {1.0 / 3, 2}},
             // Start 0, zoomed out past 0 on the other graph: start moved to its 0.
             Case{{1e-12, 2}, {-0.1, 0.4}, {0.2, 2}},
             // Moving with width above 1: the width is cut to end at 1.
             Case{{0.5, 1.5}, {0.2, 0.6}, {0.5, 1.5}},
             Case{{0.5, 5}, {0.2, 0.4}, {0.5, 3.5}},
         }) {
        TCoupledStep s = c.in;
        LimitCoupledStep(s, c.other);
        EXPECT_NEAR(s.Start, c.out.Start, 1e-12) << c.in.Start << " " << c.in.Width;
        EXPECT_NEAR(s.Width, c.out.Width, 1e-12) << c.in.Start << " " << c.in.Width;
    }
}

TEST(BlitHold, RequestsInsideHoldsGiveOneCopyAtTheOutermostRelease)
{
    TBlitHold hold;
    EXPECT_TRUE(hold.Request());
    hold.Hold();
    hold.Hold();
    EXPECT_FALSE(hold.Request());
    EXPECT_FALSE(hold.Request());
    EXPECT_FALSE(hold.Release());
    EXPECT_FALSE(hold.Request());
    EXPECT_TRUE(hold.Release());
    hold.Done();
    hold.Hold();
    EXPECT_FALSE(hold.Release()); // nothing requested
}

} // namespace
} // namespace kelvara
