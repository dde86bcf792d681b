/*
 * Checks the layout and colour rules behind the bar rows, without opening a window. A fixed-size
 * text measurer stands in for a font, so pixel positions can be worked out by hand. The tests feed
 * row values to the picture and minimum-size functions, then check how record data becomes such
 * row values.
 */
#include "processing/blocks/automotive/BarDisplayRules.h"

#include "processing/blocks/automotive/RelativeCompression.h"
#include "processing/workers/RecordTestData.h"

#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

// Every character 6 pixels wide, 13 high.
TExtent Extent(const WideString &text)
{
    return {static_cast<std::int32_t>(6 * text.size()), 13};
}

constexpr TBarRowColors Compression{0x008000, 0x0080FF, 0x0000FF};
constexpr TBarRowColors Amplitude{0x800000, 0x800000, 0x800000};

TEST(BarDisplayRulesTest, ColoursOfTheCompressionRow)
{
    // The four values straddle the colour steps: 79.9 takes the third colour, 85 the second, and
    // 90 and 100 the first.
    const TBarRowValues row{0, 100, {85, 79.9, 90, 100}};
    const TBarRowPicture compression = BarRowPicture(row, Compression, u"C", 400, 200, Extent);
    ASSERT_EQ(compression.Bars.size(), 4U);
    EXPECT_EQ(compression.Bars[0].Color, 0x0080FFU);
    EXPECT_EQ(compression.Bars[1].Color, 0x0000FFU);
    EXPECT_EQ(compression.Bars[2].Color, 0x008000U);
    EXPECT_EQ(compression.Bars[3].Color, 0x008000U);
    EXPECT_EQ(compression.Bars[2].FrameColor, 0x004000U);
    for (const TBarShape &bar : BarRowPicture(row, Amplitude, u"A", 400, 200, Extent).Bars) {
        EXPECT_EQ(bar.Color, 0x800000U);
    }
}

// Four bars in 400 × 200 with a caption of 13 pixels: width (400 − 50) / 4 = 87, area
// 200 − 13 − 25 = 162, base line at 172.
TEST(BarDisplayRulesTest, GeometryOfTheBars)
{
    const TBarRowValues row{0, 100, {100, 50, 0, 90}};
    const TBarRowPicture picture = BarRowPicture(row, Compression, u"Caption", 400, 200, Extent);
    // "Caption" has 7 characters, so it measures 7 × 6 = 42 pixels.
    EXPECT_EQ(picture.CaptionAt.X, (400 - 42) / 2);
    EXPECT_EQ(picture.CaptionAt.Y, 200 - 13 - 10);
    ASSERT_EQ(picture.Bars.size(), 4U);
    EXPECT_EQ(picture.Bars[0].Bar, (TRect{10, 172 - 162, 97, 172}));
    // Bars repeat every 97 pixels (87 wide plus a gap of 10), so the second starts at 107. Half
    // the range gives half the area, 162 / 2 = 81.
    EXPECT_EQ(picture.Bars[1].Bar, (TRect{107, 172 - 81, 194, 172}));
    EXPECT_EQ(picture.Bars[2].Bar, (TRect{204, 172, 291, 172}));
    EXPECT_EQ(picture.Bars[0].Frame, (TRect{9, 9, 98, 173}));
    EXPECT_EQ(picture.Bars[1].Text, u"50");
    EXPECT_EQ(picture.Bars[1].TextAt.X, 107 + (87 - 12) / 2);
    EXPECT_EQ(picture.Bars[1].TextAt.Y, 172 - 13);
    // The widest value text is "100" at 18 pixels. The sum is 126, well above the 42 of the
    // caption.
    EXPECT_EQ(BarRowMinimumSize(row, u"Caption", Extent).Width, 4 * (18 + 11) + 10);
    EXPECT_EQ(BarRowMinimumSize(row, u"Caption", Extent).Height, 13 + 75);
    // A row without a maximum draws no bars.
    EXPECT_TRUE(BarRowPicture({0, 0, {0, 0}}, Compression, u"C", 400, 200, Extent).Bars.empty());
}

TEST(BarDisplayRulesTest, ValuesOfTheRowData)
{
    const TBarRowValues empty = BarRowValuesOf(EmptyCylinderData(3).Get());
    EXPECT_EQ(empty.Values, std::vector<double>(3, 0));
    EXPECT_EQ(empty.Max, 100);
    const TBarRowValues clamped = BarRowValuesOf(
        test::WithRange(test::NumericRecord<float>({-5, 50, 150}).Get(), 0, 100).Get());
    EXPECT_EQ(clamped.Values, (std::vector<double>{0, 50, 100}));
    // Without a range on the record, the limits come from the values themselves.
    const TBarRowValues plain = BarRowValuesOf(test::NumericRecord<std::int16_t>({3, -2, 7}).Get());
    EXPECT_EQ(plain.Min, -2);
    EXPECT_EQ(plain.Max, 7);
    // Int64 elements are not converted: the count survives, but each value reads as 0.
    const TBarRowValues wide = BarRowValuesOf(test::NumericRecord<std::int64_t>({3, 4}).Get());
    EXPECT_EQ(wide.Values, (std::vector<double>{0, 0}));
    EXPECT_TRUE(BarRowValuesOf(nullptr).Values.empty());
}

} // namespace
} // namespace kelvara
