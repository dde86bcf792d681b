/*
 * Checks the start values and access masks that InitializeSettings derives from a parsed
 * instrument description. TDescribedInstrument parses a text, sizes a store from the resulting
 * counts and fills it, and the tests then read settings by position, kind, group and index.
 * Position 0 is the instrument, followed by the channels and then the trigger inputs. In the
 * current and next groups, indices 0 and 1 hold bit masks of the readable and writable settings,
 * so many checks look at one bit instead of a value.
 */
#include "instruments/valid/InitialSettings.h"
#include "instruments/InstrumentTestValues.h"

#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TriggerTypes.h"
#include "instruments/valid/SampleClock.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;
namespace ch = channel_index;

using values::Hz;
using values::Cur;
using values::Next;
using values::Device;
using values::HW;
constexpr auto TR = THWTR::htTR;

// Trigger setting indices.
enum : int {
    // Numbering starts at 2 because 0 and 1 are the access masks. Some indices in the gaps, such
    // as 5, 7, 17 and 18, are used as plain numbers in the tests.
    Used = 2,
    PreSamples = 3,
    TrResolution = 4,
    Kind = 9,
    Kinds = 10,
    Level = 11,
    Hysteresis = 12,
    HoldOff = 14,
    ConditionTime = 16,
    Level2 = 19,
    Hysteresis2 = 20,
    Condition = 21,
    Conditions = 22,
    ConditionTime2 = 23,
    LevelMode = 24,
    HysteresesSymmetrical = 25,
};

// Parsing and filling both happen in the constructor, so a const object is ready to be queried.
// The texts can be a bare model name or INI sections.
struct TDescribedInstrument
{
    explicit TDescribedInstrument(std::u16string_view text)
        : D(ParseInstrumentDescription(text))
        , Store(D.FNumChannels, D.FTriggerInputCount)
    {
        InitializeSettings(D, Store);
    }

    // The index is an int so that the trigger enum, the converted ins and ch constants and plain
    // numbers can all be passed. The cast to the typed index is made here.
    std::int64_t Value(std::int32_t position, THWTR kind, TSettingsGroupEx g, int index) const
    {
        return Store.Value(position, kind, g, static_cast<TSettingIndex>(index));
    }
    // Reads the mask at index 0 and tests the bit with the setting's own number: index 4 tests
    // 0x10. The cast to unsigned keeps the shift free of sign extension when bit 63 is set. The
    // group defaults to the next one, where changes are made.
    bool Readable(std::int32_t position, THWTR kind, int index, TSettingsGroupEx g = Next) const
    {
        return (static_cast<std::uint64_t>(Value(position, kind, g, 0)) >> index & 1) != 0;
    }
    // Works like Readable on the mask at index 1. The two are independent: a setting with a single
    // choice can be readable without being writable.
    bool Writable(std::int32_t position, THWTR kind, int index, TSettingsGroupEx g = Next) const
    {
        return (static_cast<std::uint64_t>(Value(position, kind, g, 1)) >> index & 1) != 0;
    }

    // Must stay declared before Store. Members are initialized in declaration order, and Store's
    // constructor reads the channel and input counts from D.
    TInstrumentDescription D;
    TValidSettingsStore Store;
};

// Makes a typed index usable with Value, Readable and Writable, which take an int.
int I(TSettingIndex index)
{
    return static_cast<int>(index);
}

TEST(InitialSettingsTest, DeviceGroupStartsAt123AndPendingChangesCoverEverySetting)
{
    const TDescribedInstrument x(u"CS31");
    for (std::int32_t p = 0; p < x.Store.PositionCount(); ++p) {
        for (const THWTR kind : {HW, TR}) {
            for (int i = 0; i < 64; ++i) {
                // ASSERT ends the test at the first wrong value, which avoids up to 64 messages
                // for one position.
                ASSERT_EQ(x.Value(p, kind, Device, i), 123) << p << " " << i;
            }
            // The current group has no pending changes after initialization.
            EXPECT_EQ(x.Store.ChangeSet(p, kind, Cur), 0u);
        }
        // The union of both states of the last argument gives the full set of native settings for
        // this position.
        const std::uint64_t native =
            x.Store.NativeSupports(p, HW, Next, false) | x.Store.NativeSupports(p, HW, Next, true);
        // Bits 12, 15 and 17 are pending as well, although the native masks need not contain them.
        // The comparison is for equality, so any further pending bit fails.
        const std::uint64_t extra = (std::uint64_t{1} << 12) | (1u << 15) | (1u << 17);
        EXPECT_EQ(x.Store.ChangeSet(p, HW, Next), native | extra);
        // For triggers the test asks only that these three bits are present. Masking with trExtra
        // leaves the other bits out of the comparison.
        const std::uint64_t trExtra = (1u << PreSamples) | (1u << TrResolution) | (1u << HoldOff);
        EXPECT_EQ(x.Store.ChangeSet(p, TR, Next) & trExtra, trExtra);
    }
}

TEST(InitialSettingsTest, InstrumentValues)
{
    const TDescribedInstrument a(u"CS11");
    for (const TSettingsGroupEx g : {Cur, Next}) {
        EXPECT_EQ(a.Value(0, HW, g, I(ins::ChannelCount)), 2);
        EXPECT_EQ(a.Value(0, HW, g, I(ins::Mode)), 2);
        EXPECT_EQ(a.Value(0, HW, g, I(ins::Resolution)), 12);
        // The count matches the list 8, 12, 14, 16 checked at the end of this loop, of which 12 is
        // the start value.
        EXPECT_EQ(a.Value(0, HW, g, I(ins::ResolutionCount)), 4);
        EXPECT_EQ(a.Value(0, HW, g, I(ins::ResolutionMode)), 2);
        EXPECT_EQ(a.Value(0, HW, g, I(ins::ClockSource)), 2);
        EXPECT_EQ(a.Value(0, HW, g, I(ins::ClockOutput)), 2);
        EXPECT_EQ(a.Value(0, HW, g, I(ins::FixedBaseSettings)), 3);
        // The automatic mode reaches 100 MHz at 8 bits.
        EXPECT_EQ(a.Value(0, HW, g, I(ins::SampleFrequency)), 100000000 * Hz);
        // Position 1 is the first channel, which carries the same sample frequency as the
        // instrument.
        EXPECT_EQ(a.Value(1, HW, g, I(ins::SampleFrequency)), 100000000 * Hz);
        EXPECT_EQ(a.Value(0, HW, g, I(ins::DataSize)), 5000);
        EXPECT_EQ(a.Value(0, HW, g, I(ins::DataSizeMax)), 131067);
        // 5000 samples at 100 MHz last 50 microseconds. The helper turns that into the stored
        // form, so the test does not depend on its unit.
        EXPECT_EQ(a.Value(0, HW, g, I(ins::MeasurementTime)),
                  MeasurementTimeFor(5000, 100000000 * Hz));
        EXPECT_EQ(a.Store.Resolutions(g), (std::vector<std::int64_t>{8, 12, 14, 16}));
    }
    EXPECT_EQ(a.Store.FSampleFrequencies, (std::vector<std::int64_t>{100000000 * Hz}));
    // Writable: Mode (both modes), Resolution, ResolutionMode, ClockSource; the external clock
    // has one frequency, the internal none: ClockSourceFrequency unreadable for now.
    EXPECT_TRUE(a.Writable(0, HW, I(ins::Mode)));
    EXPECT_TRUE(a.Writable(0, HW, I(ins::ResolutionMode)));
    EXPECT_TRUE(a.Writable(0, HW, I(ins::ClockSource)));
    EXPECT_FALSE(a.Writable(0, HW, I(ins::ClockOutput)));
    EXPECT_FALSE(a.Readable(0, HW, I(ins::ClockSourceFrequency)));
    // The same setting is writable in the next group but not in the current one.
    EXPECT_FALSE(a.Writable(0, HW, I(ins::ResolutionMode), Cur));
    EXPECT_TRUE(a.Readable(0, HW, I(ins::SampleFrequencyCount)));
    // The list count can be read for the next group but not for the current one.
    EXPECT_FALSE(a.Readable(0, HW, I(ins::SampleFrequencyCount), Cur));
    // Switching to stream mode starts from the stream maximum, at most 10 kHz.
    ASSERT_EQ(a.Store.FModeSettingsStackBlock.size(), 1u);
    EXPECT_EQ(a.Store.FModeSettingsStackBlock[0].Setting, ins::SampleFrequency);
    EXPECT_EQ(a.Store.FModeSettingsStackBlock[0].nValue, 10000 * Hz);

    // Offers one mode and one resolution. The stream maximum is 1 MHz, yet the start frequency is
    // 10 kHz, the smaller of the two limits.
    const TDescribedInstrument stream(
        u"[Scope]\nMeasureModes=STREAM\nResolutions=12\nSampleFrequencyMaxStream=1M");
    EXPECT_EQ(stream.Value(0, HW, Next, I(ins::Mode)), 1);
    EXPECT_EQ(stream.Value(0, HW, Next, I(ins::SampleFrequency)), 10000 * Hz);
    EXPECT_EQ(stream.Value(0, HW, Next, I(ins::ResolutionMode)), 1);
    // With a single mode there is nothing to switch to, so no settings are remembered for another
    // mode and Mode is not writable.
    EXPECT_TRUE(stream.Store.FModeSettingsStackBlock.empty());
    EXPECT_FALSE(stream.Writable(0, HW, I(ins::Mode)));
    EXPECT_FALSE(stream.Writable(0, HW, I(ins::Resolution)));
}

// The rule tested here is that a setting the channel lacks is unreadable, one with a single choice
// is readable but fixed, and one with several choices is writable.
TEST(InitialSettingsTest, ChannelMasksFollowTheDescription)
{
    const TDescribedInstrument x(u"[Scope]\nChannelCount=4\n"
                        u"[Ch1]\nCouplings=DCV\n"
                        u"[Ch2]\nBandwidths=20M\nRangesV=8\n"
                        u"[Ch3]\nBandwidths=20M;100M\nHasSafeGround=1\nCouplings=DCA;OHM\n"
                        u"[Ch4]\nRangesV=8\nCouplings=DCV;ACV;DCA");
    // Channel 1 has one coupling but keeps the default list of several ranges.
    EXPECT_FALSE(x.Writable(1, HW, I(ch::Coupling)));
    EXPECT_TRUE(x.Writable(1, HW, I(ch::Range)));
    EXPECT_FALSE(x.Readable(1, HW, I(ch::Bandwidth)));
    EXPECT_FALSE(x.Readable(1, HW, I(ch::SafeGroundEnabled)));
    // Channel 2 has one bandwidth and one volt range. With nothing to choose between, auto ranging
    // is fixed too.
    EXPECT_TRUE(x.Readable(2, HW, I(ch::Bandwidth)));
    EXPECT_FALSE(x.Writable(2, HW, I(ch::Bandwidth)));
    EXPECT_FALSE(x.Writable(2, HW, I(ch::Range)));
    EXPECT_FALSE(x.Writable(2, HW, I(ch::AutoRanging)));
    EXPECT_TRUE(x.Writable(3, HW, I(ch::Bandwidth)));
    EXPECT_TRUE(x.Writable(3, HW, I(ch::SafeGroundThreshold)));
    // A single volt range but several ampere ranges.
    EXPECT_TRUE(x.Writable(4, HW, I(ch::Range)));
    // Couplings are single bits. Of DCA and OHM, the start value is DCA with value 4.
    EXPECT_EQ(x.Value(3, HW, Next, I(ch::Coupling)), 4);
    // 0.4 has no exact binary form, so the expected value is rounded in the same way as the stored
    // one.
    EXPECT_EQ(x.Value(3, HW, Next, I(ch::Range)), std::llround(0.4 * FixedScale(FixedRangeBits)));
    EXPECT_EQ(x.Value(3, HW, Next, I(ch::RangeCount)), 5);
    // Positions count channels from 1 but FChannelLimits counts from 0, so entry 2 is channel 3.
    // Its ampere list has as many entries as RangeCount reports.
    EXPECT_EQ(x.D.FChannelLimits[2].narRanges[1].size(), 5u);
    EXPECT_EQ(x.Value(3, HW, Next, I(ch::SafeGroundThreshold)), std::llrint(0.03 * FixedScale(52)));
    // Channels are written only in the next group.
    EXPECT_EQ(x.Value(1, HW, Cur, 1), 0);
}

TEST(InitialSettingsTest, FineStartValuesAreRoundedToTheNearestStep)
{
    const TDescribedInstrument x(u"[Scope]\nChannelCount=1\nTriggerSourcesBlock=CH1\n"
                        u"[Ch1]\nTriggerKindsBlock=RISING;FALLING\n");
    const std::pair<int, double> cases[] = {
        {Level, 0.5}, {Hysteresis, 0.05}, {Level2, 0.375}, {Hysteresis2, 0.05}};
    for (const auto &[index, ratio] : cases) {
        EXPECT_EQ(x.Value(1, TR, Next, index), std::llrint(ratio * FixedScale(52))) << index;
    }
}

TEST(InitialSettingsTest, ChannelTriggerMasksFollowTheKinds)
{
    // The conditions list is indexed by kind number, with empty entries for kinds without
    // conditions. Entry 2, NONE,INSIDE, belongs to in window, and SHORTER in entry 5 belongs to a
    // different kind.
    const TDescribedInstrument x(
        u"[Scope]\nChannelCount=3\nTriggerSourcesBlock=CH1;CH2\n"
        u"[Ch1]\nTriggerKindsBlock=RISING;FALLING\n"
        u"[Ch2]\nTriggerKindsBlock=INWINDOW;ENTERWINDOW\nTriggerLevelModes=RELATIVE;ABSOLUTE\n"
        u"TriggerConditionsBlock=;;NONE,INSIDE;;;SHORTER");
    for (const int index : {Level, Hysteresis}) {
        EXPECT_TRUE(x.Readable(1, TR, index)) << index;
        EXPECT_TRUE(x.Writable(1, TR, index)) << index;
    }
    for (const int index : {Level2,
                            Hysteresis2,
                            HysteresesSymmetrical,
                            Condition,
                            Conditions,
                            ConditionTime,
                            ConditionTime2,
                            LevelMode}) {
        // An edge kind needs one level and one hysteresis, so the settings for windows and
        // conditions are closed. LevelMode is exempt from the readable check below and is required
        // only to be fixed.
        EXPECT_FALSE(x.Writable(1, TR, index)) << index;
        if (index != LevelMode) {
            EXPECT_FALSE(x.Readable(1, TR, index)) << index;
        }
    }
    EXPECT_TRUE(x.Writable(1, TR, Kind));
    // The selected kind is stored as a bit: 1 is bit 0, the rising edge. The first kind of the
    // channel is the start value.
    EXPECT_EQ(x.Value(1, TR, Next, Kind), 1);
    EXPECT_EQ(x.Value(1, TR, Next, Condition), 1);
    EXPECT_EQ(x.Value(1, TR, Next, LevelMode), 1);
    EXPECT_TRUE(x.Writable(1, TR, Used));

    // In window first: level and level 2 only; its conditions NONE and INSIDE allow a choice.
    const std::uint64_t native = x.Store.NativeSupports(2, TR, Next, true);
    for (const int index : {Level,
                            Level2,
                            Hysteresis,
                            Hysteresis2,
                            HysteresesSymmetrical,
                            Condition,
                            ConditionTime,
                            ConditionTime2,
                            LevelMode}) {
        EXPECT_TRUE(native >> index & 1) << index;
    }
    EXPECT_TRUE(x.Writable(2, TR, Level2));
    EXPECT_FALSE(x.Writable(2, TR, Hysteresis));
    // Two bits for NONE and INSIDE. SHORTER does not appear, because its entry belongs to a kind
    // that is not selected.
    EXPECT_EQ(x.Value(2, TR, Next, Conditions), 0b1001);
    EXPECT_TRUE(x.Writable(2, TR, Condition));
    EXPECT_FALSE(x.Writable(2, TR, ConditionTime));
    // Both level modes are offered here and the absolute one, value 2, is the start value. Channel
    // 1 has no such list and starts at 1.
    EXPECT_EQ(x.Value(2, TR, Next, LevelMode), 2);

    // Channel 3 is no source: no kinds, Used not writable.
    EXPECT_FALSE(x.Readable(3, TR, Kinds));
    EXPECT_FALSE(x.Writable(3, TR, Used));

    const TDescribedInstrument none(u"[Scope]\nTriggerSourcesBlock=");
    // Without trigger sources the mask is 3: the two mask settings themselves stay readable and
    // nothing is writable.
    EXPECT_EQ(none.Value(1, TR, Next, 0), 3);
    EXPECT_EQ(none.Value(1, TR, Next, 1), 0);
}

TEST(InitialSettingsTest, InstrumentAndInputTriggerMasks)
{
    const TDescribedInstrument i(u"CS31");
    // External input 1 has rising and falling.
    EXPECT_EQ(i.Value(0, TR, Next, Kinds), 3);
    EXPECT_TRUE(i.Writable(0, TR, Kind));
    EXPECT_FALSE(i.Writable(0, TR, 7)); // no AND triggering
    EXPECT_TRUE(i.Writable(0, TR, HoldOff));
    EXPECT_TRUE(i.Writable(0, TR, 17));
    // The longest delay depends on the sample frequency, so the expected value is computed from
    // the stored one.
    EXPECT_EQ(
        i.Value(0, TR, Next, 18),
        DelayMax(i.D, TMeasuringMode::mmBlock, i.Value(0, HW, Next, I(ins::SampleFrequency))));
    EXPECT_EQ(i.Value(0, TR, Next, 5), 429496730);
    EXPECT_EQ(i.Value(0, TR, Next, 14), -1);
    // Input 4 ($200000) is available in block mode without kinds.
    const std::int32_t input4 = 1 + 4 + 3;
    EXPECT_TRUE(i.Writable(input4, TR, Used));
    EXPECT_FALSE(i.Readable(input4, TR, Kinds));

    // The description has the two default channels, which puts input 1 at position 3. An input
    // that is not available gets the same masks as a channel that is no source.
    const TDescribedInstrument unavailable(
        u"[Scope]\nTriggerInputCount=1\n[TriggerInput1]\nAvailableBlock=0");
    EXPECT_EQ(unavailable.Value(3, TR, Next, 0), 3);
    EXPECT_EQ(unavailable.Value(3, TR, Next, 1), 0);

    // Two channels can serve as sources here, so AND triggering, setting 7, becomes writable.
    // There is no external input, which leaves the instrument position without readable kinds.
    const TDescribedInstrument block(u"[Scope]\nMeasureModes=BLOCK\nTriggerSourcesBlock=CH1;CH2");
    EXPECT_FALSE(block.Writable(0, HW, I(ins::Mode)));
    EXPECT_TRUE(block.Writable(0, TR, PreSamples));
    EXPECT_TRUE(block.Writable(0, TR, 7));
    EXPECT_FALSE(block.Readable(0, TR, Kinds));
    // Stream mode closes PreSamples and auto ranging, while a channel named as a stream source can
    // still be used.
    const TDescribedInstrument stream(u"[Scope]\nMeasureModes=STREAM\nTriggerSourcesStream=ALLCH\n["
                             u"ChDefault]\nTriggerKindsStream=RISING");
    EXPECT_FALSE(stream.Writable(0, TR, PreSamples));
    EXPECT_TRUE(stream.Writable(1, TR, Used));
    EXPECT_FALSE(stream.Writable(1, HW, I(ch::AutoRanging)));
}

// Records are kept per family of couplings and family of kinds. The three coupling families and
// three kind families give nine records, with the coupling in the outer order. A record's mask
// covers the whole family even if the channel has just one member: RISING alone yields the record
// with the three edge kinds.
TEST(InitialSettingsTest, RememberedTriggerRecords)
{
    const TDescribedInstrument x(u"[Scope]\nChannelCount=1\n[Ch1]\nCouplings=DCV;ACV;DCA;"
                        u"OHM\nTriggerKindsBlock=RISING;INWINDOW;RUNTPULSEEITHER");
    const auto &records = x.Store.FChannelTriggerSettings[0];
    const std::int64_t edges = (1 << 0) | (1 << 1) | (1 << 4);
    const std::int64_t windows = (1 << 2) | (1 << 3) | (1 << 5) | (1 << 6);
    const std::int64_t runts = (1 << 10) | (1 << 11) | (1 << 12);
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected{{3, edges},
                                                                      {3, windows},
                                                                      {3, runts},
                                                                      {12, edges},
                                                                      {12, windows},
                                                                      {12, runts},
                                                                      {16, edges},
                                                                      {16, windows},
                                                                      {16, runts}};
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        EXPECT_EQ(records[k].nCouplings, expected[k].first) << k;
        EXPECT_EQ(records[k].nKinds, expected[k].second) << k;
        // The records exist from the start, but their values are filled later by
        // InitializeTriggerRecord.
        EXPECT_FALSE(records[k].bInitialized);
    }

    // A copy, because the store is const here. Record 1 is the first coupling family with the
    // window kinds.
    TValidSettingsStore::TChannelTriggerSettings window = records[1];
    InitializeTriggerRecord(window, /*couplingIsOhm=*/false, 2.0);
    EXPECT_TRUE(window.bInitialized);
    EXPECT_EQ(window.byLevelMode, 1);
    EXPECT_DOUBLE_EQ(window.dLevel1, 1.0);
    EXPECT_DOUBLE_EQ(window.dLevel2, -1.0);
    EXPECT_DOUBLE_EQ(window.dHysteresis2, 0.01);
    EXPECT_DOUBLE_EQ(window.dConditionTime2, 0.002);
    // Record 8 is 2 * 3 + 2: the third coupling family, OHM, with the third kind family, the
    // runts. The flag passed below has to match that coupling.
    TValidSettingsStore::TChannelTriggerSettings runt = records[8];
    InitializeTriggerRecord(runt, /*couplingIsOhm=*/true, 2.0);
    EXPECT_EQ(runt.byLevelMode, 0);
    EXPECT_DOUBLE_EQ(runt.dLevel1, 0.7);
    EXPECT_DOUBLE_EQ(runt.dHysteresis2, 0.01);
    EXPECT_EQ(runt.byCondition, 0);
    EXPECT_DOUBLE_EQ(runt.dConditionTime1, 0);
}

} // namespace
} // namespace kelvara::test
