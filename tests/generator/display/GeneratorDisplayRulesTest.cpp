/*
 * Checks the rules behind the generator display as plain functions from values to results: colour
 * schemes, the number format of a row, unit text and widths, and the signal preview. For the
 * preview, a test fills an input, names the changed settings in a mask and reads back an update
 * whose optional fields stay empty where nothing has to change. The tests share no state.
 */
#include "generator/display/GeneratorDisplayRules.h"

#include "generator/display/TGeneratorDisplaySettings.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

namespace idx = fg_index;

TSettingMask MaskOf(std::initializer_list<TSettingIndex> indices)
{
    TSettingMask mask;
    for (TSettingIndex index : indices) {
        mask.Include(index);
    }
    return mask;
}

TEST(GeneratorDisplaySettingsTest, SchemesAreFoundByExactNameOnly)
{
    TGeneratorDisplaySettings settings;
    EXPECT_EQ(settings.LCDColors(), *FindGeneratorDisplayScheme(u"Ocean"));
    EXPECT_FALSE(settings.AssignScheme(u"ocean"));
    EXPECT_FALSE(settings.AssignScheme(u""));
    // Still the colour of the initial scheme: a refused name leaves the settings as they were.
    EXPECT_EQ(settings.BackGroundColor(), 0x00600000u);

    ASSERT_TRUE(settings.AssignScheme(u"LCD"));
    EXPECT_EQ(settings.BackGroundColor(), 0x0077A48Eu);
    EXPECT_EQ(settings.LCDOnColor(), 0x0022332Bu);
    EXPECT_EQ(settings.LCDHalfColor(), 0x00598871u);
    EXPECT_EQ(settings.LCDOffColor(), 0x006E9A84u);

    TGeneratorDisplaySettings copy;
    copy.Assign(settings);
    EXPECT_EQ(copy.LCDColors(), settings.LCDColors());
}

TEST(GeneratorDisplayRulesTest, RowFormatCountsDigitsAndChoosesThePrefix)
{
    struct TCase
    {
        double Value, Lo, Hi;
        int Decimals;
        bool Prefix;
        // Digits is the widest bound, a minus sign counting as one place, plus the decimals. For
        // -10 to 10 with 3 decimals that is 3 + 3 = 6; for -1 to 100 the bound 100 is the wider,
        // again 3 + 3 = 6. The value itself does not affect it.
        int Digits, DecimalsShown, Power;
        const char16_t *UnitPrefix;
    };
    const TCase cases[] = {
        {1, -10, 10, 3, false, 6, 3, 0, u""},
        {1, 0, 10, 3, false, 5, 3, 0, u""},
        {-1, -1, 100, 3, false, 6, 3, 0, u""},
        {12345, 0, 25e6, 3, true, 11, 6, 3, u"k"},
        {0.002, 0, 10, 3, true, 5, 0, -3, u"m"},
        // The lowest frequency keeps the digits the prefix would round away.
        {1.0132789611816406e-6, 1.0132789611816406e-6, 40e6, 6, true, 14, 3, -6, u"\u00B5"},
        {1.5e-6, 1.0132789611816406e-6, 40e6, 6, true, 14, 1, -6, u"\u00B5"},
        {0.0012345, 0, 10, 3, true, 5, 3, -3, u"m"},
        {0, 0, 10, 3, true, 5, 3, 0, u""},
        {12345, 0, 25e6, 3, false, 11, 3, 0, u""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value);
        const TGeneratorRowFormat f = GeneratorRowFormat(c.Value, c.Lo, c.Hi, c.Decimals, c.Prefix);
        EXPECT_TRUE(f.HasDigits);
        EXPECT_EQ(f.DigitCount, c.Digits);
        EXPECT_EQ(f.DecimalCount, c.DecimalsShown);
        EXPECT_EQ(f.ValuePower, c.Power);
        EXPECT_EQ(f.UnitPrefix, c.UnitPrefix);
    }
}

TEST(GeneratorDisplayRulesTest, RowFormatSurvivesHugeAndNonFiniteValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One non-finite number is enough to leave the row without digits, whether it is the value or
    // either bound.
    for (const double bad : {inf, -inf, nan}) {
        EXPECT_FALSE(GeneratorRowFormat(bad, 0, 10, 3, true).HasDigits);
        EXPECT_FALSE(GeneratorRowFormat(1, bad, 10, 3, true).HasDigits);
        EXPECT_FALSE(GeneratorRowFormat(1, 0, bad, 3, true).HasDigits);
    }
    // value x 10^decimals far beyond 64 bits: the rounding saturates.
    const TGeneratorRowFormat big = GeneratorRowFormat(-1e300, -1e300, 1e300, 12, true);
    EXPECT_TRUE(big.HasDigits);
    // 1e300 has 301 integer digits; with the minus sign of the lower bound and 12 decimals that
    // makes 314.
    EXPECT_EQ(big.DigitCount, 300 + 12 + 1 + 1);
    EXPECT_GT(big.ValuePower, 0);
}

TEST(GeneratorDisplayRulesTest, UnitTextAndWidths)
{
    // The degree sign is replaced by the ring above, also inside a longer unit, and the prefix
    // goes in front.
    EXPECT_EQ(GeneratorUnitLabelText(u"", u"\u00B0"), u"\u02DA");
    EXPECT_EQ(GeneratorUnitLabelText(u"m", u"\u00B0C"), u"m\u02DAC");
    EXPECT_EQ(GeneratorUnitLabelText(u"k", u"Hz"), u"kHz");

    // 30 pixels high: cells of 16; 6 digits with 3 decimals have one group space (after the
    // point), 8 integer digits two.
    EXPECT_EQ(SegmentDisplayWidth(30, 6, 3, 6, 6, true), 16 * 6 + 5 * 6 + 6);
    EXPECT_EQ(SegmentDisplayWidth(30, 6, 3, 6, 6, false), 16 * 6 + 5 * 6);
    EXPECT_EQ(SegmentDisplayWidth(30, 8, 0, 6, 6, true), 16 * 8 + 7 * 6 + 2 * 6);
    EXPECT_EQ(GeneratorRowMinWidth(60, 138, 6, 40, 30), 60 + 138 + 18 + 40 + 8);

    // The upper bound has a small tolerance: 4e-10 above it passes, 1e-9 does not.
    EXPECT_TRUE(GeneratorValueInRange(10.0000000004, 0, 10));
    EXPECT_FALSE(GeneratorValueInRange(10.000000001, 0, 10));
    EXPECT_FALSE(GeneratorValueInRange(-0.000000001, 0, 10));
}

TEST(GeneratorDisplayRulesTest, PreviewOfPulseIsAShiftedSquareOfWidthTimesFrequency)
{
    TGeneratorPreviewInput in;
    in.SignalType = TGeneratorSignalType::gstPulse;
    in.Amplitude = 2;
    in.Offset = 0.5;
    in.Width = 1e-4;
    in.Frequency = 1000;
    const TGeneratorPreviewUpdate u = GeneratorPreviewUpdate(in, TSettingMask::All(), false);
    EXPECT_EQ(u.BlockType, TSignalTypeSoft::ssBlock);
    EXPECT_DOUBLE_EQ(*u.BlockAmplitude, 1);
    // The pulse runs from 0.5 to 2.5, so as a square it swings by 1 around 0.5 + 2 / 2 = 1.5.
    EXPECT_DOUBLE_EQ(*u.BlockOffset, 1.5);
    // The share of the period spent high: 1e-4 * 1000 = 0.1.
    EXPECT_DOUBLE_EQ(*u.Symmetry, 0.1);
    EXPECT_TRUE(u.LoadArbitrary);
    EXPECT_TRUE(u.Involved);

    in.Width = 1e-9;
    // The product would be 1e-9 * 1000 = 1e-6, which is raised to the lower limit of 0.0002.
    EXPECT_DOUBLE_EQ(*GeneratorPreviewUpdate(in, MaskOf({idx::Width}), false).Symmetry, 0.0002);
}

TEST(GeneratorDisplayRulesTest, PreviewFollowsOnlyWhatChanged)
{
    TGeneratorPreviewInput in;
    in.SignalType = TGeneratorSignalType::gstDC;
    in.Amplitude = 3;
    in.Offset = 1;
    in.Symmetry = 0.25;
    in.Phase = 90;
    in.OutputInvert = true;
    in.AmplitudeWritable = true;

    // DC shows as a sine of its amplitude and offset; inversion negates the amplitude.
    TGeneratorPreviewUpdate u = GeneratorPreviewUpdate(in, MaskOf({idx::SignalType}), false);
    EXPECT_EQ(u.BlockType, TSignalTypeSoft::ssSine);
    EXPECT_DOUBLE_EQ(*u.BlockAmplitude, -3);
    EXPECT_DOUBLE_EQ(*u.Gain, -3);
    EXPECT_DOUBLE_EQ(*u.OutputOffset, 1);
    EXPECT_DOUBLE_EQ(*u.Symmetry, 0.25);
    // The input holds a phase of 90, but Phase is not in the mask, so it is not passed on.
    // Symmetry is, because a change of signal type brings it along.
    EXPECT_FALSE(u.Phase.has_value());
    EXPECT_FALSE(u.Reconnect);

    // Inversion alone counts as an amplitude change only while the amplitude is writable.
    EXPECT_TRUE(GeneratorPreviewUpdate(in, MaskOf({idx::OutputInvert}), false).Gain.has_value());
    in.AmplitudeWritable = false;
    EXPECT_FALSE(GeneratorPreviewUpdate(in, MaskOf({idx::OutputInvert}), false).Gain.has_value());

    u = GeneratorPreviewUpdate(in, MaskOf({idx::Phase}), false);
    EXPECT_EQ(u.Phase, 90);
    EXPECT_FALSE(u.BlockType.has_value());
    EXPECT_FALSE(u.Symmetry.has_value());
    EXPECT_TRUE(u.Involved);

    // Switching the output does not touch the preview.
    EXPECT_FALSE(GeneratorPreviewUpdate(in, MaskOf({idx::OutputOn}), false).Involved);
}

TEST(GeneratorDisplayRulesTest, ArbitrarySwitchesThePathBothWays)
{
    TGeneratorPreviewInput in;
    in.SignalType = TGeneratorSignalType::gstArbitrary;
    TGeneratorPreviewUpdate u = GeneratorPreviewUpdate(in, MaskOf({idx::SignalType}), false);
    EXPECT_FALSE(u.BlockType.has_value());
    EXPECT_TRUE(u.ArbitraryInUse);
    EXPECT_TRUE(u.Reconnect);
    // The last argument tells whether the arbitrary path is already in use. If it is, choosing
    // arbitrary again needs no reconnection.
    EXPECT_FALSE(GeneratorPreviewUpdate(in, MaskOf({idx::SignalType}), true).Reconnect);

    in.SignalType = TGeneratorSignalType::gstTriangle;
    u = GeneratorPreviewUpdate(in, MaskOf({idx::SignalType}), true);
    EXPECT_EQ(u.BlockType, TSignalTypeSoft::ssTriangle);
    EXPECT_FALSE(u.ArbitraryInUse);
    // Leaving the arbitrary path needs a reconnection just as entering it does.
    EXPECT_TRUE(u.Reconnect);
}

} // namespace
} // namespace kelvara
