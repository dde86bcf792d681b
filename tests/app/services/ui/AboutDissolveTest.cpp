/*
 * Checks the arithmetic behind a picture show that dissolves one image into the next, column by
 * column, and the font size for a screen resolution. BeginNextImage starts a dissolve, and
 * NextPass then returns the columns to copy until the passes are used up or the dissolve is
 * stopped.
 */
#include "app/services/ui/AboutDissolve.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(AboutDissolveTest, TenInterleavedPassesCopyEveryColumnOnceThenTheShowMovesOn)
{
    TAboutDissolve dissolve;
    EXPECT_EQ(dissolve.ActiveImage(), 1);
    EXPECT_TRUE(dissolve.NextPass(25).empty());
    EXPECT_EQ(dissolve.BeginNextImage(), 2);
    std::vector<std::int32_t> copied;
    // Pass p takes columns p, p + 10 and p + 20 below 25: three each for passes 0 to 4, two each
    // for 5 to 9, together 25.
    for (int pass = 0; pass < TAboutDissolve::Passes; ++pass) {
        EXPECT_FALSE(dissolve.DissolveComplete());
        const std::vector<std::int32_t> columns = dissolve.NextPass(25);
        if (pass == 0) {
            EXPECT_EQ(columns, (std::vector<std::int32_t>{0, 10, 20}));
        }
        if (pass == 9) {
            EXPECT_EQ(columns, (std::vector<std::int32_t>{9, 19}));
        }
        copied.insert(copied.end(), columns.begin(), columns.end());
    }
    EXPECT_TRUE(dissolve.DissolveComplete());
    EXPECT_TRUE(dissolve.NextPass(25).empty());
    std::sort(copied.begin(), copied.end());
    std::vector<std::int32_t> all(25);
    for (std::int32_t x = 0; x < 25; ++x) {
        all[static_cast<std::size_t>(x)] = x;
    }
    EXPECT_EQ(copied, all);
}

TEST(AboutDissolveTest, PicturesCycleAndStoppingEndsTheDissolve)
{
    TAboutDissolve dissolve;
    std::vector<std::int32_t> order;
    for (int i = 0; i < 7; ++i) {
        order.push_back(dissolve.BeginNextImage());
    }
    EXPECT_EQ(order, (std::vector<std::int32_t>{2, 3, 4, 5, 6, 1, 2}));
    dissolve.NextPass(100);
    dissolve.StopDissolve();
    EXPECT_TRUE(dissolve.DissolveComplete());
    EXPECT_TRUE(dissolve.NextPass(100).empty());
}

TEST(AboutDissolveTest, FontSize)
{
    // The sizes fit 864 / dpi: 120 gives 7.2, so 7. 2000 gives 0.43, raised to 1, and 0 falls back
    // to 9.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {96, 9}, {120, 7}, {144, 6}, {192, 4}, {72, 12}, {2000, 1}, {0, 9}};
    for (const auto &[dpi, size] : sizes) {
        SCOPED_TRACE(dpi);
        EXPECT_EQ(AboutFontSize(dpi), size);
    }
}

} // namespace
} // namespace kelvara
