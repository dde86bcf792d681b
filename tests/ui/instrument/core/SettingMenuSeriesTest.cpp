/*
 * Checks the lists that fill the setting menus and the reverse step, which finds the entry to
 * check for a present setting. Lists are built from what the instrument can do, such as its
 * longest record, highest frequency or source mask. The reverse functions turn a stored value into
 * the same kind of tag as the entries carry, so both sides must agree on units and rounding, or no
 * entry would appear checked.
 */
#include "ui/instrument/core/SettingMenuSeries.h"

#include "instruments/settings/FixedPoint.h"
#include "ui/instrument/core/SettingMenuRules.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using TKind = TSourceMenuEntry::TKind;

std::vector<std::int64_t> Values(const std::vector<TRecordLengthEntry> &series)
{
    std::vector<std::int64_t> values;
    for (const TRecordLengthEntry &entry : series) {
        values.push_back(entry.Value);
    }
    return values;
}

TEST(SettingMenuSeries, RecordLengthsInPowersOfTwoThenADecimalColumn)
{
    // The maximum leads whatever it is, followed by the powers of two below it down to 64. The
    // second column starts with the maximum again if that is itself a 1-2-5 step, as 10000 is, and
    // ends at 50.
    const std::vector<TRecordLengthEntry> series = RecordLengthSeries(10000);
    EXPECT_EQ(Values(series),
              (std::vector<std::int64_t>{10000,
                                         8192,
                                         4096,
                                         2048,
                                         1024,
                                         512,
                                         256,
                                         128,
                                         64,
                                         10000,
                                         5000,
                                         2000,
                                         1000,
                                         500,
                                         200,
                                         100,
                                         50}));
    ASSERT_EQ(series.size(), 17u);
    EXPECT_FALSE(series[0].Binary) << "10000 is no power of two";
    for (std::size_t i = 0; i < series.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(series[i].Binary, i >= 1 && i <= 8);
        EXPECT_EQ(series[i].IsBreak, i == 9);
    }
}

TEST(SettingMenuSeries, RecordLengthEdges)
{
    struct TCase
    {
        std::int64_t Max;
        std::vector<TRecordLengthEntry> Expected;
    };
    // 64 is no decimal step, so its second column starts at 50, and that entry carries the break.
    // Neither column reaches down to 2 or 0, so those maxima stand alone.
    const TCase cases[] = {
        {64, {{64, true, false}, {50, false, true}}},
        {100, {{100, false, false}, {64, true, false}, {100, false, true}, {50, false, false}}},
        {2, {{2, true, false}}},
        {0, {{0, false, false}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Max);
        EXPECT_EQ(RecordLengthSeries(c.Max), c.Expected);
    }

    // 2^26 once, then the powers of two below it in the first column.
    const std::vector<TRecordLengthEntry> big = RecordLengthSeries(std::int64_t{1} << 26);
    ASSERT_GT(big.size(), 21u);
    EXPECT_EQ(big[0].Value, std::int64_t{1} << 26);
    EXPECT_TRUE(big[0].Binary);
    // Entries 0 to 20 run from 2^26 down to 2^6 = 64. The decimal column then opens at 50000000,
    // the next step below 67108864.
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(big[static_cast<std::size_t>(i)].Value, std::int64_t{1} << (26 - i));
    }
    EXPECT_TRUE(big[21].IsBreak);
    EXPECT_EQ(big[21].Value, 50000000);
}

TEST(SettingMenuSeries, MeasurementTimesFromTheFastestTheInstrumentCanDo)
{
    // The shortest time is 100 / 1e9 = 100 ns and the longest is 1 s: seven decades of 1, 2 and 5
    // plus the final 1 make 22 entries.
    const std::vector<TMenuTimeEntry> times = MenuTimeSeriesFor(1e9, /*perDivision=*/false);
    ASSERT_EQ(times.size(), 22u);
    EXPECT_EQ(times.front().Tag, (std::int64_t{1} << 16) | 0xFFF9);
    EXPECT_DOUBLE_EQ(times.front().Value, 100e-9);
    EXPECT_EQ(times[1].Tag, MenuTimeTag(2, -7));
    EXPECT_EQ(times[2].Tag, MenuTimeTag(5, -7));
    EXPECT_EQ(times[3].Tag, MenuTimeTag(1, -6));
    EXPECT_EQ(times.back().Tag, MenuTimeTag(1, 0));

    struct TCase
    {
        double MaxFrequency;
        bool PerDivision;
        std::int64_t First;
        std::int64_t Last;
    };
    // Per division both ends are a tenth, here 10 ns and 100 ms. The mantissa of the shortest time
    // is rounded before it moves up to a step: 6e8 gives 167 ns, hence 200 ns.
    const TCase cases[] = {
        {1e9, true, MenuTimeTag(1, -8), MenuTimeTag(1, -1)},
        // 100 / 3e8 = 333 ns: the next step up is 500 ns.
        {3e8, false, MenuTimeTag(5, -7), MenuTimeTag(1, 0)},
        // 100 / 1.5e8 = 667 ns rounds to a mantissa of 7: 1 us.
        {1.5e8, false, MenuTimeTag(1, -6), MenuTimeTag(1, 0)},
        {6e8, false, MenuTimeTag(2, -7), MenuTimeTag(1, 0)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.MaxFrequency);
        const std::vector<TMenuTimeEntry> series = MenuTimeSeriesFor(c.MaxFrequency, c.PerDivision);
        ASSERT_FALSE(series.empty());
        EXPECT_EQ(series.front().Tag, c.First);
        EXPECT_EQ(series.back().Tag, c.Last);
    }
}

TEST(SettingMenuSeries, AMaximumFrequencyOfZeroGivesNoTimes)
{
    // NaN is listed because it fails ordered comparisons, so a plain test for a value of 0 or less
    // would let it through.
    for (const double fmax : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(fmax);
        EXPECT_TRUE(MenuTimeSeriesFor(fmax, false).empty());
        EXPECT_TRUE(MenuTimeSeriesFor(fmax, true).empty());
    }
    // A present sample frequency of 0 checks nothing.
    EXPECT_EQ(MenuCurrentTime(1000.0, 0.0, false), -1);
    EXPECT_EQ(MenuCurrentTime(1000.0, std::nullopt, false), -1);
    // 1000 samples at 1 MHz last 1 ms. Per division the time is a tenth, so 10000 samples match
    // the same entry.
    const TMenuTimeEntry oneMs = MenuTimeSeries(1e-3, 1e-3).at(0);
    EXPECT_TRUE(MenuTimeMatches(oneMs, MenuCurrentTime(1000.0, 1e6, false)));
    EXPECT_TRUE(MenuTimeMatches(oneMs, MenuCurrentTime(10000.0, 1e6, true)));
    EXPECT_FALSE(MenuTimeMatches(oneMs, -1));
}

TEST(SettingMenuSeries, MicrosecondsUpToTheLimit)
{
    // After the 0 the steps go on while they do not pass the limit, so 49 stops at 20. A negative
    // limit drops even the 0.
    EXPECT_EQ(MicrosecondSeries(1000),
              (std::vector<std::int64_t>{0, 10, 20, 50, 100, 200, 500, 1000}));
    EXPECT_EQ(MicrosecondSeries(0), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(MicrosecondSeries(49), (std::vector<std::int64_t>{0, 10, 20}));
    EXPECT_TRUE(MicrosecondSeries(-1).empty());
    const std::vector<std::int64_t> fiveSeconds = MicrosecondSeries(5e6);
    EXPECT_EQ(fiveSeconds.back(), 5000000);
    // Seconds become microseconds, capped at 5e6: 2e-3 gives 2000, while 60 s would be 6e7 and is
    // cut to 5 s.
    EXPECT_EQ(DelayMenuLimit(0.0), 0);
    EXPECT_EQ(DelayMenuLimit(2e-3), 2000);
    EXPECT_EQ(DelayMenuLimit(60.0), 5e6);
}

TEST(SettingMenuSeries, FixedTagLists)
{
    EXPECT_EQ(PreTriggerMenuTags(),
              (std::vector<std::int64_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    // Levels are counted in thousandths and go down by eighths, from 7/8 = 875 to 1/8 = 125. The
    // flag adds 50 at the end.
    EXPECT_EQ(LevelMenuTags(false), (std::vector<std::int64_t>{875, 750, 625, 500, 375, 250, 125}));
    EXPECT_EQ(LevelMenuTags(true),
              (std::vector<std::int64_t>{875, 750, 625, 500, 375, 250, 125, 50}));
    EXPECT_EQ(TimeOutMenuTags(), (std::vector<std::int64_t>{-1000, 0, 10, 100, 1000, 10000}));
}

TEST(SettingMenuSeries, CouplingRows)
{
    struct TCase
    {
        const char *Name;
        std::uint64_t Couplings;
        std::optional<std::uint64_t> Second;
        std::optional<std::int64_t> Current;
        std::vector<TCouplingRow> Expected;
    };
    // The current coupling is a mask bit and a row holds a number: 16 is bit 4, so row 4 is
    // checked. A current of 0 checks row 1, whereas an unreadable one checks nothing. Rows 2 to 4
    // come from the second mask only, so 31 without a second read lists just 1 and 0.
    const TCase cases[] = {
        {"unreadable mask, coupling 0", 3, std::nullopt, 0, {{1, true}, {0, false}}},
        {"DC volts", 3, std::nullopt, 1, {{1, false}, {0, true}}},
        {"current unreadable", 3, std::nullopt, std::nullopt, {{1, false}, {0, false}}},
        {"all five after a second read",
         31,
         31,
         16,
         {{1, false}, {0, false}, {3, false}, {2, false}, {4, true}}},
        {"amperes only from the second read", 31, std::nullopt, 8, {{1, false}, {0, false}}},
        {"DC only", 1, 1 | 4, 4, {{0, false}, {2, true}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CouplingRows(c.Couplings, c.Second, c.Current), c.Expected);
    }
}

TEST(SettingMenuSeries, SourceEntriesOfAnInstrumentWithFourChannels)
{
    TSourceMenuInput input;
    input.IsInstrument = true;
    input.ChannelCount = 4;
    input.Sources = 0b1011 | (std::uint64_t{1} << 57);
    input.ChannelCanBeUsed = {false, false, true, false};
    // AndNow is not set here, and the two AND entries, 101 and 103, come out listed but disabled.
    input.OrNative = input.AndNative = input.OrNow = true;
    const std::vector<TSourceMenuEntry> expected = {
        {TKind::Channel, 0, true},
        {TKind::Channel, 1, true},
        {TKind::Channel, 2, false}, // its trigger could be used, but it is no source now
        {TKind::Channel, 3, true},
        {TKind::SourceBit, 57, true},
        {TKind::Separator, 0, true},
        {TKind::Fixed, 100, true},
        {TKind::Fixed, 101, false},
        {TKind::Fixed, 102, true},
        {TKind::Fixed, 103, false},
        {TKind::Fixed, 104, true},
        {TKind::Dialog, -1, true},
    };
    EXPECT_EQ(TriggerSourceMenuEntries(input), expected);

    // Channel 1 without a text is left out.
    input.BitsWithText = ~std::uint64_t{0b10};
    EXPECT_EQ(TriggerSourceMenuEntries(input).at(1), (TSourceMenuEntry{TKind::Channel, 2, false}));
}

TEST(SettingMenuSeries, SourceEntriesWithTriggerInputsAndOneChannel)
{
    TSourceMenuInput input;
    input.IsInstrument = true;
    input.ChannelCount = 1;
    input.Sources = 1;
    input.HasInputs = true;
    input.InputWritable = {true, false};
    input.OrNative = input.AndNative = input.OrNow = input.AndNow = true;
    // With a single channel the entries for all channels, 101 and 102, and the dialog are left
    // out. An input that is not writable stays in the list, disabled.
    const std::vector<TSourceMenuEntry> expected = {
        {TKind::Channel, 0, true},
        {TKind::Input, 200, true},
        {TKind::Input, 201, false},
        {TKind::Separator, 0, true},
        {TKind::Fixed, 100, true},
        {TKind::Fixed, 103, true},
        {TKind::Fixed, 104, true},
    };
    EXPECT_EQ(TriggerSourceMenuEntries(input), expected);

    // The OR entry of all sources asks the present write mask, the AND entry the native one.
    input.OrNow = false;
    input.AndNow = false;
    // Without OrNow entry 104 disappears, which leaves 103 last. That one stays listed through
    // AndNative but is disabled because AndNow is off.
    const std::vector<TSourceMenuEntry> closed = TriggerSourceMenuEntries(input);
    EXPECT_EQ(closed.back(), (TSourceMenuEntry{TKind::Fixed, 103, false}));
}

TEST(SettingMenuSeries, SourceValueToCheck)
{
    namespace t = trigger_source_tag;
    struct TCase
    {
        const char *Name;
        std::int64_t Or;
        std::int64_t And;
        std::int64_t Sources;
        std::vector<bool> Used;
        std::int64_t Expected;
    };
    // The input flags count as much as the masks. A lone input gives its own tag, but two inputs
    // without a channel give None. 0xF0000000F also has bits 32 to 35, so it is more than the
    // channels. The AND of everything is recognised only without inputs, since even an unused one
    // leads to Dialog; the OR of everything needs each input used.
    const TCase cases[] = {
        {"one input alone", 0, 0, 0xF, {false, true}, t::FirstInput + 1},
        {"nothing", 0, 0, 0xF, {}, t::None},
        {"two inputs and no channel", 0, 0, 0xF, {true, true}, t::None},
        {"one channel", 4, 0, 0xF, {}, 2},
        {"one channel in both", 4, 4, 0xF, {}, 2},
        {"all channels OR", 0xF, 0, 0xF, {false}, t::AllChannelsOR},
        {"all channels AND", 0, 0xF, 0xF | (std::int64_t{1} << 57), {}, t::AllChannelsAND},
        {"channels 1 and 3 OR", 0b1010, 0, 0xF, {}, t::Dialog},
        {"everything AND", 0, 0xF0000000F, 0xF0000000F, {}, t::AllAND},
        {"everything AND with inputs", 0, 0xF0000000F, 0xF0000000F, {false}, t::Dialog},
        {"everything OR, all inputs used", 0xF0000000F, 0, 0xF0000000F, {true, true}, t::AllOR},
        {"everything OR, an input unused", 0xF0000000F, 0, 0xF0000000F, {true, false}, t::Dialog},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TriggerSourceMenuValue(c.Or, c.And, c.Sources, c.Used), c.Expected);
    }
}

TEST(SettingMenuSeries, RefreshReadings)
{
    const auto ratio = [](double r) { return *FixedFromDouble(r, FixedFineBits); };
    // A ratio has to land on the tag, not merely round to it: 0.333 * 100 is 33.3, so 33 fails.
    // 0.05 has no exact binary form, so the comparison must still allow for the fixed-point error.
    EXPECT_TRUE(RatioMatchesTag(ratio(0.5), 100, 50));
    EXPECT_FALSE(RatioMatchesTag(ratio(0.333), 100, 30));
    EXPECT_FALSE(RatioMatchesTag(ratio(0.333), 100, 33));
    EXPECT_TRUE(RatioMatchesTag(ratio(0.875), 1000, 875));
    EXPECT_TRUE(RatioMatchesTag(ratio(0.05), 1000, 50));

    // The factor is 2^32, for 32 fraction bits. The cast cuts 42949672.96 to 42949672 for 0.01 s,
    // so the tag must be rounded to reach 10.
    const auto seconds = [](double s) { return static_cast<std::int64_t>(s * 4294967296.0); };
    EXPECT_EQ(TimeOutMenuTag(seconds(-1)), -1000);
    EXPECT_EQ(TimeOutMenuTag(seconds(0.01)), 10);
    EXPECT_EQ(TimeOutMenuTag(seconds(2.5)), 2500) << "no entry has it: the dialog's then";
    EXPECT_EQ(TimeOutMenuTag(seconds(-2)), std::nullopt);

    // The tag -1 is the answer for a value such as 500, so a stored -1 needs a tag of its own, -2.
    EXPECT_EQ(HoldOffMenuTag(-1), -2);
    EXPECT_EQ(HoldOffMenuTag(0), 0);
    EXPECT_EQ(HoldOffMenuTag(500), -1);

    EXPECT_EQ(MicrosecondTag(*FixedFromDouble(20e-6, FixedTimeBits)), 20);
}

} // namespace
} // namespace kelvara
