/*
 * Checks integer rectangle helpers, many of which count the right and bottom edges as inside, so a
 * shared corner is an overlap and a width is right - left + 1. Some helpers return a new rectangle
 * and others change the one passed in, which is why the tables are copied into a local first. The
 * desktop test installs a function through a global hook and removes it at the end, so that later
 * tests start without a desktop.
 */
#include "common/RectRoutines.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(RectRoutinesTest, InclusiveTests)
{
    const TRect r{10, 20, 30, 40};
    EXPECT_TRUE(PointInRectIncl(30, 40, r));
    EXPECT_TRUE(PtInRectIncl({10, 20}, r));
    EXPECT_FALSE(PointInRectIncl(31, 40, r));
    EXPECT_FALSE(PtInRectIncl({10, 19}, r));
    struct TCase
    {
        TRect Other;
        bool Overlaps;
        bool Contained;
    };
    const TCase cases[] = {{{30, 40, 50, 60}, true, false}, // one common corner
                           {{31, 40, 50, 60}, false, false},
                           {{0, 0, 10, 20}, true, false},
                           {{10, 20, 30, 40}, true, true},
                           {{15, 25, 20, 30}, true, true},
                           {{15, 25, 31, 30}, true, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Other.Left * 100 + c.Other.Top);
        EXPECT_EQ(RectsOverlapIncl(r, c.Other), c.Overlaps);
        EXPECT_EQ(RectsOverlapIncl(c.Other, r), c.Overlaps);
        EXPECT_EQ(RectContainsRect(r, c.Other), c.Contained);
    }
    EXPECT_EQ(RectWidthIncl({10, 0, 10, 0}), 1);
    EXPECT_EQ(RectHeightIncl({0, 5, 0, 9}), 5);
}

TEST(RectRoutinesTest, IntersectCenterNormalizeOffset)
{
    TRect r{0, 0, 100, 50};
    EXPECT_TRUE(IntersectRectIncl(r, {50, 50, 200, 200}));
    EXPECT_EQ(r, (TRect{50, 50, 100, 50}));
    // The other rectangle starts one pixel past the right edge, so there is no overlap and r keeps
    // its value.
    EXPECT_FALSE(IntersectRectIncl(r, {101, 0, 200, 200}));
    EXPECT_EQ(r, (TRect{50, 50, 100, 50}));

    TRect centred{0, 0, 11, 5};
    // Half the spare room moves each edge: (20 - 11) / 2 = 4 gives 104 and (10 - 5) / 2 = 2 gives
    // 102, while the size stays 11 by 5.
    CenterRectOn(centred, {100, 100, 120, 110});
    EXPECT_EQ(centred, (TRect{104, 102, 115, 107}));
    TRect larger{0, 0, 21, 5};
    CenterRectOn(larger, {0, 0, 10, 5});
    EXPECT_EQ(larger.Left, -5); // (10 - 21) div 2 truncates toward zero

    TRect reversed{30, 40, 10, 20};
    NormalizeRect(reversed);
    EXPECT_EQ(reversed, (TRect{10, 20, 30, 40}));

    EXPECT_EQ(OffsetRectBy({1, 2, 3, 4}, {10, -10}), (TRect{11, -8, 13, -6}));
    EXPECT_EQ(RectOfSize({7, 8}), (TRect{0, 0, 7, 8}));
    EXPECT_EQ(RectCenter({-5, 0, 0, 9}), (TPoint{-2, 4}));
}

TEST(RectRoutinesTest, MoveRectIntoKeepsTheSize)
{
    struct TCase
    {
        TRect R;
        TRect Bounds;
        TRect Expected;
    };
    // The rectangle is shifted and not resized: 900 to 1100 overshoots 1000 by 100 and becomes 800
    // to 1000.
    const TCase cases[] = {
        {{-50, 10, 150, 110}, {0, 0, 1000, 800}, {0, 10, 200, 110}},
        {{900, 700, 1100, 900}, {0, 0, 1000, 800}, {800, 600, 1000, 800}},
        {{50, 0, 150, 10}, {100, 0, 1000, 800}, {100, 0, 200, 10}},
        {{10, 10, 20, 20}, {0, 0, 100, 100}, {10, 10, 20, 20}},
        // Larger than the bounds: the side that stuck out first ends on the bounds.
        {{-10, -10, 200, 200}, {0, 0, 100, 100}, {0, 0, 210, 210}},
        {{50, 50, 300, 300}, {0, 0, 100, 100}, {-150, -150, 100, 100}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.R.Left);
        TRect r = c.R;
        MoveRectInto(r, c.Bounds);
        EXPECT_EQ(r, c.Expected);
    }
}

TEST(RectRoutinesTest, SideFlagsByCentre)
{
    const TRect outer{0, 0, 100, 100};
    // In these cases 8 and 16 mark the left and right half, 2 and 4 the upper and lower one. A
    // centre exactly in the middle counts as right and lower. The first rectangle sticks out over
    // the outer corner and yields 1 alone.
    EXPECT_EQ(RectSideFlags(outer, {90, 90, 110, 110}), 1);
    EXPECT_EQ(RectSideFlags(outer, {0, 0, 10, 10}), 8 | 2);
    EXPECT_EQ(RectSideFlags(outer, {90, 0, 100, 10}), 16 | 2);
    EXPECT_EQ(RectSideFlags(outer, {0, 90, 10, 100}), 8 | 4);
    EXPECT_EQ(RectSideFlags(outer, {40, 40, 60, 60}), 16 | 4);
}

TRect TestDesktop()
{
    return {0, 0, 1920, 1080};
}

TEST(RectRoutinesTest, EnsureRectOnDesktopAgainstAnInjectedDesktop)
{
    TRect untouched{-5000, 0, -4000, 100};
    EnsureRectOnDesktop(untouched); // no desktop installed
    EXPECT_EQ(untouched, (TRect{-5000, 0, -4000, 100}));

    SetDesktopRectFunction(TestDesktop);
    struct TCase
    {
        TRect R;
        TRect Expected;
    };
    // A rectangle stays put if 6 pixels, edges included, lie on the desktop: -300 to 5 covers 0 to
    // 5. With one pixel less it is shifted just far enough to be fully inside, so 1916 to 2300
    // moves left by 380 and becomes 1536 to 1920.
    const TCase cases[] = {
        {{-300, 100, 5, 400}, {-300, 100, 5, 400}}, // reaches 6 pixels in
        {{-300, 100, 4, 400}, {0, 100, 304, 400}},  // touches only the border
        {{1915, 100, 2300, 400}, {1915, 100, 2300, 400}},
        {{1916, 100, 2300, 400}, {1536, 100, 1920, 400}},
        {{3000, 2000, 3400, 2300}, {1520, 780, 1920, 1080}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.R.Left);
        TRect r = c.R;
        EnsureRectOnDesktop(r);
        EXPECT_EQ(r, c.Expected);
    }
    SetDesktopRectFunction(nullptr);
}

} // namespace
} // namespace kelvara
