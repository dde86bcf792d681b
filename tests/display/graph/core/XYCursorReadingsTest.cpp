/*
 * Checks how cursor positions, held as fractions of the visible range, become one text per
 * measurement and source pair, and how the printed table is sized from those texts. A typical test
 * adds a Y, X pair, enables and moves cursors, then looks a text up by measurement through Cell.
 * Horizontal cursors read the Y source and give top and bottom; vertical cursors read the X source
 * and give left and right. Enabling and positioning are separate state, so a position set while
 * the cursors are hidden takes effect once they are shown.
 */
#include "display/graph/core/XYCursorReadings.h"

#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "display/graph/core/StdMeasurements.h"
#include "foundation/IJXObject.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

using signal_test::TBufferSource;

// Three measurements depend on the vertical cursors and three on the horizontal ones.
// PrintedTableSizeAndFit counts on exactly six rows, so a change here also changes its expected
// height and line count.
constexpr TStdMeasurements CursorSix{TStdMeasurement::smLeft,
                                     TStdMeasurement::smRight,
                                     TStdMeasurement::smRightMinLeft,
                                     TStdMeasurement::smTop,
                                     TStdMeasurement::smBottom,
                                     TStdMeasurement::smTopMinBottom};

// Pairs of sources with named ranges and units; readings start with all six rows.
class XYCursorReadingsTest : public ::testing::Test
{
protected:
    XYCursorReadingsTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        Readings.SetStdMeasurements(CursorSix);
    }
    // The body runs before the members are destroyed, so Readings and Sources still exist when the
    // unit texts go.
    ~XYCursorReadingsTest() override { DoneUnitTexts(); }

    // The returned pointer is not an owning reference. Sources holds that reference, so the
    // pointer stays usable for the whole test.
    ISource *Source(const char16_t *name, double min, double max, const char16_t *unit)
    {
        TBufferSource *source = nullptr;
        Sources.push_back(signal_test::Make<TBufferSource, ISource>(source));
        source->SetMinMaxVal(min, max, /*bForce=*/true);
        source->SetUnit(unit);
        source->SetName(name);
        return Sources.back().Get();
    }
    // The texts of pair i by measurement.
    WideString Cell(TStdMeasurement m, std::size_t pair = 0) const
    {
        // Rows of Cells() run parallel to Measurements(), so the row index has to be searched for
        // rather than taken from the enum. A measurement without a row yields a marker text that
        // makes the comparison fail readably; the pair index is not checked.
        for (std::size_t j = 0; j < Readings.Measurements().size(); ++j) {
            if (Readings.Measurements()[j] == m) {
                return Readings.Cells()[j][pair];
            }
        }
        return u"(no row)";
    }

    // Declared before Readings and therefore destroyed after it, which keeps the sources alive for
    // as long as Readings exists.
    std::vector<TComPtr<ISource>> Sources;
    TXYCursorReadings Readings;
};

TEST_F(XYCursorReadingsTest, HorizontalCursorsReadTheVisiblePartOfTheYAxis)
{
    using enum TStdMeasurement;
    ISource *y = Source(u"Y", -5, 5, u"V");
    ISource *x = Source(u"X", 0, 100, u"A");
    ASSERT_TRUE(Readings.Add(y, x));
    Readings.SetHorizontalCursorEnabled(true);
    // Top is the larger fraction: over -5 to 5 V, 0.75 gives -5 + 0.75 * 10 = 2.5 V and 0.25 gives
    // -2.5 V.
    Readings.SetHorizontalCursorPositions(0.25, 0.75);
    EXPECT_EQ(Readings.CursorPos().Top, 0.75);
    EXPECT_EQ(Readings.CursorPos().Bottom, 0.25);
    EXPECT_EQ(Cell(smTop), u"2.5 V");
    EXPECT_EQ(Cell(smBottom), u"-2.5 V");
    EXPECT_EQ(Cell(smTopMinBottom), u"5 V");

    // The cursors stay at their fractions while the visible part shrinks to its upper half, 0 to 5
    // V. Top becomes 0.75 * 5 = 3.75 V and bottom 0.25 * 5 = 1.25 V.
    Readings.ScaleChanged(y, /*vertical=*/true, {0.5, 1});
    EXPECT_EQ(Cell(smTop), u"3.75 V");
    EXPECT_EQ(Cell(smBottom), u"1.25 V");
    // A horizontal scale showing the Y source changes nothing.
    Readings.ScaleChanged(y, /*vertical=*/false, {0, 0.1});
    EXPECT_EQ(Cell(smTop), u"3.75 V");
}

TEST_F(XYCursorReadingsTest, DifferencesOfLevelsAreInDecibels)
{
    using enum TStdMeasurement;
    const WideString dBV = UnitDecibel + u"V";
    const WideString dBm = UnitDecibel + u"m";
    // The reference part of the unit cancels in a difference: -15 minus -45 dBV is 30 dB, and -10
    // minus -30 dBm is 20 dB.
    ASSERT_TRUE(Readings.Add(Source(u"Y", -60, 0, dBV.c_str()), Source(u"X", -40, 0, dBm.c_str())));
    Readings.SetHorizontalCursorEnabled(true);
    Readings.SetVerticalCursorEnabled(true);
    Readings.SetHorizontalCursorPositions(0.25, 0.75);
    Readings.SetVerticalCursorPositions(0.25, 0.75);
    EXPECT_EQ(Cell(smTop), u"-15 " + dBV);
    EXPECT_EQ(Cell(smTopMinBottom), u"30 " + UnitDecibel);
    EXPECT_EQ(Cell(smLeft), u"-30 " + dBm);
    EXPECT_EQ(Cell(smRightMinLeft), u"20 " + UnitDecibel);
    Readings.SetVerticalCursorEnabled(false);
    // A difference without a value still shows its own unit, plain decibels, not the unit of the
    // source.
    EXPECT_EQ(Cell(smRightMinLeft), u"- " + UnitDecibel);
}

TEST_F(XYCursorReadingsTest, HiddenCursorsReadNothingAndShowingThemAgainRestoresTheValues)
{
    using enum TStdMeasurement;
    ASSERT_TRUE(Readings.Add(Source(u"Y", -5, 5, u"V"), Source(u"X", 0, 100, u"A")));
    // Given in descending order while hidden: the pair is sorted, so left is 0.1 (10 A) and right
    // 0.5 (50 A), and it is kept until the cursors are enabled.
    Readings.SetVerticalCursorPositions(0.5, 0.1);
    EXPECT_EQ(Readings.CursorPos().Left, 0.1);
    EXPECT_EQ(Cell(smLeft), u"- A");
    EXPECT_EQ(Cell(smTop), u"- V");
    Readings.SetVerticalCursorEnabled(true);
    EXPECT_EQ(Cell(smLeft), u"10 A");
    EXPECT_EQ(Cell(smRight), u"50 A");
    EXPECT_EQ(Cell(smRightMinLeft), u"40 A");
    Readings.SetVerticalCursorEnabled(false);
    for (const TStdMeasurement m : {smLeft, smRight, smRightMinLeft}) {
        EXPECT_EQ(Cell(m), u"- A");
    }
    Readings.SetVerticalCursorEnabled(true);
    EXPECT_EQ(Cell(smRight), u"50 A");
}

TEST_F(XYCursorReadingsTest, RowsKeepTheOrderInWhichMeasurementsWereChosen)
{
    using enum TStdMeasurement;
    // Choosing the set already in force reports no change.
    EXPECT_FALSE(Readings.SetStdMeasurements(CursorSix));
    TStdMeasurements set = CursorSix;
    Readings.SetStdMeasurements(set.Exclude(smRight));
    // smRight lost its place when it was excluded, so it returns as the last row. smMean stays in
    // the chosen set but gets no row here.
    Readings.SetStdMeasurements(set.Include(smRight).Include(smMean));
    EXPECT_EQ(Readings.Measurements(),
              (std::vector<TStdMeasurement>{
                  smLeft, smRightMinLeft, smTop, smBottom, smTopMinBottom, smRight}));
    EXPECT_TRUE(Readings.StdMeasurements().Contains(smMean));
}

TEST_F(XYCursorReadingsTest, RemovingAPairComputesTheRemainingColumnsAgain)
{
    using enum TStdMeasurement;
    ISource *y1 = Source(u"A", 0, 10, u"V");
    ISource *x1 = Source(u"B", 0, 10, u"V");
    ISource *y2 = Source(u"C", 0, 1000, u"A");
    ISource *x2 = Source(u"D", 0, 1000, u"A");
    Readings.Add(y1, x1);
    Readings.Add(y2, x2);
    Readings.SetHorizontalCursorEnabled(true);
    // Both cursors sit at mid-range, so the first pair reads 5 V and the second 500 A; the text
    // alone tells which column is left after a removal.
    Readings.SetHorizontalCursorPositions(0.5, 0.5);
    const auto name = [](ISource *source) {
        return Query<IJXObject>(source)->GetName(
            0, TNameFlags{TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort});
    };
    EXPECT_EQ(Readings.ColumnCaption(1), name(y2) + UITexts.GetItem(0x1000B2) + name(x2));
    // The result does not say whether a pair went: a null source gives false, while the reversed
    // pair gives true and both pairs remain.
    EXPECT_FALSE(Readings.Remove(y1, nullptr));
    EXPECT_TRUE(Readings.Remove(x1, y1)) << "a pair the other way round is no pair";
    ASSERT_EQ(Readings.Sources().size(), 2u);
    EXPECT_TRUE(Readings.Remove(y1, x1));
    ASSERT_EQ(Readings.Sources().size(), 1u);
    EXPECT_EQ(Readings.Cells()[0].size(), 1u);
    // The former second pair has moved to column 0, the default column of Cell.
    EXPECT_EQ(Cell(smTop), u"500 A");
    EXPECT_FALSE(Readings.Add(nullptr, x1));
}

TEST_F(XYCursorReadingsTest, PrintedTableSizeAndFit)
{
    Readings.Add(Source(u"Y", -5, 5, u"V"), Source(u"X", 0, 100, u"A"));
    // Every character 10 pixels wide at height 13; scaled with the height asked for.
    const TTextWidth width = [](const WideString &text, std::int32_t height) {
        return static_cast<std::int32_t>(text.size()) * 10 * std::abs(height) / 13;
    };
    const TValueTableTexts texts = XYCursorTableTexts(Readings);
    ASSERT_EQ(texts.Rows(), 6);
    const TPoint size = XYCursorTableRequiredSize(texts, -13, width);
    // The height counts seven text lines of 15 pixels for six measurement rows, plus 13 pixels:
    // 118 in all.
    EXPECT_EQ(size.Y, 15 * 7 + 6 + 7);
    EXPECT_GT(size.X, 0);

    // Exactly as high and wider: the table keeps its required width.
    TValueTableLayout layout =
        XYCursorTableLayout(texts, {0, 0, size.X * 2, size.Y}, -13, false, width);
    ASSERT_TRUE(layout.Valid);
    EXPECT_EQ(layout.Rect, (TRect{0, 0, size.X, size.Y}));
    EXPECT_TRUE(layout.TitleFills.empty());
    // Half as wide: half as high and as wide as the rectangle.
    layout = XYCursorTableLayout(texts, {0, 0, size.X / 2, size.Y}, -13, true, width);
    // One scale serves both directions: the halved width also halves the height to 59, although
    // 118 pixels were available.
    EXPECT_EQ(layout.Rect.Width(), size.X / 2);
    EXPECT_EQ(layout.Rect.Height(), size.Y / 2);
    EXPECT_EQ(layout.TitleFills.size(), 1u);
    // Frame, six row lines (the first 2 pixels wide) and one column line.
    EXPECT_EQ(layout.Frames.size(), 1u);
    // Row lines come first, at indexes 0 to 5, and the column line last, at index 6.
    ASSERT_EQ(layout.Lines.size(), 7u);
    EXPECT_EQ(layout.Lines[0].PenWidth, 2);
    EXPECT_EQ(layout.Lines[6].PenWidth, 2);

    // Texts without rows give no layout, so Valid has to be checked before the rectangle or lines
    // are used.
    const TValueTableTexts none;
    EXPECT_FALSE(XYCursorTableLayout(none, {0, 0, 100, 100}, -13, false, width).Valid);
}

} // namespace
} // namespace kelvara
