/*
 * Tests the printing of a value table in three steps: collecting its texts from a collection,
 * measuring the size they need, and laying them out in a rectangle. The layout scales the required
 * size to the rectangle while keeping its proportions, and yields positions for texts, fills,
 * frames and lines. A made-up text measure with fixed character widths stands in for a real font,
 * so the expected pixels can be worked out by hand. An optional block below the table shows the
 * cursor positions in five columns of its own.
 */
#include "display/graph/core/ValueTablePrinting.h"

#include "common/TextTable.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitTexts.h"
#include "display/graph/core/TValueCollection.h"
#include "support/CatalogueTexts.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <tuple>

namespace kelvara {
namespace {

// Every character is |height| / 2 pixels wide, at least one.
std::int32_t HalfWidth(const WideString &text, std::int32_t height)
{
    // A height of -13 gives 13 / 2 = 6 pixels in integer division, and the scaled height 26 gives
    // 13.
    return static_cast<std::int32_t>(text.size()) * std::max(1, std::abs(height) / 2);
}

TValueTableTexts Table(std::int32_t rows, std::int32_t sources)
{
    TValueTableTexts texts;
    // The <= adds the header row, and the extra column holds the row captions: Table(3, 2) has 4
    // rows of 3 cells.
    for (std::int32_t r = 0; r <= rows; ++r) {
        texts.Cells.push_back(std::vector<WideString>(static_cast<std::size_t>(sources) + 1,
                                                      r == 0 ? u"Head" : u"12.5 V"));
    }
    texts.BaseLabels = {u"Domain", u"Left", u"Right", u"Distance", u"Reciprocal"};
    texts.BaseValues = {u"Time", u"1 ms", u"2 ms", u"1 ms", u"1 kHz"};
    texts.SizeValues = texts.BaseValues;
    return texts;
}

TEST(ValueTablePrinting, RequiredSizeFollowsRowsFontAndWidestTexts)
{
    const TValueTableTexts texts = Table(3, 2);
    // 6 px per character: "12.5 V" is 36, so three columns of 36.
    EXPECT_EQ(ValueTableRequiredSize(texts, -13, false, HalfWidth), (TPoint{108, 70}));
    // Round(15 x 6.5) = Round(97.5) = 98 (halves to even).
    EXPECT_EQ(ValueTableRequiredSize(texts, -13, true, HalfWidth).Y, 108);
    TValueTableTexts wideBlock = texts;
    wideBlock.SizeValues[4] = WideString(40, u'x');
    // A block column takes the wider of its label and its size value: Domain 36, Left 24, Right
    // 30, Distance 48, and 40 x 6 = 240 in place of the 60 for Reciprocal. The sum 378 exceeds the
    // table's 108 and so sets the width.
    EXPECT_EQ(ValueTableRequiredSize(wideBlock, -13, true, HalfWidth).X, 36 + 24 + 30 + 48 + 240);

    const TValueTableTexts headerOnly = Table(0, 0);
    EXPECT_EQ(ValueTableRequiredSize(headerOnly, -13, false, HalfWidth), (TPoint{24, 22}));
}

TEST(ValueTablePrinting, AWideRectangleGivesFullHeightAndProportionalWidthFromTheLeft)
{
    const TValueTableTexts texts = Table(3, 2); // 108 x 70
    // The height is the limit: 140 / 70 gives scale 2, so the width is 108 x 2 = 216 and the right
    // edge 10 + 216 = 226. Four rows share the 140, 35 each.
    const TValueTableLayout layout =
        ValueTableLayout(texts, {10, 20, 1010, 160}, -13, false, true, HalfWidth);
    ASSERT_TRUE(layout.Valid);
    EXPECT_EQ(layout.Rect, (TRect{10, 20, 226, 160}));
    EXPECT_EQ(layout.TitleFills, std::vector<TRect>{(TRect{10, 20, 226, 55})});
    // Row height 35, scale 2: the entry font scaled wins over the row height.
    EXPECT_EQ(layout.FontHeight, 26);
    ASSERT_EQ(layout.Texts.size(), 12u);
    EXPECT_EQ(layout.Texts[0].X, 13);
    EXPECT_EQ(layout.Texts[0].Y, 25);
    // Right-aligned: 82 + Round(72 - 52 - 5.2).
    EXPECT_EQ(layout.Texts[1].X, 97);
    // Texts run row by row, three to a row, so index 3 is the first cell below the header, 35
    // further down than index 0.
    EXPECT_EQ(layout.Texts[3].Y, 60);
    EXPECT_EQ(layout.Frames, std::vector<TRect>{(TRect{10, 20, 226, 161})});
    // Row lines come first, in steps of 35, then column lines in steps of 216 / 3 = 72. The lines
    // after the header and after the captions have pen width 2 and end one pixel earlier.
    const std::vector<std::tuple<int, int, int, int, int>> lines = {{10, 55, 225, 55, 2},
                                                                    {10, 90, 226, 90, 1},
                                                                    {10, 125, 226, 125, 1},
                                                                    {82, 20, 82, 159, 2},
                                                                    {154, 20, 154, 160, 1}};
    ASSERT_EQ(layout.Lines.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const TValueTableLine &l = layout.Lines[i];
        EXPECT_EQ(std::tuple(l.From.X, l.From.Y, l.To.X, l.To.Y, l.PenWidth), lines[i]);
    }
}

TEST(ValueTablePrinting, ATallRectangleKeepsItsWidthAndTheBaseBlockGetsItsOwnColumns)
{
    // The width already equals the required 108, so the scale is 1 and the height stays 70 of the
    // 1000 offered.
    const TValueTableLayout tall =
        ValueTableLayout(Table(3, 2), {0, 0, 108, 1000}, -13, false, false, HalfWidth);
    EXPECT_EQ(tall.Rect, (TRect{0, 0, 108, 70}));
    EXPECT_TRUE(tall.TitleFills.empty());

    const TValueTableLayout block =
        ValueTableLayout(Table(1, 1), {0, 0, 1000, 1000}, -13, true, true, HalfWidth);
    ASSERT_TRUE(block.Valid);
    EXPECT_EQ(block.TitleFills.size(), 2u);
    EXPECT_EQ(block.Frames.size(), 2u);
    EXPECT_EQ(block.Frames[1].Bottom, block.Rect.Bottom);
    // Header and one row of two columns, then five labels and five values.
    EXPECT_EQ(block.Texts.size(), 4u + 10u);
    // The label and the value of a block column follow each other in the list, with the label
    // above its value.
    EXPECT_EQ(block.Texts[4].Text, u"Domain");
    EXPECT_EQ(block.Texts[5].Text, u"Time");
    EXPECT_LT(block.Texts[4].Y, block.Texts[5].Y);
    // One row line, one column line, the line under the labels and four separators.
    EXPECT_EQ(block.Lines.size(), 1u + 1u + 1u + 4u);
}

TEST(ValueTablePrinting, ATableWithoutMeasuredTextPrintsNothing)
{
    TValueTableTexts texts;
    // An empty text measures 0 pixels, which leaves no width to scale from. A rectangle without
    // width is refused as well.
    texts.Cells = {{u""}};
    EXPECT_FALSE(ValueTableLayout(texts, {0, 0, 100, 100}, -13, false, true, HalfWidth).Valid);
    EXPECT_FALSE(ValueTableLayout(Table(1, 1), {0, 0, 0, 100}, -13, false, true, HalfWidth).Valid);
}

class ValueTableTextsTest : public ::testing::Test
{
protected:
    ValueTableTextsTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        Collection = CreateObject<TValueCollection>();
        Ref = TComPtr<ISink>(static_cast<ISink *>(Collection));
    }
    ~ValueTableTextsTest() override
    {
        // The collection is released while the unit texts still exist.
        Ref = nullptr;
        DoneUnitTexts();
    }

    TValueCollection *Collection = nullptr;
    TComPtr<ISink> Ref;
};

TEST_F(ValueTableTextsTest, WithoutSourcesTheTableHoldsTheHeaderAndTheCaptions)
{
    using enum TStdMeasurement;
    Collection->SetStdMeasurements({smMax, smMin});
    const TValueTableTexts texts = ValueTableTexts(*Collection);
    // Without sources a row is its caption alone and is not padded with empty cells.
    EXPECT_EQ(texts.Cells,
              (std::vector<std::vector<WideString>>{{UITexts.GetItem(0x100037)},
                                                    {StdMeasurementCaption(smMax)},
                                                    {StdMeasurementCaption(smMin)}}));
}

TEST_F(ValueTableTextsTest, NoCursorDistanceHasNoReciprocalAndDateTimeZeroGivesDurations)
{
    using enum TStdMeasurement;
    Collection->SetShowDateTime(true);
    // Equal cursors give the distance 0, which has no reciprocal, hence the dash. With no sources
    // the date is 0, so positions are printed as durations although dates are switched on.
    Collection->SetMinMaxVal(0.002, 0.002);
    const TValueTableTexts texts = ValueTableTexts(*Collection);
    EXPECT_EQ(texts.BaseValues[4], u"-");
    // SizeValues holds the texts used for measuring, so an entry can differ from the printed one,
    // as here.
    EXPECT_EQ(texts.SizeValues[4], UITexts.GetItem(0x100074));
    EXPECT_EQ(texts.BaseValues[1], DurationToStr(0.002, 1.0, 3, true));
    EXPECT_EQ(texts.BaseLabels[0], UITexts.GetItem(0x1000AD));
    EXPECT_EQ(texts.BaseLabels[1], StdMeasurementCaption(smLeft));

    // The distance is now 0.001 and its reciprocal 1 / 0.001 = 1000, so a value with the frequency
    // unit replaces the dash. The search leaves the number format open.
    Collection->SetMinMaxVal(0, 0.001);
    Collection->SetMinMaxValUncertainty(1e-6);
    const TValueTableTexts distance = ValueTableTexts(*Collection);
    EXPECT_NE(distance.BaseValues[4], u"-");
    EXPECT_NE(distance.BaseValues[4].find(UnitFrequency), WideString::npos);
}

} // namespace
} // namespace kelvara
