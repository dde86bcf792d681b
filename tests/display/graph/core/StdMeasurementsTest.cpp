/*
 * Checks the bookkeeping around the standard measurements rather than their computation. A member
 * is followed through its bit mask, file code, key and caption, then through the filter of what a
 * domain currently allows. After that come the bounds and unit of a result, its display text, and
 * the ini section that stores a selection. Expected masks and bounds are mostly literal numbers,
 * so a reordered enumeration or a changed table fails here instead of silently altering stored
 * data.
 */
#include "display/graph/core/StdMeasurements.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "display/graph/core/GraphCoreTestSupport.h"
#include "display/graph/core/StdMeasurementSettings.h"
#include "display/graph/core/StdMeasurementTexts.h"
#include "platform/rtl/TMemIniFile.h"
#include "support/CatalogueTexts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace kelvara {
namespace {

using test::nan;

// GoogleTest builds a fresh fixture object for each test, so every InitUnitTexts is paired with
// one DoneUnitTexts and no test depends on texts left by another.
class StdMeasurements : public ::testing::Test
{
protected:
    StdMeasurements()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
    }
    ~StdMeasurements() override { DoneUnitTexts(); }
};

TEST_F(StdMeasurements, Catalogue)
{
    using enum TStdMeasurement;
    // The two domains differ both ways: bit 18 is clear in 0x3FFBFFFF but set in 0x00040BBF, so
    // neither set contains the other.
    EXPECT_EQ(StdMeasurementsToMask(StdMeasurementsOfDomain[0]), 0x3FFBFFFFu);
    EXPECT_EQ(StdMeasurementsToMask(StdMeasurementsOfDomain[1]), 0x00040BBFu);
    // Bits that belong to no member are dropped on the way in, so a mask with all 32 bits set
    // comes back as the known members.
    EXPECT_EQ(StdMeasurementsToMask(StdMeasurementsFromMask(0xFFFFFFFF)), AllStdMeasurementsMask);

    std::set<std::int32_t> codes;
    std::set<std::u16string_view> keys;
    for (std::size_t i = 0; i < StdMeasurementCount; ++i) {
        const auto m = static_cast<TStdMeasurement>(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(StdMeasurementFromFileCode(StdMeasurementToFileCode(m)), m);
        codes.insert(StdMeasurementToFileCode(m));
        keys.insert(StdMeasurementKeys[i]);
        EXPECT_FALSE(StdMeasurementCaption(m).empty());
        // A member's own flag is part of its work mask (smMin and smMax use 0x80, 0x100).
        const std::uint32_t own = m == smMin ? 0x80 : m == smMax ? 0x100 : 1u << i;
        EXPECT_NE(StdMeasurementWorkMasks[i] & own, 0u);
    }
    // The sets swallow duplicates, so a size equal to the member count proves that no two members
    // share a file code or a key.
    EXPECT_EQ(codes.size(), StdMeasurementCount);
    EXPECT_EQ(keys.size(), StdMeasurementCount); // each duty cycle has a key of its own
    // Unknown codes read as smMean instead of failing, and a value outside the enumeration is
    // written as code 4.
    EXPECT_EQ(StdMeasurementFromFileCode(30), smMean);
    EXPECT_EQ(StdMeasurementFromFileCode(-1), smMean);
    EXPECT_EQ(StdMeasurementToFileCode(static_cast<TStdMeasurement>(30)), 4);
    EXPECT_EQ(StdMeasurementCaption(smRightMinLeft),
              StdMeasurementCaption(smRight) + u" - " + StdMeasurementCaption(smLeft));
    EXPECT_EQ(StdMeasurementCaption(smMaxMinMin),
              StdMeasurementCaption(smMax) + u" - " + StdMeasurementCaption(smMin));

    // The preset text shows that an unknown domain leaves the caption untouched; a caller has to
    // initialise it.
    WideString caption = u"kept";
    DomainCaption(static_cast<TDomain>(7), caption);
    EXPECT_EQ(caption, u"kept");
    DomainCaption(TDomain::dmTime, caption);
    EXPECT_EQ(caption, UITexts.GetItem(0x1000AE));
    EXPECT_FALSE(caption.empty());

    // 0xC980 includes 0x80 and 0x100, the flags of smMin and smMax, although neither was
    // requested: a work mask can cover more than the members asked for.
    EXPECT_EQ(StdMeasurementsWorkMask({smPeriod, smMean}), 0x0000C980u);
}

TEST_F(StdMeasurements, CurrentlyAllowed)
{
    using enum TStdMeasurement;
    const TStdMeasurements all = TStdMeasurements::All();
    // With the four flags off, the low seven bits leave the time domain's set, giving 0x3FFBFF80.
    // Turning on the second and third flag brings the whole domain back.
    EXPECT_EQ(CurrentlyAllowedStdMeasurements(all, TDomain::dmTime, false, false, false, false),
              StdMeasurementsFromMask(0x3FFBFFFF & ~0x7Fu));
    EXPECT_EQ(CurrentlyAllowedStdMeasurements(all, TDomain::dmTime, false, true, true, false),
              StdMeasurementsOfDomain[0]);
    // smRMS is requested but dropped in the frequency domain, while smLeft stays with just the
    // first flag on.
    EXPECT_EQ(CurrentlyAllowedStdMeasurements(
                  {smTHD, smRMS, smLeft}, TDomain::dmFrequency, true, false, false, false),
              (TStdMeasurements{smTHD, smLeft}));
}

TEST_F(StdMeasurements, HorizontalCursorValues)
{
    using enum TStdMeasurement;
    // Positions are fractions counted down from the upper bound: 10 - 0.25 * 20 = 5 for the top
    // cursor and 10 - 0.75 * 20 = -5 for the bottom one, hence a difference of 10.
    EXPECT_DOUBLE_EQ(ComputeHorizontalCursorValue(smTop, true, -10, 10, 0.25, 0.75), 5);
    EXPECT_DOUBLE_EQ(ComputeHorizontalCursorValue(smBottom, true, -10, 10, 0.25, 0.75), -5);
    EXPECT_DOUBLE_EQ(ComputeHorizontalCursorValue(smTopMinBottom, true, -10, 10, 0.25, 0.75), 10);
    EXPECT_TRUE(std::isnan(ComputeHorizontalCursorValue(smTop, false, -10, 10, 0.25, 0.75)));
    EXPECT_TRUE(std::isnan(ComputeHorizontalCursorValue(smTop, true, nan, 10, 0.25, 0.75)));
}

TEST_F(StdMeasurements, BoundsAndUnits)
{
    using enum TStdMeasurement;
    // A span of 20 V and 1000 samples at 1000 Hz, which is one second of data; the bounds below
    // follow from these numbers.
    TMeasurementSourceInfo source;
    source.Unit = u"V";
    source.MinVal = -10;
    source.MaxVal = 10;
    source.SampleFrequency = 1000;
    source.DataSize = 1000;
    struct Case
    {
        TStdMeasurement m;
        TBounds bounds;
        WideString unit;
    };
    for (const Case &c : {
             // The steepest slope is the full 20 V within one sample, 20 * 1000 = 20000 V/s.
             // Frequency ends at half the sample rate, and one second of that allows 500 periods.
             // Power peaks at 10² / 600 W, about 166.7 mW or 22.2 dBm.
             Case{smSlope, {-20000, 20000}, u"V/s"},
             Case{smFrequency, {0, 500}, u"Hz"},
             Case{smPeriod, {0, 1}, u"s"},
             Case{smRiseTime, {0, 1}, u"s"},
             Case{smPeriodCount, {0, 500}, u""},
             Case{smEdgeCountFalling, {0, 500}, u""},
             Case{smRMS, {0, 10}, u"V"},
             Case{smVariance, {0, 100}, u"V²"},
             Case{smMaxMinMin, {0, 20}, u"V"},
             Case{smRightMinLeft, {-20, 20}, u"V"},
             Case{smPower, {0, 100.0 / 600}, u"W"},
             Case{smDutyCycle, {0, 100}, u"%"},
             Case{smDBm, {-500, 10 * std::log10(1000 * 100.0 / 600)}, u"dBm"},
         }) {
        SCOPED_TRACE(static_cast<int>(c.m));
        const TBounds b = MeasurementValueBounds(c.m, source, 600);
        EXPECT_DOUBLE_EQ(b.rLow, c.bounds.rLow);
        EXPECT_DOUBLE_EQ(b.rHigh, c.bounds.rHigh);
        EXPECT_EQ(MeasurementUnit(c.m, source), c.unit);
    }
    // The record's length cannot be computed without a sample frequency.
    source.SampleFrequency = 0;
    // Here {0, 1} is a fallback, not the one-second length that gave the same numbers in the table
    // above.
    EXPECT_EQ(MeasurementValueBounds(smPeriod, source, 600), (TBounds{0, 1}));
    // A logarithmic source's unit gets the function prefix; a difference of two levels is
    // a ratio in decibels, also per time.
    source.Logarithmic = true;
    EXPECT_EQ(MeasurementUnit(smMean, source), UnitDecibel + u"V");
    // The second source does not set Logarithmic; its dBm unit alone is enough to have its values
    // treated as levels.
    for (const TMeasurementSourceInfo &levels : {source, TMeasurementSourceInfo{.Unit = u"dBm"}}) {
        SCOPED_TRACE(WideToUtf8(levels.Unit));
        EXPECT_EQ(MeasurementUnit(smMax, levels), levels.Logarithmic ? u"dBV" : u"dBm");
        for (const TStdMeasurement m : {smMaxMinMin, smRightMinLeft, smTopMinBottom}) {
            EXPECT_EQ(MeasurementUnit(m, levels), UnitDecibel);
        }
        EXPECT_EQ(MeasurementUnit(smSlope, levels), UnitDecibel + u"/s");
    }
}

TEST_F(StdMeasurements, ValueAndUnitTexts)
{
    using enum TStdMeasurement;
    TMeasurementSourceInfo volts;
    volts.Unit = u"V";
    volts.Resolution = 8;
    volts.MinVal = -10;
    volts.MaxVal = 10;
    for (bool autoDigits : {false, true}) {
        SCOPED_TRACE(autoDigits);
        // NaN becomes a dash and keeps the unit without a prefix. Counts print as whole numbers,
        // 1500 rather than 1.5 k, and an empty unit leaves no trailing space.
        EXPECT_EQ(GetValueStr(nan, smMean, volts, autoDigits), u"-");
        EXPECT_EQ(GetUnitStr(nan, smMean, volts, u"V", autoDigits), u"V");
        EXPECT_EQ(GetValueUnitStr(nan, smMean, volts, u"V", autoDigits), u"- V");
        EXPECT_EQ(GetValueStr(1500, smPeriodCount, volts, autoDigits), u"1500");
        EXPECT_EQ(GetUnitStr(1500, smPeriodCount, volts, u"", autoDigits), u"");
        EXPECT_EQ(GetValueUnitStr(1500, smEdgeCountRising, volts, u"", autoDigits), u"1500");
        // A rate of 5000 V/s is 5 V/ms.
        EXPECT_EQ(GetUnitStr(5000, smSlewRate, volts, u"V/s", autoDigits), u"V/ms");
        EXPECT_EQ(GetValueStr(std::numeric_limits<double>::infinity(), smMean, volts, autoDigits),
                  u"INF");
    }
    EXPECT_EQ(GetValueUnitStr(0.0125, smMean, volts, u"V", false), u"12.500 mV");
    EXPECT_EQ(GetValueStr(12.5, smFrequency, volts, true), u"12.500");
    // A value in the source's own unit gets its digits from the source's resolution and range when
    // autoDigits is on; the frequency above keeps three decimals regardless.
    EXPECT_EQ(GetValueStr(0.0125, smMean, volts, true),
              FloatToStrForResolution(0.0125, 8, -10, 10, true));
    // Duty cycles take no prefix: fixed-point digits.
    EXPECT_EQ(GetValueUnitStr(30, smDutyCycle, volts, u"%", true), u"30.000 %");
    // The prefix of a rate goes to the time below the fraction bar, so a larger value gives a
    // smaller time unit: 5000 per s is 5 per ms.
    EXPECT_EQ(GetUnitStr(5000, smSlope, volts, u"s", false), u"ms");
    TMeasurementSourceInfo rate = volts;
    rate.Unit = u"V/s";
    // When the source's unit is itself a rate, its mean is printed unscaled, unlike smSlewRate
    // above, where V/s turns into V/ms.
    EXPECT_FALSE(MeasurementTakesPrefix(smMean, rate));
    EXPECT_EQ(GetValueStr(1234.5, smMean, rate, false), u"1234.500");
}

TEST_F(StdMeasurements, SettingsKeys)
{
    using enum TStdMeasurement;
    TMemIniFile ini;
    // The text covers one key of each kind: set, cleared and unreadable. The key of smMaxMinMin is
    // absent.
    ini.SetText(u"[Measurements]\nSignalDutyCycle=1\nRMS=0\nMean=x\n");
    const TStdMeasurements read =
        ReadStdMeasurements(ini, u"Measurements", {smRMS, smMean, smMaxMinMin});
    // SignalDutyCycle=1 without an inverted key switches on both duty cycles. RMS=0 overrides the
    // default, while the unreadable Mean and the absent smMaxMinMin keep theirs.
    EXPECT_EQ(read, (TStdMeasurements{smDutyCycle, smDutyCycleInverted, smMean, smMaxMinMin}));

    TMemIniFile written;
    // The last argument names members to leave out: Left gets no key, whereas the other unselected
    // members are written as 0.
    WriteStdMeasurements(written, u"M", {smDutyCycleInverted}, {smLeft});
    EXPECT_EQ(written.ReadString(u"M", u"SignalDutyCycleInverted", u""), u"1");
    EXPECT_EQ(written.ReadString(u"M", u"SignalDutyCycle", u""), u"0");
    EXPECT_FALSE(written.ValueExists(u"M", u"Left"));
    EXPECT_EQ(written.ReadSection(u"M").size(), StdMeasurementCount - 1);
    EXPECT_EQ(written.ReadSection(u"M").front(), u"Right");
    // Written zeros count as answers, so the default smRMS is not used. With the inverted key
    // present, SignalDutyCycle=0 decides for smDutyCycle alone.
    EXPECT_EQ(ReadStdMeasurements(written, u"M", {smRMS}), (TStdMeasurements{smDutyCycleInverted}));
}

} // namespace
} // namespace kelvara
