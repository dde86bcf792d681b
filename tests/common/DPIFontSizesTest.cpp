/*
 * Checks the conversion of font sizes to sizes that keep their 96 dpi pixel height on other
 * screens, size * 96 / dpi rounded, first in computed tables and then in the one table the program
 * shares.
 */
#include "common/DPIFontSizes.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(DPIFontSizesTest, EntriesKeepThePixelHeightOfA96DotScreen)
{
    const TDPIFontSizeTable at96 = ComputeDPIFontSizes(96.0);
    for (int i = 1; i <= 72; ++i) {
        EXPECT_EQ(at96[static_cast<std::size_t>(i)], i);
    }
    const TDPIFontSizeTable at120 = ComputeDPIFontSizes(120.0);
    EXPECT_EQ(at120[9], 7);  // 7.2
    EXPECT_EQ(at120[10], 8); // 8.0
    // 2.5 at 192 dots per inch: halves go to the even neighbour.
    EXPECT_EQ(ComputeDPIFontSizes(192.0)[5], 2);
    EXPECT_EQ(ComputeDPIFontSizes(192.0)[7], 4);
    const TDPIFontSizeTable dense = ComputeDPIFontSizes(1000.0);
    for (int i = 1; i <= 72; ++i) {
        EXPECT_GE(dense[static_cast<std::size_t>(i)], 1);
    }
    // 1 * 96 / 1000 is 0.096, so only the lower limit of 1 keeps this size from becoming 0.
    EXPECT_EQ(dense[1], 1);
}

TEST(DPIFontSizesTest, TheProgramsTableStartsAt96AndTakesTheScreens)
{
    EXPECT_EQ(DPIFontSizes(9), 9);
    SetDPIFontSizes(120.0);
    EXPECT_EQ(DPIFontSizes(9), 7);
    SetDPIFontSizes(0.0); // no screen to ask: the table stays
    EXPECT_EQ(DPIFontSizes(9), 7);
    // Back to 96, since the table outlives this test.
    SetDPIFontSizes(96.0);
    EXPECT_EQ(DPIFontSizes(72), 72);
}

} // namespace
} // namespace kelvara
