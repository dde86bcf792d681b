/*
 * Checks the rules of a seven-segment display without drawing anything: which segments a character
 * lights, the outline of each segment, where cells and point stand, which cell a click hits, and
 * how values become text. A layout is filled field by field, and CalculateSizes then derives the
 * cell width that positions and hit tests rely on. Cells are numbered from the right, starting at
 * 0, and the same numbering decides how much a click adds to the value. SegmentValueText makes the
 * text with its point, and FitSegmentText then cuts or pads it to the cells.
 */
#include "display/meters/SegmentDisplayRules.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace kelvara {
namespace {

using Points = std::vector<TPoint>;

// Each segment is one bit, and the bit's position matches the index of its polygon: '-' lights
// only bit 6, and p[6] is the middle bar.
constexpr std::uint8_t SegA = 1, SegB = 2, SegC = 4, SegD = 8, SegE = 16, SegF = 32, SegG = 64;

// Seven cells of 13 × 23 with 6 pixels between them.
TSegmentLayout SevenCells()
{
    // The width leaves no remainder: 7 × 13 + 6 × 6 = 127.
    TSegmentLayout layout;
    layout.Width = 127;
    layout.Height = 23;
    layout.DigitCount = 7;
    layout.DecimalCount = 3;
    layout.Space = 6;
    // Must follow the assignments, since the cell width is computed from them. Tests that change
    // the width or spacing later call it again.
    layout.CalculateSizes();
    return layout;
}

TEST(SegmentDisplayRulesTest, CharactersLightTheirSegments)
{
    // '5' and 'S' look the same on seven segments and share a mask. Characters without a pattern,
    // such as 'K' and '+', light nothing.
    const struct
    {
        char Char;
        std::uint8_t Mask;
    } cases[] = {
        {'5', SegA | SegC | SegD | SegF | SegG},
        {'S', SegA | SegC | SegD | SegF | SegG},
        {'8', AllSegments},
        {'0', SegA | SegB | SegC | SegD | SegE | SegF},
        {'-', SegG},
        {'E', SegA | SegD | SegE | SegF | SegG},
        {'b', SegC | SegD | SegE | SegF | SegG},
        {'u', SegC | SegD | SegE},
        {'K', 0},
        {'w', 0},
        {' ', 0},
        {'+', 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Char);
        EXPECT_EQ(c.Mask, SegmentMask(c.Char));
    }
}

TEST(SegmentDisplayRulesTest, PolygonsOfASmallCell)
{
    const TSegmentPolygons p = CalculateSegmentPolygons(13, 23);
    // Gap 1, mitre 1, bars 3 thick.
    EXPECT_EQ((Points{{1, 0}, {11, 0}, {9, 2}, {3, 2}}), p[0]);
    // At this size some corners round to the same pixel, so points such as (11,11) appear twice.
    // The number of points stays the same.
    EXPECT_EQ((Points{{1, 11}, {2, 10}, {10, 10}, {11, 11}, {11, 11}, {10, 12}, {2, 12}, {1, 11}}),
              p[6]);
    EXPECT_EQ((Points{{12, 1}, {12, 10}, {10, 8}, {10, 8}, {10, 3}}), p[1]);
    EXPECT_EQ((Points{{3, 20}, {9, 20}, {11, 22}, {1, 22}}), p[3]);
    for (const Points &segment : p) {
        for (const TPoint point : segment) {
            // The right and bottom edges are exclusive: the largest coordinates allowed are 12 and
            // 22.
            EXPECT_TRUE(point.X >= 0 && point.X < 13 && point.Y >= 0 && point.Y < 23);
        }
    }
}

TEST(SegmentDisplayRulesTest, ThicknessTakesTheParityOfTheMitre)
{
    // A tall cell: gap Round(0.15 × 0.12 × 100 × 0.5) = 1, mitre 1, thickness 8 made odd.
    const TSegmentPolygons p = CalculateSegmentPolygons(60, 100);
    EXPECT_EQ(9 - 1, p[0][2].Y); // S − 1
    // A gap of 3 is narrowed to 2 (mitre 3, thickness odd).
    const TSegmentPolygons q = CalculateSegmentPolygons(60, 100, 3);
    EXPECT_EQ(2, q[0][0].X); // h = (3 + 1) div 2
}

TEST(SegmentDisplayRulesTest, CellsStandRightAlignedWithGroupGaps)
{
    const TSegmentLayout layout = SevenCells();
    EXPECT_DOUBLE_EQ(13.0, layout.DigitWidth);
    // Cell 0 starts at 127 − 13 = 114, and each further cell lies 13 + 6 = 19 to the left.
    const std::int32_t expected[] = {114, 95, 76, 57, 38, 19, 0};
    for (std::int32_t cell = 0; cell < 7; ++cell) {
        EXPECT_EQ(expected[cell], layout.CellLeft(cell)) << cell;
    }
    // The point sits centred in the gap right of the units digit, on the bottom edge.
    EXPECT_EQ((TRect{71, 19, 75, 23}), layout.DecimalPointRect());

    // Group gaps of 4: one at the point, one after three integer digits.
    TSegmentLayout grouped = layout;
    // Two group gaps of 4 are added to 127, so the digits keep their width of 13.
    grouped.Width = 135;
    grouped.GroupSpace = 4;
    grouped.CalculateSizes();
    EXPECT_DOUBLE_EQ(13.0, grouped.DigitWidth);
    EXPECT_EQ(122, grouped.CellLeft(0));
    EXPECT_EQ(84, grouped.CellLeft(2));
    EXPECT_EQ(grouped.CellLeft(2) - 19 - 4, grouped.CellLeft(3));
    // Cells 3 to 5 are the three integer digits right of the point's gap, so the second gap falls
    // between cells 5 and 6.
    EXPECT_EQ(grouped.CellLeft(5) - 19 - 4, grouped.CellLeft(6));
    EXPECT_EQ(0, grouped.CellLeft(6));
    // Grouping belongs to numbers: with every character allowed the gap has no effect.
    TSegmentLayout all = grouped;
    all.Style = TCharStyle::csAll;
    all.Width = 127;
    all.CalculateSizes();
    for (std::int32_t cell = 0; cell < 7; ++cell) {
        EXPECT_EQ(expected[cell], all.CellLeft(cell)) << cell;
    }
}

TEST(SegmentDisplayRulesTest, NoPointWithoutDecimalsOrRoom)
{
    TSegmentLayout layout = SevenCells();
    layout.DecimalCount = 0;
    EXPECT_FALSE(layout.DecimalPointRect());
    // Negative decimals drop digits left of the point, so there is no point to draw, just as with
    // zero.
    layout.DecimalCount = -2;
    EXPECT_FALSE(layout.DecimalPointRect());
    layout.DecimalCount = 2;
    // A gap one pixel wide has no room for the point, even though there are decimals.
    layout.Space = 1;
    layout.CalculateSizes();
    EXPECT_FALSE(layout.DecimalPointRect());
}

TEST(SegmentDisplayRulesTest, ClicksHitTheUpperAndLowerThirds)
{
    const TSegmentLayout layout = SevenCells();
    const struct
    {
        TPoint Point;
        std::int32_t Cell; // −1: no hit
        TUpDownButton Button;
    } cases[] = {
        {{119, 2}, 0, TUpDownButton::udbUp},
        {{114, 7}, 0, TUpDownButton::udbUp}, // edges count as inside
        {{127, 15}, 0, TUpDownButton::udbDown},
        {{119, 11}, -1, TUpDownButton::udbNone}, // the middle third
        {{44, 0}, 4, TUpDownButton::udbUp},
        {{111, 2}, -1, TUpDownButton::udbNone}, // between cells 1 and 0
        {{119, 30}, -1, TUpDownButton::udbNone},
    };
    for (const auto &c : cases) {
        // Packs both coordinates into one number for the trace: (119, 2) shows as 119002.
        SCOPED_TRACE(c.Point.X * 1000 + c.Point.Y);
        const auto hit = layout.HitTest(c.Point);
        // Rows with cell −1 expect no hit at all, so their button is not compared.
        ASSERT_EQ(c.Cell >= 0, hit.has_value());
        if (hit) {
            EXPECT_EQ(c.Cell, hit->Cell);
            EXPECT_EQ(c.Button, hit->Button);
        }
    }
    // Only the horizontal position counts here: 100 lies in cell 1, which spans 95 to 108, and 111
    // lies in the gap before cell 0.
    EXPECT_EQ(1, layout.CellAtX(100));
    EXPECT_FALSE(layout.CellAtX(111));
}

TEST(SegmentDisplayRulesTest, StepsAddOneUnitOfTheCell)
{
    // The step is ten to the power of cell − decimals + prefix power: 4 − 3 + 0 gives 10 here, and
    // 0 − 3 + 0 gives 0.001 in the next check.
    EXPECT_DOUBLE_EQ(12.5 + 10, SteppedSegmentValue(12.5, 4, TUpDownButton::udbUp, 0, 3));
    EXPECT_DOUBLE_EQ(12.5 - 0.001, SteppedSegmentValue(12.5, 0, TUpDownButton::udbDown, 0, 3));
    EXPECT_DOUBLE_EQ(12.5, SteppedSegmentValue(12.5, 2, TUpDownButton::udbNone, 0, 3));
    // Kilo digits: cell 0 of 3 decimals stands for 1.
    EXPECT_DOUBLE_EQ(1001, SteppedSegmentValue(1000, 0, TUpDownButton::udbUp, 3, 3));
    // The rightmost cell of −2 decimals stands for 100.
    EXPECT_DOUBLE_EQ(1100, SteppedSegmentValue(1000, 0, TUpDownButton::udbUp, 0, -2));
}

TEST(SegmentDisplayRulesTest, TextsAreFittedToTheCells)
{
    // Short texts are padded on the left, so the last digit stays in cell 0.
    EXPECT_EQ("   0", FitSegmentText("0", 4));
    EXPECT_EQ("1234", FitSegmentText("1.234", 4));
    // Only the first separator goes.
    EXPECT_EQ("12.3", FitSegmentText("1.2.3", 4));
    // Texts that are too long lose their leading characters, not their last ones.
    EXPECT_EQ("6789", FitSegmentText("123456789", 4));
    EXPECT_EQ("", FitSegmentText("12", 0));
}

TEST(SegmentDisplayRulesTest, ValuesBecomeTheirDigits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        // Negative decimals round to whole steps before the point: −260 with −2 decimals is −2.6
        // hundreds and shows as -3. The dashes for NaN and infinity are longer than the cells, so
        // fitting them fills each cell.
        double Value;
        std::int32_t Digits;
        std::int32_t Decimals;
        std::int8_t Power;
        const char *Text;
        const char *Cells; // fitted to the cell count
    } cases[] = {
        {12.5, 7, 3, 0, "12.500", "  12500"},
        {12345.678, 7, 3, 3, "12346", "  12346"},
        {0.0125, 7, 3, -3, "12.500", "  12500"},
        {-0.0005, 7, 3, -3, "-0.500", "  -0500"},
        {0, 7, 3, 0, "0.000", "   0000"},
        {-3.25, 4, 1, 0, "-3.3", " -33"}, // rounded to four significant digits
        {1.23456789, 4, 3, 0, "1.235", "1235"},
        {12345, 4, -2, 0, "123", " 123"},
        {-260, 4, -2, 0, "-3", "  -3"},
        {nan, 7, 3, 0, "---------------", "-------"},
        {std::numeric_limits<double>::infinity(), 3, 0, 0, "---------------", "---"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string text = SegmentValueText(c.Value, c.Digits, c.Decimals, c.Power);
        EXPECT_EQ(c.Text, text);
        EXPECT_EQ(c.Cells, FitSegmentText(text, static_cast<std::size_t>(c.Digits)));
    }
    // An integer part longer than the digits switches to the exponent form.
    EXPECT_NE(std::string::npos, SegmentValueText(123456789, 7, 3, 0).find('E'));
}

} // namespace
} // namespace kelvara
