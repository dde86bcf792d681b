#include "display/meters/output/DiskFormLayout.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(DiskFormLayoutTest, TheWindowIsAsWideAsItsLongerTextNeeds)
{
    // Texts that fit keep the design layout.
    const TDiskFormLayout design = LayOutDiskForm(200, 100, 0, 1920);
    EXPECT_EQ(design.ClientWidth, 299);
    EXPECT_EQ(design.ClientHeight, 136);
    EXPECT_EQ(design.Label2, (TRect{8, 16, 289, 41}));
    EXPECT_EQ(design.Label1, (TRect{16, 40, 281, 65}));
    EXPECT_EQ(design.StopButton, (TRect{112, 80, 187, 105}));
    EXPECT_EQ(design.ProgressBar, (TRect{0, 111, 299, 136}));

    struct TCase
    {
        std::int32_t StatusWidth;
        std::int32_t FileWidth;
        std::int32_t MinWidth;
        std::int32_t MaxWidth;
        std::int32_t Width;
    };
    const TCase cases[] = {
        {277, 261, 0, 1920, 299},   // both just fit, with room for their edges
        {278, 0, 0, 1920, 300},     // the status line one pixel wider
        {0, 400, 0, 1920, 438},     // the file line wider
        {380, 400, 0, 1920, 438},   // the wider need wins
        {100, 100, 500, 1920, 500}, // never narrower than it is
        {3000, 0, 0, 1024, 1024},   // never wider than the screen
        {3000, 0, 0, 100, 299},     // nor narrower than the design on a tiny screen
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.StatusWidth << " " << c.FileWidth << " " << c.MinWidth);
        const TDiskFormLayout layout =
            LayOutDiskForm(c.StatusWidth, c.FileWidth, c.MinWidth, c.MaxWidth);
        EXPECT_EQ(layout.ClientWidth, c.Width);
        EXPECT_EQ(layout.ClientHeight, 136);
        EXPECT_EQ(layout.Label2.Right, c.Width - 10);
        EXPECT_EQ(layout.Label1.Right, c.Width - 18);
        EXPECT_LE(std::abs(layout.StopButton.Left - (c.Width - layout.StopButton.Right)), 1);
        EXPECT_EQ(layout.ProgressBar.Right, c.Width);
    }
}

} // namespace
} // namespace kelvara
