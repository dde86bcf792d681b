#include "display/meters/MeterLayout.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TMeterLayoutColumn Column(std::int32_t row, TPoint caption, std::vector<TPoint> displays)
{
    TMeterLayoutColumn column;
    column.Row = row;
    column.CaptionMin = caption;
    column.DisplayMins = std::move(displays);
    UpdateColumnMinSize(column);
    return column;
}

TEST(MeterLayout, ColumnMinimumIsCaptionPlusDisplaysPlusBorders)
{
    TMeterLayoutColumn column = Column(0, {60, 20}, {{100, 40}, {80, 50}});
    EXPECT_EQ(column.Min.X, 100);
    EXPECT_EQ(column.Min.Y, 20 + 40 + 50 + 4);
    EXPECT_FALSE(UpdateColumnMinSize(column));
    column.CaptionMin = {150, 20};
    EXPECT_TRUE(UpdateColumnMinSize(column));
    EXPECT_EQ(column.Min.X, 150);
}

TEST(MeterLayout, ColumnsShareTheirRowInProportionToTheirMinimums)
{
    TMeterLayout layout;
    layout.Rows.resize(1);
    layout.Columns = {Column(0, {100, 20}, {}), Column(0, {200, 20}, {})};
    const TPoint min = ColumnMinSizeChanged(layout, {0, 0}, /*ownForm=*/false);
    EXPECT_EQ(min.X, 100 + 200 + 2 * 2 * MeterColumnBorder);
    EXPECT_EQ(layout.Rows[0].Min.Y, 24);
    LayoutRows(layout, {600, 300});
    EXPECT_EQ(layout.Columns[0].Width, 200);
    EXPECT_EQ(layout.Columns[1].Width, 400);
    EXPECT_EQ(layout.Rows[0].Height, 300);
    // Without displays a column keeps only its caption.
    EXPECT_TRUE(layout.Columns[0].DisplayHeights.empty());
}

TEST(MeterLayout, FormsAreNeverNarrowerThan200AndAddTheirFrame)
{
    TMeterLayout layout;
    layout.Rows.resize(2);
    layout.Columns = {Column(0, {20, 10}, {{30, 20}}), Column(1, {20, 10}, {})};
    const TPoint min = ColumnMinSizeChanged(layout, {8, 30}, /*ownForm=*/true);
    EXPECT_EQ(min.X, 200);
    EXPECT_EQ(min.Y, (10 + 20 + 4) + (10 + 4) + 30);
    EXPECT_EQ(ColumnMinSizeChanged(layout, {8, 30}, /*ownForm=*/false).X, 34);
}

TEST(MeterLayout, DisplayHeights)
{
    struct TCase
    {
        const char *What;
        std::int32_t Width, Height;
        std::vector<TPoint> Displays;
        std::vector<std::int32_t> Heights;
    };
    const TCase cases[] = {
        // 24 caption + 4 borders; natural heights 2 x 50 and 2 x 30 fit into 400.
        {"tall: proportions kept, the rest empty", 200, 400, {{100, 50}, {100, 30}}, {100, 60}},
        // Room 100 - 28 = 72 for minimums 50 + 30: x = 0.9f, just below 0.9, so 50 x and
        // 30 x fall just short of 45 and 27.
        {"short: shares in proportion", 100, 100, {{100, 50}, {100, 30}}, {44, 26}},
        // Room 32 for minimums 50 + 30: x = 0.4. The wide display's natural height (10) is
        // below its share (20): the difference goes to the other (12).
        {"short: width-limited display gives its spare", 100, 60, {{500, 50}, {100, 30}},
         {10, 12 + 10}},
        // Room 96 for minimums 50 + 100: x = 0.64f, just below 0.64, gives shares 31 and 63.
        // The first display's natural height is 25: its spare 31 - 25 goes to the other.
        {"short: spare from the exact product", 100, 124, {{200, 50}, {100, 100}}, {25, 69}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TMeterLayout layout;
        layout.Columns = {Column(0, {10, 10}, c.Displays)};
        layout.Columns[0].Width = c.Width;
        layout.Columns[0].Height = c.Height;
        LayoutColumn(layout, 0);
        EXPECT_EQ(layout.Columns[0].CaptionHeight, 24);
        EXPECT_EQ(layout.Columns[0].DisplayHeights, c.Heights);
    }
}

TEST(MeterLayout, ScaledCaptionsGrowWithTheWindow)
{
    TMeterLayout layout;
    layout.Rows.resize(1);
    layout.Columns = {Column(0, {96, 20}, {{96, 100}})};
    (void)ColumnMinSizeChanged(layout, {0, 0}, false);
    const TPoint min = layout.Rows[0].Min;
    LayoutRows(layout, {2 * min.X, 2 * min.Y});
    EXPECT_EQ(layout.CaptionHeight, 24);
    layout.ScaleCaption = true;
    LayoutRows(layout, {2 * min.X, 2 * min.Y});
    EXPECT_EQ(layout.CaptionHeight, 48);
    EXPECT_EQ(layout.Columns[0].CaptionHeight, 48);
}

} // namespace
} // namespace kelvara
