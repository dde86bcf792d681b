/*
 * Checks the arithmetic between pixels and relative graph coordinates, and the zoom steps built on
 * it. Pixel rectangles include their right and bottom edges, so a width is right - left + 1, and
 * relative y runs upwards while pixel y runs downwards. A dragged rectangle becomes a step of
 * factors, ZoomMap applies the factors to a range and ZoomUnmap takes them back. Many cases pin
 * down what happens with empty, NaN, infinite or huge input.
 */
#include "display/graph/core/GraphZoom.h"

#include "display/graph/core/GraphCoreTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace kelvara {
namespace {

using test::nan;
const double inf = std::numeric_limits<double>::infinity();

// A draw rect 401 × 301 pixels (edges inclusive), placed off the origin: offsets never
// depend on where the rect lies.
constexpr TRect Rect401{10, 20, 410, 320};

TEST(ScreenToRel, WindowClampAndEmptyRect)
{
    struct Case
    {
        TGraphType type;
        TBounds window;
        TRect rect;
        std::int32_t x, y;
        double rX, rY;
    };
    // The offset is divided by the pixel count and y is turned round: 301 of 301 rows down gives
    // 0. For x = 400 the result is the window's low end 0.25 plus 400 / 401 of its width 0.5. An
    // empty rectangle has nothing to divide by and gives 1 for both.
    for (const Case c : {
             Case{gtTime, {0.25, 0.75}, Rect401, 0, 0, 0.25, 1},
             Case{gtTime, {0.25, 0.75}, Rect401, 400, 301, 0.25 + 400.0 / 401 * 0.5, 0},
             Case{gtFrequency, {0, 1}, Rect401, -5, -1, 0, 1}, // clamped, never negative
             Case{gtXY, {0.25, 0.75}, Rect401, 0, 301, 0, 0},  // the window plays no part
             Case{gtXY, {0.25, 0.75}, Rect401, 500, 150, 1, 1 - 150.0 / 301},
             Case{gtTime, {0, 1}, {5, 5, 4, 4}, 3, 3, 1, 1},  // no width or height
             Case{gtTime, {nan, nan}, Rect401, 3, 0, nan, 1}, // NaN passes unclamped
         }) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " type " << int(c.type));
        const TFloatPoint p = ScreenToRel(c.type, c.window, c.rect, c.x, c.y);
        // NaN is unequal even to itself, so an ordinary comparison would fail on the correct
        // result.
        if (std::isnan(c.rX)) {
            EXPECT_TRUE(std::isnan(p.rX));
        } else {
            EXPECT_DOUBLE_EQ(p.rX, c.rX);
        }
        EXPECT_DOUBLE_EQ(p.rY, c.rY);
    }
}

TEST(RelToScreen, HalvesToEvenAndLimitsForWhatCannotBeRounded)
{
    struct Case
    {
        TGraphType type;
        TBounds window;
        double rX, rY;
        TPoint p;
    };
    // Without limits x is (rX - low) / width * 401 and y is (1 - rY) * 301, so 0 in a window from
    // 0.25 to 0.75 gives -200.5, rounded to -200. In an empty window a value below it goes to
    // -30000 and one at or above it to 30000. NaN also goes to 30000.
    for (const Case c : {
             Case{gtTime, {0.25, 0.75}, 0.5, 0.5, {200, 150}}, // 200.5 and 150.5 round to even
             Case{gtTime, {0.25, 0.75}, 0.25, 1, {0, 0}},
             Case{gtTime, {0.25, 0.75}, 0, 0, {-200, 301}}, // scrolled away: outside, unlimited
             Case{gtTime, {0.5, 0.5}, 0.4, 0.5, {-30000, 150}},
             Case{gtTime, {0.5, 0.5}, 0.5, 0.5, {30000, 150}},
             Case{gtTime, {0.5, 0.5}, 0.6, 0.5, {30000, 150}},
             Case{gtTime, {0, 1e-300}, 1, 0.5, {30000, 150}}, // beyond 32 bits
             Case{gtFrequency, {0, 1}, nan, nan, {30000, 30000}},
             Case{gtFrequency, {0, 1}, -inf, inf, {-30000, -30000}},
             Case{gtXY, {0.5, 0.5}, 0.5, 2, {200, -301}}, // the window plays no part
             Case{gtXY, {0, 1}, 1e300, -1e300, {30000, 30000}},
             Case{gtXY, {0, 1}, -1e300, 1e300, {-30000, -30000}},
         }) {
        SCOPED_TRACE(::testing::Message() << c.rX << "," << c.rY << " type " << int(c.type));
        EXPECT_EQ(RelToScreen(c.type, c.window, c.rX, c.rY, Rect401), c.p);
    }
}

TEST(ZoomStepOf, EdgesSizesAndPans)
{
    // This is 400 × 300 pixels with inclusive edges. Columns 100 to 299 therefore give 100 / 400 =
    // 0.25 and 300 / 400 = 0.75, and columns 100 to 115 give 116 / 400 = 0.29 as the high factor.
    constexpr TRect draw{0, 0, 399, 299};
    struct Case
    {
        TRect rect;
        std::optional<TZoomStep> step;
    };
    for (const Case &c : std::vector<Case>{
             {{100, 75, 299, 224}, TZoomStep{0.25, 0.75, 0.25, 0.75}},
             {{299, 224, 100, 75}, TZoomStep{0.25, 0.75, 0.25, 0.75}}, // corners exchanged
             {{0, 0, 399, 299}, TZoomStep{0, 1, 0, 1}},                // whole: still a step
             {{-50, -50, 499, 399}, TZoomStep{0, 1, 0, 1}},            // cut to the draw rect
             {{100, 75, 114, 224}, std::nullopt},                      // 15 pixels wide
             {{100, 75, 115, 224}, TZoomStep{0.25, 0.29, 0.25, 0.75}}, // 16 pixels wide
             {{100, 75, 299, 89}, std::nullopt},                       // 15 pixels high
             {{390, 0, 409, 299}, std::nullopt},                       // 10 left after the cut
             {{400, 0, 419, 299}, TZoomStep{1, 1.05, 0, 1}},           // outside: a pan
         }) {
        SCOPED_TRACE(::testing::Message() << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right
                                          << "," << c.rect.Bottom);
        const auto step = ZoomStepOf(c.rect, draw);
        // Both sides must agree on whether there is a step, as the comparisons below read the two
        // optionals without asking again.
        ASSERT_EQ(step.has_value(), c.step.has_value());
        if (step) {
            EXPECT_DOUBLE_EQ(step->xLow, c.step->xLow);
            EXPECT_DOUBLE_EQ(step->xHigh, c.step->xHigh);
            EXPECT_DOUBLE_EQ(step->yLow, c.step->yLow);
            EXPECT_DOUBLE_EQ(step->yHigh, c.step->yHigh);
        }
    }
}

TEST(ZoomMap, MapThenUnmapGivesTheRangeBackAlsoAfterAHandChange)
{
    const TBounds whole{0, 1};
    const TBounds once = ZoomMap(whole, 0.25, 0.75);
    EXPECT_EQ(once, (TBounds{0.25, 0.75}));
    // The factors are relative to the current range: 0.25 + 0.5 * 0.5 = 0.5 and 0.25 + 1 * 0.5 =
    // 0.75.
    const TBounds twice = ZoomMap(once, 0.5, 1);
    EXPECT_EQ(twice, (TBounds{0.5, 0.75}));
    // Steps have to be undone last one first. For the outer step the width is 0.5 / (0.75 - 0.25)
    // = 1 and the low end 0.25 - 0.25 * 1 = 0.
    EXPECT_EQ(ZoomUnmap(twice, 0.5, 1), once);
    EXPECT_EQ(ZoomUnmap(once, 0.25, 0.75), whole);
    // A range moved by hand after the zoom moves back relative to where it is now.
    EXPECT_EQ(ZoomUnmap({0.5, 1.0}, 0.25, 0.75), (TBounds{0.25, 1.25}));
    // Factors below 0 or above 1 (a pan) go back too.
    EXPECT_EQ(ZoomUnmap(ZoomMap(whole, 1, 2), 1, 2), whole);
    // Equal factors have no distance to divide by, so the range comes back unchanged.
    EXPECT_EQ(ZoomUnmap({0.2, 0.4}, 0.5, 0.5), (TBounds{0.2, 0.4}));
}

TEST(ResetZoomWanted, AnyRangeOffTheWholeRangeExactly)
{
    const std::vector<TBounds> whole{{0, 1}, {0, 1}};
    const std::vector<TBounds> oneOff{{0, 1}, {0, 0.999}};
    // NaN compares unequal to 0, so such a range counts as moved and can be reset.
    const std::vector<TBounds> oneNan{{nan, 1}};
    EXPECT_FALSE(ResetZoomWanted(false, TBounds{0, 1}, {0, 1}, whole));
    EXPECT_FALSE(ResetZoomWanted(false, std::nullopt, {0, 1}, {}));
    // The flag alone is enough, even when each range is whole. A missing range or an empty list,
    // as in the call above, gives no reason to reset.
    EXPECT_TRUE(ResetZoomWanted(true, TBounds{0, 1}, {0, 1}, whole));
    EXPECT_TRUE(ResetZoomWanted(false, TBounds{0.1, 1}, {0, 1}, whole)); // scrolled
    EXPECT_TRUE(ResetZoomWanted(false, std::nullopt, {0, 0.5}, whole));
    EXPECT_TRUE(ResetZoomWanted(false, TBounds{0, 1}, {0, 1}, oneOff));
    EXPECT_TRUE(ResetZoomWanted(false, TBounds{0, 1}, {0, 1}, oneNan));
}

TEST(DragRectCorners, CtrlSpansTheHeightShiftTheWidth)
{
    struct Case
    {
        bool ctrl, shift;
        // The corners are not put in order: with Ctrl the first x is 50 and the second 30, while y
        // spans the rectangle from 20 to 320. ZoomStepOf accepts exchanged corners.
        TDragCorners corners;
    };
    // Start (50, 60), mouse (30, 300): Ctrl wins over Shift.
    for (const Case c : {Case{false, false, {{50, 60}, {30, 300}}},
                         Case{true, false, {{50, 20}, {30, 320}}},
                         Case{false, true, {{10, 60}, {410, 300}}},
                         Case{true, true, {{50, 20}, {30, 320}}}}) {
        SCOPED_TRACE(::testing::Message() << "ctrl " << c.ctrl << " shift " << c.shift);
        EXPECT_EQ(DragRectCorners({50, 60}, {30, 300}, Rect401, c.ctrl, c.shift), c.corners);
    }
}

} // namespace
} // namespace kelvara
