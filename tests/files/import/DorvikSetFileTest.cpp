/*
 * Checks how the text of a setting file becomes a TDorvikSetPlan, and the small conversions this
 * rests on, with neither a file nor an instrument. Plan parses the text, gives ReadDorvikSetPlan a
 * range of 4.0 for each channel of the instrument and returns the plan, whose fields the tests
 * compare. The first tests take tables, ratios and ranges alone; later ones follow whole texts to
 * channels, references, cursors and comments. The tests share no state, so their order does not
 * matter.
 */
#include "files/import/DorvikSetFile.h"

#include "platform/rtl/TMemIniFile.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

TMemIniFile Ini(std::u16string_view text)
{
    TMemIniFile ini;
    ini.SetText(text);
    return ini;
}

TDorvikSetPlan Plan(std::u16string_view text,
                    std::int32_t channels = 2,
                    bool settingsOnly = false,
                    bool withGraph = true)
{
    return ReadDorvikSetPlan(
        Ini(text), std::vector<double>(std::size_t(channels), 4.0), settingsOnly, withGraph);
}

std::vector<bool> UsedOf(const TDorvikSetPlan &plan)
{
    std::vector<bool> used;
    for (const TDorvikChannelPlan &channel : plan.Channels) {
        used.push_back(channel.Used);
    }
    return used;
}

std::vector<bool> RefsOf(const TDorvikSetPlan &plan)
{
    std::vector<bool> refs;
    for (const TDorvikChannelPlan &channel : plan.Channels) {
        refs.push_back(channel.RefUsed);
    }
    return refs;
}

// All are shown, so that MeasureMode alone decides which are used. The text opens sections of its
// own and so goes after the keys of the section before it.
constexpr std::u16string_view FourShownChannels = u"[Ch1]\nShowChannel=1\n[Ch2]\nShowChannel=1\n"
                                                  u"[Ch3]\nShowChannel=1\n[Ch4]\nShowChannel=1\n";

TEST(DorvikSetFileTest, TablesOfDevicesTriggerSourcesKindsAndMeasurements)
{
    EXPECT_EQ(DorvikDeviceOf(u"transient RECORDER"), TDorvikDevice::dvTransientRecorder);
    EXPECT_EQ(DorvikDeviceOf(u"None"), TDorvikDevice::dvNone);
    EXPECT_EQ(DorvikDeviceSection(TDorvikDevice::dvVoltmeter), u"Oscilloscope");
    EXPECT_EQ(DorvikCommentPrefix(TDorvikDevice::dvSpectrumAnalyzer), u"SpectrumMemo ");
    EXPECT_EQ(DorvikReadoutPrefix(TDorvikDevice::dvTransientRecorder),
              u"TRANS CURSOR READOUT Channel ");

    struct TCase
    {
        std::u16string_view Text;
        std::uint64_t SourceOR;
        std::uint64_t SourceAND;
    };
    // One bit per channel: Ch4 is bit 3, so 8, and both "And" and "or" take the bits of Ch1 and
    // Ch2, which make 3. An unknown name falls back to Ch1, while NeverTrig sets no bit at all.
    for (const TCase &c : {TCase{u"And", 0, 3},
                           TCase{u"or", 3, 0},
                           TCase{u"Ch4", 8, 0},
                           TCase{u"External", 0x8000000000000000, 0},
                           TCase{u"GenStop", 0x0400000000000000, 0},
                           TCase{u"NeverTrig", 0, 0},
                           TCase{u"Somewhere", 1, 0}}) {
        SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
        const TDorvikTriggerSource source = DorvikTriggerSourceOf(c.Text);
        EXPECT_EQ(std::uint64_t(source.SourceOR), c.SourceOR);
        EXPECT_EQ(std::uint64_t(source.SourceAND), c.SourceAND);
    }
    EXPECT_EQ(DorvikTriggerKindOf(u"OutWindow"), 3u);
    EXPECT_EQ(DorvikTriggerKindOf(u"falling"), 1u);
    EXPECT_EQ(DorvikTriggerKindOf(u"Glitch"), 0u);

    const TStdMeasurements duty = DorvikMeasurementsOfKey(u"duty cycle");
    EXPECT_TRUE(duty.Contains(TStdMeasurement::smDutyCycle));
    EXPECT_TRUE(duty.Contains(TStdMeasurement::smDutyCycleInverted));
    EXPECT_EQ(DorvikMeasurementsOfKey(u"Peak-Peak"),
              TStdMeasurements{TStdMeasurement::smMaxMinMin});
    EXPECT_EQ(DorvikMeasurementsOfKey(u"Loudness"), TStdMeasurements{});
    EXPECT_EQ(DorvikMeasurementKey(TStdMeasurement::smEdgeCountFalling), u"EdgeCountFalling");
}

TEST(DorvikSetFileTest, TriggerLevelsAreRatiosOfTheSensitivityWithDefaultsForNonNumbers)
{
    // The level is a share of the whole range from -0.2 to 0.2 with zero in the middle: 0.1 / 0.4
    // + 0.5 = 0.75. The hysteresis is a width without that middle: 0.05 / 0.4 = 0.125. Words in
    // place of a number give 0.5 and 0.0625.
    EXPECT_DOUBLE_EQ(DorvikTriggerLevel(u"0.1", 0.2), 0.75);
    EXPECT_DOUBLE_EQ(DorvikTriggerHysteresis(u"0.05", 0.2), 0.125);
    EXPECT_DOUBLE_EQ(DorvikTriggerLevel(u"AutoLevelPeakPeak", 0.2), 0.5);
    EXPECT_DOUBLE_EQ(DorvikTriggerHysteresis(u"AutoHystPeakPeak", 0.2), 0.0625);
    // A sensitivity of 0 or below would divide by zero: the defaults.
    EXPECT_DOUBLE_EQ(DorvikTriggerLevel(u"0.1", 0), 0.5);
    EXPECT_DOUBLE_EQ(DorvikTriggerHysteresis(u"0.05", -1), 0.0625);
    // The share before the trigger: (1000 - 800) / 1000. More post samples than the record has, or
    // a record of length 0, give 0.
    EXPECT_DOUBLE_EQ(DorvikPreSamples(800, 1000), 0.2);
    EXPECT_DOUBLE_EQ(DorvikPreSamples(512, 100), 0);
    EXPECT_DOUBLE_EQ(DorvikPreSamples(512, 0), 0);
}

TEST(DorvikSetFileTest, RangesFallBackToTheWholeWidthWhereTheyCannotBeComputed)
{
    // The low end is 64 of half the 512 values, 0.25, and a factor of 2 shows half the width, up
    // to 0.75.
    const TDorvikRange spectrum = DorvikScrollRange(true, 64, 2, 512, 512);
    EXPECT_DOUBLE_EQ(spectrum.Low, 0.25);
    EXPECT_DOUBLE_EQ(spectrum.High, 0.75);
    // Outside a spectrum the whole record counts: 100 / 1000 = 0.1, and a factor of 4 shows a
    // quarter, up to 0.35.
    const TDorvikRange time = DorvikScrollRange(false, 100, 4, 1000, 0);
    EXPECT_DOUBLE_EQ(time.Low, 0.1);
    EXPECT_DOUBLE_EQ(time.High, 0.35);
    // With sensitivity 1, offset 0.5 and gain 2 the divisor is 2 * 1 * 2 = 4: (-1 - 0.5) / 4 + 0.5
    // = 0.125 and (1 - 0.5) / 4 + 0.5 = 0.625.
    const TDorvikRange axis = DorvikAxisRange(1, 0.5, 2);
    EXPECT_DOUBLE_EQ(axis.Low, 0.125);
    EXPECT_DOUBLE_EQ(axis.High, 0.625);
    // Each of these has a zero where the calculation divides, and gets the whole width from 0 to
    // 1.
    for (const TDorvikRange &r : {DorvikScrollRange(true, 64, 2, 512, 0),
                                  DorvikScrollRange(false, 1, 0, 512, 512),
                                  DorvikAxisRange(0, 0, 1),
                                  DorvikAxisRange(1, 0, 0)}) {
        EXPECT_EQ(r.Low, 0);
        EXPECT_EQ(r.High, 1);
    }
}

TEST(DorvikSetFileTest, MeasureModeSelectsTheChannels)
{
    struct TCase
    {
        std::u16string_view Mode;
        std::int32_t Channels;
        std::vector<bool> Used;
    };
    // XY and Chop take the first two channels. In the last case the file names four and the
    // instrument has two, so the plan ends at two, while FileChannels stays 4.
    for (const TCase &c : {TCase{u"Ch2", 2, {false, true}},
                           TCase{u"Ch1Ch3", 4, {true, false, true, false}},
                           TCase{u"Chop", 4, {true, true, false, false}},
                           TCase{u"XY", 4, {true, true, false, false}},
                           TCase{u"Ch1Ch2Ch3Ch4", 2, {true, true}}}) {
        SCOPED_TRACE(std::string(c.Mode.begin(), c.Mode.end()));
        const TDorvikSetPlan plan =
            Plan(u"[Common]\nActive device=Oscilloscope\n[Mode]\nMeasureMode=" + WideString(c.Mode)
                     + u"\n" + WideString(FourShownChannels),
                 c.Channels);
        EXPECT_EQ(plan.Result, 0u);
        EXPECT_EQ(plan.FileChannels, 4);
        EXPECT_EQ(UsedOf(plan), c.Used);
    }
}

TEST(DorvikSetFileTest, IncompatibleFilesAndFilesWithoutChannelsStopEarly)
{
    EXPECT_EQ(Plan(u"").Result, DorvikImportNotCompatible);
    EXPECT_EQ(Plan(u"[Common]\nActive device=Plotter\n").Result, DorvikImportNotCompatible);
    // A record length below 1 leaves nothing to size records or cursors by.
    EXPECT_EQ(Plan(u"[Common]\nActive device=Oscilloscope\n[Horizontal]\nRecordLength=0\n"
                   u"[Mode]\nMeasureMode=Ch1\n")
                  .Result,
              DorvikImportNotCompatible);
    // "None" answers alone, even when the old instrument was measuring.
    EXPECT_EQ(
        Plan(u"[Common]\nActive device=Oscilloscope\n[Mode]\nAcquisitionMode=Continuous\n").Result,
        DorvikImportNoChannels);
    EXPECT_EQ(Plan(u"[Common]\nActive device=Oscilloscope\n[Mode]\nAcquisitionMode=OneShot\n"
                   u"MeasureMode=Ch1\n")
                  .Result,
              DorvikImportMeasuring);
}

TEST(DorvikSetFileTest, ChannelSettingsAndUnitConversion)
{
    const TDorvikSetPlan plan =
        Plan(u"[Common]\nActive device=Oscilloscope\n[Mode]\nMeasureMode=Ch1Ch2\n"
             u"[Trigger]\nCh1 Level=0.1\nCh1 rHysteresis=0.05\nKind=Falling\nSource=And\n"
             u"[Horizontal]\nRecordLength=1000\nPostSamples=5000\n"
             u"[Ch1]\nShowChannel=1\nCoupling=DC\nSensitivity=0.2\nProbe x10=1\nAutoRanging=0\n"
             u"UnitsGain=2\nInvert=On\nUnitsOffset=1\nUnits=A\nOffset=0.1\nGain=2\n"
             u"[Ch2]\nShowChannel=0\nSensitivity=0.5\n");
    ASSERT_EQ(plan.Count, 2);
    const TDorvikChannelPlan &ch1 = plan.Channels[0];
    EXPECT_FALSE(ch1.CouplingAC);
    EXPECT_DOUBLE_EQ(ch1.Sensitivity, 0.2);
    EXPECT_FALSE(ch1.AutoRanging);
    EXPECT_EQ(ch1.ProbeGain, 10);
    EXPECT_DOUBLE_EQ(ch1.TriggerLevel, 0.75);
    EXPECT_DOUBLE_EQ(ch1.TriggerHysteresis, 0.125);
    // Invert flips the sign of the gain and leaves the offset as it is.
    EXPECT_EQ(ch1.UnitsGain, -2);
    EXPECT_EQ(ch1.UnitsOffset, 1);
    EXPECT_EQ(ch1.Unit, u"A");
    // Offset 0.1 and gain 2 give -0.3 / 0.8 + 0.5 = 0.125, with 0.8 as 2 * 0.2 * 2.
    EXPECT_DOUBLE_EQ(ch1.AxisRange.Low, (-0.2 - 0.1) / 0.8 + 0.5);
    // Not shown: unused, and its sensitivity stays the instrument's range.
    EXPECT_FALSE(plan.Channels[1].Used);
    EXPECT_EQ(plan.Channels[1].Sensitivity, 4.0);
    EXPECT_EQ(plan.TriggerKind, 1u);
    EXPECT_EQ(plan.TriggerSource.SourceAND, 3);
    EXPECT_EQ(plan.DataSize, 1000);
    EXPECT_FALSE(plan.StreamMode);
    // Post samples beyond the record are cut to it.
    EXPECT_EQ(plan.PostSamples, 1000);
}

TEST(DorvikSetFileTest, TransientRecordersStreamATenthOfASecond)
{
    // A tenth of a second at 1000 Hz is 100 records. At 10 Hz it would be one, which is raised to
    // the smallest size of 2; a negative or unreadable frequency ends there as well.
    for (const auto &[frequency, size] :
         {std::pair<std::u16string_view, std::int64_t>{u"1000", 100},
          {u"10", 2},
          {u"-5", 2},
          {u"fast", 2}}) {
        const TDorvikSetPlan plan = Plan(u"[Common]\nActive device=Transient recorder\n"
                                         u"[Mode]\nMeasureMode=Ch1\n[Horizontal]\nSampleFrequency="
                                         + WideString(frequency) + u"\n");
        EXPECT_TRUE(plan.StreamMode);
        EXPECT_EQ(plan.DataSize, size);
    }
    EXPECT_FALSE(Plan(u"[Common]\nActive device=Transient recorder\n[Mode]\nMeasureMode=Ch1\n"
                      u"[Horizontal]\nSampleFrequency=0\n")
                     .SampleFrequency.has_value());
}

TEST(DorvikSetFileTest, ReferencesFollowReferenceModeAndTheKindOfFile)
{
    const std::u16string_view osc = u"[Common]\nActive device=Oscilloscope\n[Ch1]\nShowChannel=1\n"
                                    u"[Ch2]\nShowChannel=1\n";
    EXPECT_EQ(RefsOf(Plan(WideString(osc) + u"[Mode]\nMeasureMode=Ch1Ch2\nReferenceMode=Ref2\n")),
              (std::vector<bool>{false, true}));
    // A reference is taken only with its channel: Both asks for two, but Ch1 is not measured.
    EXPECT_EQ(RefsOf(Plan(WideString(osc) + u"[Mode]\nMeasureMode=Ch2\nReferenceMode=Both\n")),
              (std::vector<bool>{false, true}));
    // One reference of an XY pair brings the other.
    EXPECT_EQ(RefsOf(Plan(WideString(osc) + u"[Mode]\nMeasureMode=XY\nReferenceMode=Ref2\n")),
              (std::vector<bool>{true, true}));
    // Reading the settings only, or having no graph, drops the references.
    EXPECT_EQ(RefsOf(Plan(WideString(osc) + u"[Mode]\nMeasureMode=Ch1Ch2\nReferenceMode=Both\n",
                          2,
                          /*settingsOnly=*/true)),
              (std::vector<bool>{false, false}));
    EXPECT_EQ(RefsOf(Plan(WideString(osc) + u"[Mode]\nMeasureMode=Ch1Ch2\nReferenceMode=Both\n",
                          2,
                          false,
                          /*withGraph=*/false)),
              (std::vector<bool>{false, false}));
    EXPECT_EQ(RefsOf(Plan(u"[Common]\nActive device=Spectrum analyzer\n[Ch1]\nShowChannel=1\n"
                          u"[Mode]\nMeasureMode=Ch1\nReferenceMode=Both\n")),
              (std::vector<bool>{false, false}));
    // The voltmeter makes the plan settings only by itself; the caller did not ask for it.
    const TDorvikSetPlan voltmeter =
        Plan(u"[Common]\nActive device=Voltmeter\n[Ch1]\nShowChannel=1\n[Mode]\nMeasureMode=Ch1\n");
    EXPECT_TRUE(voltmeter.SettingsOnly);
}

TEST(DorvikSetFileTest, CursorsReadoutsAndMeterMeasurements)
{
    const TDorvikSetPlan plan =
        Plan(u"[Common]\nActive device=Voltmeter\n[Mode]\nMeasureMode=Ch1Ch2\nMathMode=ch2minch1\n"
             u"[Ch1]\nShowChannel=1\n[Ch2]\nShowChannel=1\n[Horizontal]\nRecordLength=100\n"
             u"[Oscilloscope]\nCursorType=Small\nLeftCursorSampleNrCh1=25\n"
             u"[SCOPE CURSOR READOUT Channel 0]\nDuty cycle=1\nMean=0\n"
             u"[SCOPE CURSOR READOUT Channel 1]\nTrue RMS=1\n"
             u"[SCOPE CURSOR READOUT Channel 2]\nMaximum=1\n"
             u"[Voltmeter display 1,1]\nMeasurement=Frequency\n"
             u"[Voltmeter display 3,2]\nMeasurement=Nothing known\n"
             u"[Voltmeter display 2,3]\nMeasurement=Mean\n");
    EXPECT_TRUE(plan.ShowVCursors);
    // Sample 25 of 100. The right cursor has no key and goes to the last sample, 99 of 100.
    EXPECT_DOUBLE_EQ(plan.Cursor0, 0.25);
    EXPECT_DOUBLE_EQ(plan.Cursor1, 0.99);
    // Duty cycle brings its inverse along, and Mean=0 is switched off. Maximum stands under
    // channel 2, beyond the two channels 0 and 1, and does not count.
    EXPECT_EQ(plan.ReadoutMeasurements,
              (TStdMeasurements{TStdMeasurement::smDutyCycle,
                                TStdMeasurement::smDutyCycleInverted,
                                TStdMeasurement::smRMS}));
    EXPECT_EQ(plan.VoltmeterMeasurements, TStdMeasurements{TStdMeasurement::smFrequency});
    EXPECT_EQ(plan.MathMask, 1u);
    // Math needs both channels, so on an instrument with one the mask stays unset.
    EXPECT_FALSE(Plan(u"[Common]\nActive device=Oscilloscope\n[Mode]\nMeasureMode=Ch1\n"
                      u"MathMode=Ch1plusCh2\n",
                      1)
                     .MathMask.has_value());
}

TEST(DorvikSetFileTest, CommentsKeepTheirLinesAndPlaceOnTheGraph)
{
    const TDorvikSetPlan plan =
        Plan(u"[Common]\nActive device=Oscilloscope\n[Mode]\nMeasureMode=Ch1\n"
             u"[Oscilloscope]\nPrevious width=200\nPrevious height=100\n"
             u"[ScopeMemo 1]\nLine 1=*Hello\nLine 2=*World\nLine 4=*unreached\nShape left=100\n"
             u"Shape top=50\nShape=1\nLine start point=3\nLine width=10\nLine height=-20\n"
             u"[ScopeMemo 2]\n[ScopeMemo 4]\nLine 1=xnot read\n");
    ASSERT_EQ(plan.Comments.size(), 2u);
    EXPECT_EQ(plan.Comments[0].Lines, (std::vector<WideString>{u"Hello", u"World"}));
    EXPECT_TRUE(plan.Comments[1].Lines.empty());

    // Every character 6 pixels wide, every line 10 high.
    const TDorvikTextMeasurer measurer{
        [](std::u16string_view text) { return std::int32_t(text.size()) * 6; },
        [](std::u16string_view) { return 10; }};
    // The area is 400 by 200 pixels and the old window was 200 by 100, so positions double. Both
    // lines have five characters, so the text is 5 * 6 = 30 wide.
    const TRect draw{10, 20, 410, 220};
    const TDorvikCommentPlace place =
        DorvikCommentPlace(plan.Comments[0], measurer, draw, 200, 100);
    EXPECT_EQ(place.Text, u"Hello\nWorld");
    // w = 31, h = 24; shape 1 keeps the size.
    EXPECT_EQ(place.Width, 31 + 1 + 4);
    EXPECT_EQ(place.Height, 24 + 1 + 8);
    // X and Y come to 226 and 132, the scaled position plus half the size; 25 / 2 is cut to 12.
    EXPECT_EQ(place.X, 10 + 400 * 100 / 200 + 32 / 2);
    EXPECT_EQ(place.Y, 20 + 200 * 50 / 100 + 25 / 2);
    // From the right side (129, 61) on by (10, -20), scaled by 2.
    ASSERT_TRUE(place.PointerEnd.has_value());
    // The end comes to 278 and 82. Unlike X and Y, it does not include the left and top of the
    // area.
    EXPECT_EQ(place.PointerEnd->X, (129 + 10) * 2);
    EXPECT_EQ(place.PointerEnd->Y, (61 - 20) * 2);

    TDorvikComment round = plan.Comments[0];
    round.Shape = 4;
    // An old width of 0 leaves nothing to scale by, so both coordinates are -1, even though the
    // height is known, and the pointer is left out.
    const TDorvikCommentPlace wide = DorvikCommentPlace(round, measurer, draw, 0, 100);
    EXPECT_EQ(wide.Width, 46 + 1 + 4); // 46.5 rounds to even
    EXPECT_EQ(wide.Height, 29 + 1 + 8);
    EXPECT_EQ(wide.X, -1);
    EXPECT_EQ(wide.Y, -1);
    EXPECT_FALSE(wide.PointerEnd.has_value());
}

TEST(DorvikSetFileTest, TheMeasurementTimeIsZeroForSettingsAndNeverZeroOtherwise)
{
    TDorvikSetPlan plan;
    plan.SettingsOnly = true;
    plan.MeasureMoment = u"2020-01-02 03:04:05";
    // For settings only, neither the moment nor the time passed in counts.
    EXPECT_EQ(plan.MeasurementTime(500), 0);
    plan.SettingsOnly = false;
    // Days and the part of a day: 03:04:05 is 11045 of 86400 seconds, about 0.1278. The tolerance
    // is just under 9 seconds.
    EXPECT_NEAR(plan.MeasurementTime(500), 43832.1278, 1e-4);
    plan.MeasureMoment = u"yesterday";
    // A moment that cannot be read, or none, gives way to the time passed in; if that is 0 too,
    // the result is 1, because 0 is the answer for settings only.
    EXPECT_EQ(plan.MeasurementTime(500), 500);
    plan.MeasureMoment.clear();
    EXPECT_EQ(plan.MeasurementTime(0), 1);
}

TEST(DorvikSetFileTest, FileNamesOfTheImport)
{
    EXPECT_TRUE(IsDorvikSettingsOnlyFile(u"/a/b.set"));
    EXPECT_TRUE(IsDorvikSettingsOnlyFile(u"B.GEG"));
    EXPECT_FALSE(IsDorvikSettingsOnlyFile(u"b.dat"));
    EXPECT_EQ(DorvikDataFileName(u"/a/m.dat"), u"/a/m.dat");
    // Another ending is replaced by .DAT, while an existing .dat keeps its lower case.
    EXPECT_EQ(DorvikDataFileName(u"/a/m.xyz"), u"/a/m.DAT");
}

} // namespace
} // namespace kelvara
