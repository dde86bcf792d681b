#include "display/graph/core/GraphWindowRules.h"

#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

TEST(ChooseGraphToSplit, LaterGraphMustBeMoreThanTwoPercentLarger)
{
    const std::vector<TRect> equal{{0, 0, 400, 300}, {0, 0, 400, 300}};
    EXPECT_EQ(ChooseGraphToSplit(equal), 0u);
    const std::vector<TRect> twoPercent{{0, 0, 100, 100}, {0, 0, 102, 100}, {0, 0, 103, 100}};
    EXPECT_EQ(ChooseGraphToSplit(twoPercent), 2u);
    // Nothing to split: every graph floats (none inside the window).
    EXPECT_EQ(ChooseGraphToSplit({}), std::nullopt);
}

TEST(EmptyGraphStrip, StackedForATallGraphSideBySideForAWideOne)
{
    // 400 × 300: a horizontal strip below the middle, splitting it stacked.
    EXPECT_EQ(EmptyGraphStrip({0, 0, 399, 299}), (TRect{5, 149, 394, 159}));
    // 700 × 300: an upright strip right of the middle, side by side.
    EXPECT_EQ(EmptyGraphStrip({0, 0, 699, 299}), (TRect{349, 5, 359, 294}));
    // Less than 20 pixels high: the strip is too small to split anything.
    const TRect tiny = EmptyGraphStrip({0, 0, 99, 14});
    EXPECT_FALSE(NormalisedDragRect(tiny, {0, 0, 100, 15}));
}

TEST(NormalisedDragRect, OrdersCutsAndRefusesNarrowRectangles)
{
    const TRect client{0, 0, 400, 300};
    EXPECT_EQ(NormalisedDragRect({300, 250, 100, 50}, client), (TRect{100, 50, 300, 250}));
    EXPECT_EQ(NormalisedDragRect({-50, -50, 500, 20}, client), (TRect{0, 0, 400, 20}));
    EXPECT_FALSE(NormalisedDragRect({100, 50, 109, 250}, client)); // 9 pixels wide
    EXPECT_FALSE(NormalisedDragRect({100, 50, 300, 59}, client));
    EXPECT_TRUE(NormalisedDragRect({100, 50, 110, 60}, client));
}

TEST(ChooseSplit, OrientationFromTheRectangleSideFromItsCentre)
{
    const TRect area{0, 0, 400, 300};
    struct Case
    {
        TRect rect;
        bool sideBySide;
        bool first;
    };
    for (const Case &c : std::vector<Case>{{{250, 0, 350, 300}, true, false},
                                           {{20, 0, 120, 300}, true, true},
                                           {{0, 20, 400, 80}, false, true},
                                           {{0, 200, 400, 260}, false, false},
                                           // Centred exactly: the second part.
                                           {{150, 0, 250, 300}, true, false}}) {
        const TSplitChoice choice = ChooseSplit(area, c.rect);
        EXPECT_EQ(choice.SideBySide, c.sideBySide) << c.rect.Left << "," << c.rect.Top;
        EXPECT_EQ(choice.First, c.first) << c.rect.Left << "," << c.rect.Top;
    }
}

TEST(SmartResize, RatioSurvivesResizingAndAPartKeepsOnePixel)
{
    const double ratio = SplitRatio(150, 400);
    EXPECT_DOUBLE_EQ(ratio, 0.375);
    EXPECT_EQ(SmartResizePartSize(ratio, 800), 300);
    EXPECT_EQ(SmartResizePartSize(ratio, 4), 2); // 1.5 rounds to the even 2
    EXPECT_EQ(SmartResizePartSize(ratio, 2), 1);
    EXPECT_EQ(SmartResizePartSize(0.01, 10), 1);
    EXPECT_EQ(SplitRatio(500, 400), 1);
    EXPECT_EQ(SplitRatio(10, 0), 0);
}

TEST(GraphOwnWindowSize, SizeInTheWindowWithRoomForScalesAndATrace)
{
    // A graph of 700 x 400 keeps its size; one of a layout's 88 x 77 gets its scales (60 x 70
    // here) and the room of a trace.
    EXPECT_EQ(GraphOwnWindowSize({700, 400}, {60, 70}), (TPoint{700, 400}));
    EXPECT_EQ(GraphOwnWindowSize({88, 77}, {60, 70}), (TPoint{300, 210}));
    EXPECT_EQ(GraphOwnWindowSize({700, 100}, {60, 70}), (TPoint{700, 210}));
}

} // namespace
} // namespace kelvara
