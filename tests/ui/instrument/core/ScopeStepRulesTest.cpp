/*
 * Checks the rules behind the step buttons for listed values, sample frequency, record length,
 * time resolution and time per division. Some rules just compute the next value, others write it
 * to the settings, and the fake records the writes as texts such as "15=2500" so that their number
 * and order can be compared. Through Take the fake plays an instrument that answers a write with a
 * value of its own choice. Companion rules decide whether a button is visible or enabled, and they
 * do not always agree with what the step itself would try.
 */
#include "ui/instrument/core/ScopeStepRules.h"

#include "StepSettingsFake.h"
#include "instruments/SettingsFakes.h"
#include "ui/instrument/core/ScopeActionRules.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TStepSettingsFake;

// Converts hertz to the fixed-point form with 24 fractional bits. The result stays within 64 bits
// up to about 5.5e11 Hz, and the largest frequency used below is 5 GHz.
constexpr std::int64_t Hz(std::int64_t hertz)
{
    return hertz << 24;
}
// Builds the text the fake records for a write to setting 12, the sample frequency, so that
// expected writes can be given in hertz.
std::string PutFrequency(std::int64_t hertz)
{
    return "12=" + std::to_string(Hz(hertz));
}

TEST(ListStepRules, StepToTheNextListedValueButNeverToTheFarEnd)
{
    using enum TSettingIndex;
    struct TCase
    {
        const char *Name;
        std::int64_t Value;
        bool Up;
        // Empty when no listed value lies in the wanted direction.
        std::optional<std::int64_t> Step;
        bool Enabled;
    };
    const TCase cases[] = {
        {"down from a listed value", 50, false, 20, true},
        {"down from between two entries", 35, false, 20, true},
        {"down above the list: never the highest entry", 200, false, 50, true},
        {"down at the lowest entry", 10, false, std::nullopt, false},
        {"up from a listed value", 50, true, 100, true},
        {"up below the list: never the lowest entry", 5, true, 20, true},
        {"up at the highest entry", 100, true, std::nullopt, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TStepSettingsFake fake;
        // The search starts one entry inside the end it moves away from. Going down it starts at
        // position 2, so 200 gives 50 and not 100; going up it starts at position 1, so 5 gives 20
        // and not 10. It then takes the first entry beyond the current value: 35 going down passes
        // over 50 and stops at 20.
        fake.SetList(si9, si10, {10, 20, 50, 100});
        fake.Value(si8) = c.Value;
        EXPECT_EQ(ListStepValue(*fake.Settings, RangeStepSettings, c.Up), c.Step);
        EXPECT_EQ(ListStepEnabled(*fake.Settings, RangeStepSettings, c.Up), c.Enabled);
        // The list rules compute the step without writing it, so nothing may have been recorded.
        EXPECT_TRUE(fake.Puts.empty());
    }
}

TEST(ListStepRules, FailedReadsEndTheSearchAndDisable)
{
    using enum TSettingIndex;
    TStepSettingsFake fake;
    fake.SetList(si18, si19, {8, 12, 14, 16});
    fake.Value(si17) = 16;
    // Refuses the entry at position 2, the value 14. The step must not skip it and offer 12
    // instead.
    fake.RefuseEntry.insert({18, 2});
    // The search goes down from position 2 and stops there.
    EXPECT_EQ(ListStepValue(*fake.Settings, ResolutionStepSettings, false), std::nullopt);
    // The enabled state does not depend on the refused entry, so the button stays enabled although
    // the step has no result.
    EXPECT_TRUE(ListStepEnabled(*fake.Settings, ResolutionStepSettings, false));

    // From here the conditions for enabling are taken away one at a time: the value must be
    // writable, the list count readable, and reading the value must succeed. The masks are
    // restored in between so that a single cause is tested.
    fake.SetWritable(~SettingBit(17));
    EXPECT_FALSE(ListStepEnabled(*fake.Settings, ResolutionStepSettings, false));
    fake.SetWritable(AllSettingsBits);
    fake.SetReadable(~SettingBit(19));
    EXPECT_FALSE(ListStepEnabled(*fake.Settings, ResolutionStepSettings, false));
    fake.SetReadable(AllSettingsBits);
    fake.RefuseGet.insert(17);
    EXPECT_FALSE(ListStepEnabled(*fake.Settings, ResolutionStepSettings, false));
    EXPECT_EQ(ListStepValue(*fake.Settings, ResolutionStepSettings, true), std::nullopt);
}

TEST(StepVisibility, NativeMasksOfEachFamily)
{
    EXPECT_TRUE(ListStepVisible(nullptr, RangeStepSettings));
    EXPECT_TRUE(SampleFrequencyStepVisible(nullptr));
    EXPECT_TRUE(DataSizeStepVisible(nullptr));
    TStepSettingsFake fake;
    EXPECT_TRUE(ListStepVisible(fake.Settings.get(), RangeStepSettings));
    // The missing native bit 10 hides the range step but leaves the sample frequency step visible,
    // since that family depends on other settings. The record length step further down also needs
    // its maximum, setting 16.
    fake.NativeGet = TSettingMask::FromBits(~SettingBit(10));
    EXPECT_FALSE(ListStepVisible(fake.Settings.get(), RangeStepSettings));
    EXPECT_TRUE(SampleFrequencyStepVisible(fake.Settings.get()));
    fake.NativeSet = TSettingMask::FromBits(~SettingBit(12));
    EXPECT_FALSE(SampleFrequencyStepVisible(fake.Settings.get()));
    EXPECT_TRUE(DataSizeStepVisible(fake.Settings.get()));
    fake.NativeGet = TSettingMask::FromBits(~SettingBit(16));
    EXPECT_FALSE(DataSizeStepVisible(fake.Settings.get()));
}

// A list of sample frequencies from 100 MHz down to 10 MHz.
struct TFrequencyFake : TStepSettingsFake
{
    using enum TSettingIndex;
    TFrequencyFake()
    {
        // This list runs from high to low, the opposite of the range and resolution lists above,
        // so the neighbour for a step up has the lower position.
        SetList(si13, si14, {Hz(100000000), Hz(50000000), Hz(20000000), Hz(10000000)});
    }
};

TEST(SampleFrequencyStepRules, ListNeighbourOrSeriesFallback)
{
    using enum TSettingIndex;
    struct TCase
    {
        const char *Name;
        std::int64_t Start; // hertz
        bool Up;
        // While this count lasts, a write seems to succeed but the frequency stays at the start
        // value. With 2, the writes of 5 and 2 MHz have no effect, 1 MHz is taken and the search
        // ends there.
        int Refused; // writes the instrument answers with the start frequency
        std::vector<std::string> Puts;
    };
    const TCase cases[] = {
        {"down in the list", 50000000, false, 0, {PutFrequency(20000000)}},
        {"up in the list", 50000000, true, 0, {PutFrequency(100000000)}},
        {"down not listed", 30000000, false, 0, {PutFrequency(20000000)}},
        {"down below the list: stops at the first taken",
         10000000,
         false,
         2,
         {PutFrequency(5000000), PutFrequency(2000000), PutFrequency(1000000)}},
        {"up at the top: five tries at most",
         100000000,
         true,
         99,
         {PutFrequency(200000000),
          PutFrequency(500000000),
          PutFrequency(1000000000),
          PutFrequency(2000000000),
          PutFrequency(5000000000)}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFrequencyFake fake;
        fake.Value(si12) = Hz(c.Start);
        int refused = c.Refused;
        // Take returns the value the instrument really adopts. Returning the start frequency means
        // that the write changed nothing, which makes the fallback go on along the 1-2-5 series.
        fake.Take = [&](int, std::int64_t value) { return refused-- > 0 ? Hz(c.Start) : value; };
        // The result is true even when none of the five tries was taken: it does not tell whether
        // the frequency changed.
        EXPECT_TRUE(StepSampleFrequency(*fake.Settings, c.Up));
        EXPECT_EQ(fake.Puts, c.Puts);
    }
}

TEST(SampleFrequencyStepRules, FallbackEndsAtARefusedWriteAndNeedsAFrequency)
{
    using enum TSettingIndex;
    TFrequencyFake fake;
    fake.Value(si12) = Hz(10000000);
    // A write that fails outright ends the fallback after one attempt, unlike a write that is
    // answered with the old frequency. The fake records the refused write too, hence the size of
    // 1.
    fake.RefusePut.insert(12);
    EXPECT_TRUE(StepSampleFrequency(*fake.Settings, false));
    EXPECT_EQ(fake.Puts.size(), 1u);

    for (std::int64_t frequency : {std::int64_t{0}, std::int64_t{-5}}) {
        TFrequencyFake zero;
        zero.Value(si12) = frequency;
        EXPECT_FALSE(StepSampleFrequency(*zero.Settings, false));
        EXPECT_TRUE(zero.Puts.empty());
        EXPECT_FALSE(SampleFrequencyStepEnabled(*zero.Settings, false));
    }
    TFrequencyFake noCount;
    noCount.Value(si12) = Hz(20000000);
    // Without the number of list entries no step is tried, although the current frequency is
    // readable.
    noCount.RefuseGet.insert(14);
    EXPECT_FALSE(StepSampleFrequency(*noCount.Settings, true));
}

TEST(SampleFrequencyStepRules, UpNeedsRoomBelowTheHighestDownTriesBelowTheList)
{
    using enum TSettingIndex;
    TFrequencyFake fake;
    fake.Value(si12) = Hz(10000000);
    // Down stays enabled at the lowest listed frequency because the step goes on below the list.
    // Up is disabled at the highest one, although StepSampleFrequency would still try values above
    // it.
    EXPECT_TRUE(SampleFrequencyStepEnabled(*fake.Settings, false));
    EXPECT_TRUE(SampleFrequencyStepEnabled(*fake.Settings, true));
    fake.Value(si12) = Hz(100000000);
    EXPECT_FALSE(SampleFrequencyStepEnabled(*fake.Settings, true));
    fake.SetWritable(~SettingBit(12));
    EXPECT_FALSE(SampleFrequencyStepEnabled(*fake.Settings, false));
}

TEST(DataSizeStepRules, TheMaximumAndOneAreRememberedAndReturnedFrom)
{
    using enum TSettingIndex;
    TStepSettingsFake fake;
    fake.Value(si16) = 50000;
    // Carried from one step to the next and changed by the rule. It holds the length from which
    // the last step was cut short, and 0 means that nothing is remembered. The order of the rows
    // below therefore matters.
    std::int64_t backup = 0;
    struct TStep
    {
        std::int64_t From;
        bool Up;
        std::int64_t To;
        std::int64_t Backup;
    };
    const TStep steps[] = {
        {32768, true, 50000, 32768}, // cut short by the maximum
        {50000, false, 32768, 0},    // back to where it was
        {32768, false, 16384, 0},    // powers of two
        {20000, false, 10000, 0},    // the 1-2-5 series
        {2, false, 1, 2},            // cut short at 1
        {1, true, 2, 0},             // back again
        {1, true, 2, 0},             // nothing remembered: the plain step
        {50000, true, 50000, 0},     // at the maximum nothing changes
    };
    for (const TStep &s : steps) {
        SCOPED_TRACE(s.From);
        fake.Value(si15) = s.From;
        EXPECT_EQ(DataSizeStepValue(*fake.Settings, s.Up, backup), s.To);
        EXPECT_EQ(backup, s.Backup);
    }
    fake.Value(si15) = 50000;
    EXPECT_FALSE(DataSizeStepEnabled(*fake.Settings, true));
    EXPECT_TRUE(DataSizeStepEnabled(*fake.Settings, false));
    fake.Value(si15) = 1;
    EXPECT_FALSE(DataSizeStepEnabled(*fake.Settings, false));
    // Without a readable maximum a step up has no limit to respect, so it gives no value and its
    // button is disabled.
    fake.RefuseGet.insert(16);
    EXPECT_EQ(DataSizeStepValue(*fake.Settings, true, backup), std::nullopt);
    EXPECT_FALSE(DataSizeStepEnabled(*fake.Settings, true));
}

TEST(TimeResolutionStepRules, FrequencyAndLengthReachTheHandlersTogether)
{
    using enum TSettingIndex;
    struct TCase
    {
        const char *Name;
        std::int64_t Start; // hertz
        std::int64_t Length;
        bool Up;
        // Already in fixed point, unlike Start, because the test puts it directly into the
        // expected text of the write.
        std::int64_t Frequency; // written, fixed point
        std::int64_t NewLength;
    };
    const TCase cases[] = {
        {"up in the list", 20000000, 1000, true, Hz(50000000), 2500},
        {"down in the list", 50000000, 1000, false, Hz(20000000), 400},
        {"up not listed doubles", 30000000, 1000, true, Hz(60000000), 2000},
        {"down at the list's end halves", 10000000, 1000, false, Hz(5000000), 500},
        {"the length stays within the maximum", 20000000, 30000, true, Hz(50000000), 50000},
        {"the length stays above 0", 50000000, 1, false, Hz(20000000), 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFrequencyFake fake;
        fake.Value(si12) = Hz(c.Start);
        fake.Value(si15) = c.Length;
        fake.Value(si16) = 50000;
        test::TChangeLog log;
        fake.Settings->AddChangeHandler(log.Handler());
        EXPECT_TRUE(StepTimeResolution(*fake.Settings, c.Up));
        // The frequency is written first, because the new length follows from the frequency read
        // back after that write.
        EXPECT_EQ(fake.Puts,
                  (std::vector<std::string>{"12=" + std::to_string(c.Frequency),
                                            "15=" + std::to_string(c.NewLength)}));
        // Both changes must arrive in one notification. Two separate ones would show the handlers
        // a new frequency together with the old length.
        EXPECT_EQ(log.Masks, std::vector<std::uint64_t>{SettingBit(12) | SettingBit(15)});
    }
}

TEST(TimeResolutionStepRules, WithoutAFrequencyNothingIsWritten)
{
    using enum TSettingIndex;
    TFrequencyFake fake;
    fake.Value(si15) = 1000;
    fake.Value(si16) = 50000;
    fake.Value(si12) = 0;
    EXPECT_FALSE(StepTimeResolution(*fake.Settings, true));
    EXPECT_FALSE(TimeResolutionStepEnabled(*fake.Settings, true));
    EXPECT_FALSE(TimeResolutionStepEnabled(*fake.Settings, false));
    EXPECT_TRUE(fake.Puts.empty());
    // A read-back that fails leaves the record length alone.
    fake.Value(si12) = Hz(20000000);
    fake.Take = [&](int, std::int64_t value) {
        // Refuses the read during the write itself. The start frequency could still be read before
        // it, so just the read-back fails.
        fake.RefuseGet.insert(12);
        return value;
    };
    EXPECT_TRUE(StepTimeResolution(*fake.Settings, true));
    EXPECT_EQ(fake.Puts, std::vector<std::string>{PutFrequency(50000000)});
}

TEST(TimeResolutionStepRules, UpNeedsRoomForTheLongerRecord)
{
    using enum TSettingIndex;
    struct TCase
    {
        const char *Name;
        std::int64_t Start; // hertz
        std::int64_t Length;
        bool Enabled;
    };
    const TCase cases[] = {
        {"room", 20000000, 1000, true},
        {"at the highest frequency", 100000000, 1000, false},
        {"at the maximum length", 20000000, 50000, false},
        {"the scaled length would pass the maximum", 20000000, 25000, false},
        {"the scaled length just fits", 20000000, 20000, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFrequencyFake fake;
        fake.Value(si12) = Hz(c.Start);
        fake.Value(si15) = c.Length;
        fake.Value(si16) = 50000;
        EXPECT_EQ(TimeResolutionStepEnabled(*fake.Settings, true), c.Enabled);
    }
}

TEST(TimePerDivRules, LimitsFromTheFastestFrequencyAndTheLongestRecord)
{
    using enum TSettingIndex;
    TFrequencyFake fake;
    fake.Value(si16) = 50000;
    // Ten samples at the highest listed frequency, 100 MHz, give 0.1 µs as the lower limit.
    EXPECT_DOUBLE_EQ(TimePerDivMin(*fake.Settings), 10.0 / 100e6);
    EXPECT_DOUBLE_EQ(TimePerDivMax(*fake.Settings), 5000);
    fake.Value(si16) = 1000000;
    // Twenty times the record length raises the upper limit merely from 5000 to 10000. The same
    // 10000 applies when the maximum length cannot be read.
    EXPECT_DOUBLE_EQ(TimePerDivMax(*fake.Settings), 10000);
    fake.RefuseGet.insert(16);
    EXPECT_DOUBLE_EQ(TimePerDivMax(*fake.Settings), 10000);
    // Entry 0 of the frequency list is the highest frequency. When it cannot be read, both limits
    // fall back to fixed values, 1e-9 and 1e7.
    fake.RefuseEntry.insert({13, 0});
    EXPECT_DOUBLE_EQ(TimePerDivMin(*fake.Settings), 1e-9);
    EXPECT_DOUBLE_EQ(TimePerDivMax(*fake.Settings), 1e7);
    fake.Lists[13] = {0};
    EXPECT_DOUBLE_EQ(TimePerDivMin(*fake.Settings), 1e-9);
}

TEST(TimePerDivRules, EnabledInBlockModeBetweenTheLimits)
{
    using enum TSettingIndex;
    struct TCase
    {
        const char *Name;
        std::int64_t Mode;
        std::int64_t Frequency;
        bool Down;
        bool Up;
    };
    // 1000 samples at 1 MHz: 100 us per division, between the limits 10 us and 1 ms.
    const TCase cases[] = {
        {"block", 2, Hz(1000000), true, true},
        {"stream", 1, Hz(1000000), false, false},
        {"below the lower limit", 2, Hz(20000000), false, true},
        {"beyond the upper limit", 2, Hz(50000), true, false},
        {"no sample frequency", 2, 0, false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TStepSettingsFake fake;
        fake.Value(si5) = c.Mode;
        fake.Value(si12) = c.Frequency;
        fake.Value(si15) = 1000;
        EXPECT_EQ(TimePerDivEnabled(*fake.Settings, false, 1e-5), c.Down);
        EXPECT_EQ(TimePerDivEnabled(*fake.Settings, true, 1e-3), c.Up);
    }
    TStepSettingsFake fake;
    fake.Value(si5) = 2;
    fake.Value(si12) = Hz(1000000);
    fake.Value(si15) = 1000;
    // A writable record length is enough to change the time per division. A writable mode, setting
    // 5, is not.
    fake.SetWritable(SettingBit(15));
    EXPECT_TRUE(TimePerDivEnabled(*fake.Settings, true, 1e-3));
    fake.SetWritable(SettingBit(5));
    EXPECT_FALSE(TimePerDivEnabled(*fake.Settings, true, 1e-3));
}

} // namespace
} // namespace kelvara
