/*
 * Checks how a logo is fitted to a requested height: first the height is brought to one of a few
 * fixed steps, then the width follows from the picture's proportions. Both functions are plain
 * integer calculations and need no window.
 */
#include "app/services/ui/LogoSizes.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(LogoSizesTest, RequestedHeightsBecomeTheLargestLogoHeightThatFits)
{
    // Heights go in steps of 8 from 16 to 48, rounded down: 39 gives 32. Below 16 no logo fits and
    // the result is 0; above 48 it stays 48.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{-4, 0},
                                                           {0, 0},
                                                           {14, 0},
                                                           {15, 0},
                                                           {16, 16},
                                                           {23, 16},
                                                           {24, 24},
                                                           {26, 24},
                                                           {39, 32},
                                                           {40, 40},
                                                           {47, 40},
                                                           {48, 48},
                                                           {56, 48},
                                                           {1000, 48}};
    for (const auto &[requested, height] : cases) {
        SCOPED_TRACE(requested);
        EXPECT_EQ(LogoHeightFor(requested), height);
    }
}

TEST(LogoSizesTest, WidthFollowsThePicturesProportionsRoundedHalfToEven)
{
    struct TCase
    {
        std::int32_t Height, PictureWidth, PictureHeight, Width;
    };
    // Width is height * picture width / picture height: 24 * 96 / 32 = 72. A zero in any of the
    // three gives width 0, which also avoids dividing by a zero picture height.
    const TCase cases[] = {
        {24, 96, 32, 72},
        {16, 5, 32, 2}, // 2.5 rounds to 2
        {16, 7, 32, 4}, // 3.5 rounds to 4
        {48, 96, 0, 0}, // no picture
        {48, 0, 32, 0},
        {0, 96, 32, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.PictureWidth);
        EXPECT_EQ(LogoWidthFor(c.Height, c.PictureWidth, c.PictureHeight), c.Width);
    }
}

} // namespace
} // namespace kelvara
