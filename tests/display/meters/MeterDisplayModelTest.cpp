/*
 * Drives the segment and gauge models through their setters and checks what a readout, needle,
 * menu or tile would then show. A value passed to SetValue can widen the automatic range, and
 * value, range, resolution and counts together decide the prefix, cells and decimals that the
 * readout getters return. Settings objects owned by a model pass their changes on to it, and
 * callbacks report when sizes, needle or picture change. The last test checks the layout functions
 * alone, with a fake text measurer, so its expected sizes can be worked out by hand.
 */
#include "display/meters/MeterDisplayLayout.h"
#include "display/meters/MeterDisplayMenus.h"
#include "display/meters/SegmentDisplayRules.h"
#include "display/meters/TMeterGaugeModel.h"
#include "display/meters/TMeterSegmentModel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// What the readout shows: its characters and where its point is.
std::string Shown(const TMeterSegmentModel &m)
{
    // The power is 0 because ReadoutValue is already scaled to the prefix: 0.0012 with the prefix
    // m arrives here as 1.2. Passing the prefix's power as well would scale it twice.
    return SegmentValueText(m.ReadoutValue(), m.ReadoutCells(), m.ReadoutDecimals(), 0);
}

TEST(MeterDisplayModelTest, ValuesChooseDigitsDecimalsAndPrefix)
{
    // With three decimals, 999.5 still fits unscaled, but 12345.6 does not and becomes 12.3456 k,
    // rounded to 12.346. NaN and both infinities give dashes and no prefix.
    const struct
    {
        double Value;
        bool AutoPrefix;
        bool ValueIsInt;
        const char *Shown;
        const char16_t *Prefix;
    } cases[] = {
        {12345.6, true, false, "12.346", u"k"},
        // Too wide for the integer cells: a prefix even without AutoPrefix.
        {12345.6, false, false, "12.346", u"k"},
        {0.0012, true, false, "1.200", u"m"},
        {0.0012, false, false, "0.001", u""},
        {123.4, false, false, "123.400", u""},
        {999.5, true, false, "999.500", u""},
        {-42.25, false, false, "-42.250", u""},
        {12, false, true, "12", u""},
        {NaN, true, false, "---------------", u""},
        {std::numeric_limits<double>::infinity(), true, false, "---------------", u""},
        {-std::numeric_limits<double>::infinity(), false, false, "---------------", u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        // Each row gets a fresh model, because the range grows with the values and would carry
        // over into the next row.
        TMeterSegmentModel m;
        m.SetValueIsInt(c.ValueIsInt);
        m.SetAutoPrefix(c.AutoPrefix);
        m.SetValue(c.Value);
        // The cell count is the same for integers, dashes and prefixed values, so the display does
        // not change its width with them.
        EXPECT_EQ(7, m.ReadoutCells());
        EXPECT_EQ(c.Shown, Shown(m));
        EXPECT_EQ(c.Prefix, m.UnitFactor());
    }
}

TEST(MeterDisplayModelTest, DigitCountsAndReshowing)
{
    TMeterSegmentModel m;
    int minSizes = 0;
    m.OnUpdateMinSize = [&] { ++minSizes; };
    m.SetValue(12345.6);
    // Only the fact of a new measurement matters here, not how often it happens: the prefix k has
    // just appeared and changes the width of the unit.
    EXPECT_GT(minSizes, 0);
    // The same prefix measures nothing again.
    minSizes = 0;
    m.SetValue(12000);
    EXPECT_EQ(0, minSizes);
    m.SetValue(12345.6);
    m.SetDigitCount(4);
    // The readout has one cell more than the count set: 4 gives 5 here, and 6 gives 7 in the
    // resolution test.
    EXPECT_EQ(5, m.ReadoutCells());
    EXPECT_EQ("12.346", Shown(m));
    // A count of -1 means automatic, which brings back the seven cells.
    m.SetDigitCount(-1);
    EXPECT_EQ(7, m.ReadoutCells());
    // One decimal leaves five integer cells: no prefix needed.
    m.SetDecimalCount(1);
    EXPECT_EQ("12345.6", Shown(m));
    EXPECT_EQ(u"", m.UnitFactor());
    m.SetDecimalCount(-1);
    EXPECT_EQ(3, m.ReadoutDecimals());
    m.SetValueIsInt(true);
    EXPECT_EQ(0, m.ReadoutDecimals());
    // Integer display changes only the decimals shown. The stored value keeps its fraction, so
    // switching back loses nothing.
    EXPECT_DOUBLE_EQ(12345.6, m.Value());
    m.SetValueIsInt(false);
    m.SetResolution(12);
    // Resolution 0 takes the resolution out of play again, and the readout returns to what it
    // showed before 12 was set.
    m.SetResolution(0);
    EXPECT_DOUBLE_EQ(12345.6, m.Value());
    EXPECT_EQ("12.346", Shown(m));
    EXPECT_EQ(u"k", m.UnitFactor());
}

TEST(MeterDisplayModelTest, ResolutionFollowsTheRange)
{
    for (const bool autoPrefix : {true, false}) {
        SCOPED_TRACE(autoPrefix);
        TMeterSegmentModel m;
        m.SetAutoPrefix(autoPrefix);
        m.SetMinMaxValue(-0.002, 0.002);
        m.SetResolution(12);
        // The prefix comes from the range here, not from the value: 0.0000123 still shows in m, as
        // 0.0123. This holds with AutoPrefix off too.
        for (const double value : {0.00123456, -0.0019, 0.0000123}) {
            m.SetValue(value);
            EXPECT_EQ(u"m", m.UnitFactor());
            EXPECT_EQ(3, m.ReadoutDecimals());
            EXPECT_EQ(5, m.ReadoutCells());
            EXPECT_NEAR(value * 1000, m.ReadoutValue(), 1e-12);
        }
    }
    TMeterSegmentModel m;
    m.SetMinMaxValue(-2, 2);
    m.SetResolution(12);
    m.SetValue(1.23456);
    EXPECT_EQ("1.235", Shown(m));
    // Five cells are enough for the longest text of this range, -2.000, as the point takes no cell
    // of its own.
    EXPECT_EQ(5, m.ReadoutCells());
    // Fixed digits keep their count and show the resolution's decimals beside them.
    m.SetDigitCount(6);
    EXPECT_EQ(7, m.ReadoutCells());
    EXPECT_EQ(5, m.ReadoutDecimals());
}

TEST(MeterDisplayModelTest, RangesGrowAndEqualBoundsAreRefused)
{
    TMeterSegmentModel m;
    // NaN between the numbers must leave the bounds alone, as must the infinity that follows. The
    // range ends as -2 to 3.
    for (const double value : {3.0, -2.0, NaN, 1.0}) {
        m.SetValue(value);
    }
    m.SetValue(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(-2, m.MinValue());
    EXPECT_DOUBLE_EQ(3, m.MaxValue());
    m.SetMinMaxValue(5, 5);
    EXPECT_DOUBLE_EQ(-2, m.MinValue());
    EXPECT_DOUBLE_EQ(3, m.MaxValue());
    m.SetAutoRange(false);
    // The new minimum equals the maximum of 3, so the maximum is pushed up by 1e-12 and the range
    // never becomes empty.
    m.SetMinValue(3);
    EXPECT_DOUBLE_EQ(3, m.MinValue());
    EXPECT_DOUBLE_EQ(3 + 1e-12, m.MaxValue());
    // With the automatic range off, a value beyond the maximum no longer widens it.
    m.SetValue(100);
    EXPECT_DOUBLE_EQ(3 + 1e-12, m.MaxValue());
}

TEST(MeterDisplayModelTest, ColoursFollowTheirSourceOrTheDefault)
{
    TMeterSegmentModel m;
    EXPECT_EQ(clWhite, m.EffectiveColor());
    m.SetSourceColor(0x00FF00);
    EXPECT_EQ(0x00FF00u, m.EffectiveColor());
    m.SetSourceColor(0x0000FF);
    EXPECT_EQ(0x0000FFu, m.EffectiveColor());
    // A display whose own colour is the default follows the default.
    m.SetDisplayColor(clWhite);
    m.Settings().SetDefaultColor(0x123456);
    EXPECT_EQ(0x123456u, m.DisplayColor());
    // The source colour 0x0000FF is still set, yet the display's own colour wins once one has been
    // chosen.
    EXPECT_EQ(0x123456u, m.EffectiveColor());
    // Another colour stays.
    m.SetDisplayColor(0x111111);
    m.Settings().SetDefaultColor(0x222222);
    EXPECT_EQ(0x111111u, m.EffectiveColor());

    int invalidated = 0;
    m.OnInvalidate = [&] { ++invalidated; };
    m.Settings().SetBackGroundColor(0x333333);
    EXPECT_EQ(1, invalidated);
}

TEST(MeterDisplayModelTest, AutomaticDigitsSwitchOnlyTheDefaults)
{
    TMeterSegmentModel automatic;
    TMeterSegmentModel five;
    five.SetDigitCount(5);
    // Switching off replaces only counts that are still -1, by 6 digits and 3 decimals. Switching
    // on turns those defaults back into -1, while the 5 set by hand survives both ways.
    automatic.SegmentSettings().SetAutoDigitCount(false);
    five.SegmentSettings().SetAutoDigitCount(false);
    EXPECT_EQ(6, automatic.DigitCount());
    EXPECT_EQ(3, automatic.DecimalCount());
    EXPECT_EQ(5, five.DigitCount());
    automatic.SegmentSettings().SetAutoDigitCount(true);
    five.SegmentSettings().SetAutoDigitCount(true);
    EXPECT_EQ(-1, automatic.DigitCount());
    EXPECT_EQ(-1, automatic.DecimalCount());
    EXPECT_EQ(5, five.DigitCount());

    // Assigning copies the colours and the switch through their setters.
    TMeterDisplaySegmentSettings free;
    free.SetDefaultColor(0x0000FF);
    free.SetAutoDigitCount(false);
    // Called through the general settings, Assign still carries the digit switch: the count
    // becomes 6 and the default colour reaches the display.
    automatic.Settings().Assign(free);
    EXPECT_EQ(0x0000FFu, automatic.EffectiveColor());
    EXPECT_EQ(6, automatic.DigitCount());
}

TEST(MeterDisplayModelTest, GaugeRangesAutomaticAndUser)
{
    TMeterGaugeModel g;
    int changes = 0;
    g.OnNeedleChanged = [&] { ++changes; };
    g.SetValue(0); // an empty range leaves the needle's range alone
    EXPECT_DOUBLE_EQ(0, g.NeedleMin());
    EXPECT_DOUBLE_EQ(1, g.NeedleMax());
    g.SetValue(4);
    EXPECT_DOUBLE_EQ(4, g.NeedleMax());
    EXPECT_GT(changes, 0);
    // The bounds arrive in reverse order and are sorted. Applying them also turns the automatic
    // range off.
    g.ApplyUserRange(10, -10);
    EXPECT_FALSE(g.AutoRange());
    EXPECT_DOUBLE_EQ(-10, g.NeedleMin());
    EXPECT_DOUBLE_EQ(10, g.NeedleMax());
    g.SetValue(50);
    EXPECT_DOUBLE_EQ(10, g.NeedleMax());
    EXPECT_DOUBLE_EQ(4, g.MaxValue()); // the automatic range stays where it was
    // The needle goes back to the automatic range of 0 to 4. The value 50, set meanwhile, is kept
    // but does not widen that range afterwards.
    g.SetAutoRange(true);
    EXPECT_DOUBLE_EQ(0, g.NeedleMin());
    EXPECT_DOUBLE_EQ(4, g.NeedleMax());
    EXPECT_DOUBLE_EQ(50, g.Value());
    const TGaugeMenuState menu = GaugeMenuState(g);
    EXPECT_TRUE(menu.RangeAuto && menu.ColorSource && !menu.RangeUserDefined);
}

TEST(MeterDisplayModelTest, MenusAndDialogsFollowTheCounts)
{
    TMeterSegmentModel m;
    TSegmentMenuState s = SegmentMenuState(m);
    EXPECT_TRUE(s.ColorSource && s.DigitsAuto && s.DecimalsAuto && !s.AutoPrefixEnabled);
    m.SetDigitCount(6);
    m.SetDecimalCount(2);
    m.SetResolution(8);
    m.SetDisplayColor(0x00FF00);
    s = SegmentMenuState(m);
    // Six digits match the default count, so the menu marks them as default, whereas two decimals
    // differ from the default three and count as custom.
    EXPECT_TRUE(s.ColorCustom && s.DigitsDefault && s.DecimalsCustom && s.AutoPrefixEnabled);
    EXPECT_FALSE(s.DigitsAuto || s.DecimalsAuto || s.DecimalsDefault);
    const TCountDialog digits = DigitsDialog(m);
    EXPECT_EQ(3, digits.Min);
    EXPECT_EQ(20, digits.Max);
    EXPECT_EQ(6, digits.Preset);
    const TCountDialog decimals = DecimalsDialog(m);
    EXPECT_EQ(0, decimals.Min);
    EXPECT_EQ(5, decimals.Max);
    EXPECT_EQ(2, decimals.Preset);
}

// Every character 8 pixels wide and 13 high.
TPoint Measure(std::u16string_view text)
{
    // A width in proportion to the length keeps the sums simple: "Frequency" is 72 wide and "Hz"
    // 16.
    return {8 * static_cast<std::int32_t>(text.size()), 13};
}

TEST(MeterDisplayModelTest, TilesStateTheirMinimumAndScale)
{
    const TSegmentMinSize small = SegmentTileMinSize(Measure, u"Frequency", u"Hz", 127, 23);
    // The readout row, 165 wide, beats the caption's 8 + 72, so it sets the width. The
    // 30-character caption below turns this round.
    EXPECT_EQ((TPoint{12 + 127 + 16 + 10, 16 + 13 + 23}), small.Size);
    EXPECT_EQ((TPoint{136, 29 + 5 - 4}), small.UnitPos);
    const TSegmentMinSize wide =
        SegmentTileMinSize(Measure, std::u16string(30, u'x'), u"Hz", 127, 23);
    EXPECT_EQ(8 + 240, wide.Size.X);
    // A unit taller than the readout sets the height.
    const TSegmentMinSize tall = SegmentTileMinSize(
        [](std::u16string_view) {
            return TPoint{8, 30};
        },
        u"",
        u"V",
        127,
        23);
    EXPECT_EQ(16 + 30 + 30, tall.Size.Y);
    EXPECT_EQ(16 + 30 - 4, tall.UnitPos.Y);
    EXPECT_EQ((TPoint{8 + 150, 16 + 13 + 128}),
              GaugeTileMinSize(Measure, u"Voltage", TPoint{150, 128}));

    const TPoint minSize = small.Size;
    // A minimum size of zero gives scale 1 instead of a division by zero.
    EXPECT_FLOAT_EQ(1.0f, TileScale(TPoint{0, 0}, TPoint{0, 0}));
    // The smaller ratio counts: the width allows 330 / 165 = 2 and the height 111 / 52, about
    // 2.13, so the extra 7 pixels change nothing.
    const float a = TileScale(TPoint{2 * minSize.X, 2 * minSize.Y + 7}, minSize);
    EXPECT_FLOAT_EQ(2.0f, a);
    const TTileGeometry one = SegmentTileGeometry(1, 13, 127, small.UnitPos);
    const TTileGeometry two = SegmentTileGeometry(a, 26, 127, small.UnitPos);
    EXPECT_EQ(2 * one.FontSize, two.FontSize);
    EXPECT_EQ(2 * one.Inner.Width(), two.Inner.Width());
    EXPECT_EQ(2 * one.Inner.Height(), two.Inner.Height());
    EXPECT_EQ(2 * one.Space, two.Space);
    EXPECT_EQ((TPoint{272, 60}), two.UnitPos);
    EXPECT_EQ(16 + 26 + 4, two.Inner.Top);
    // The needle stands centred between margins of 4a.
    const TTileGeometry gauge = GaugeTileGeometry(1, 13, 200, TPoint{150, 128});
    // Of the width 200, the margins take 8 and the needle 150. Half of the remaining 42 is 21.
    EXPECT_EQ(4 + 21, gauge.Inner.Left);
    EXPECT_EQ(150, gauge.Inner.Width());
}

} // namespace
} // namespace kelvara
