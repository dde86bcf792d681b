/*
 * Checks the rules that fit requested clock and record settings to what a described instrument can
 * do. A TInstrument parses a description text and fills a settings store; the functions under test
 * read both, change the requested value in place and report the outcome in an HRESULT. The first
 * tests cover single frequencies and nearest values, which the frequency lists and the choice of
 * resolution build on. Later ones cover record lengths, trigger times, channel limits and the link
 * between frequency, length and time. Frequencies and times are fixed-point integers, so expected
 * values include the rounding.
 */
#include "instruments/valid/SampleClock.h"
#include "instruments/InstrumentTestValues.h"

#include "instruments/settings/FixedPoint.h"
#include "instruments/valid/InitialSettings.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;

using values::Hz;
using values::MHz;
// Resolution modes as the tests below show them: the first keeps the stored resolution, the second
// chooses among native ones only, and the third may also choose enhanced ones.
constexpr std::int32_t Fixed = 0;
constexpr std::int32_t AutoNative = 1;
constexpr std::int32_t AutoAll = 2;
constexpr auto Block = TMeasuringMode::mmBlock;
constexpr auto Stream = TMeasuringMode::mmStream;
using values::Next;

// A described instrument with its initial settings.
struct TInstrument
{
    explicit TInstrument(std::u16string_view text)
        : D(ParseInstrumentDescription(text))
        , Store(D.FNumChannels, D.FTriggerInputCount)
    {
        // Must run before the store is used: the functions under test read stored values such as
        // the resolution and the sample frequency from it.
        InitializeSettings(D, Store);
    }

    // Declared before Store because members are initialized in declaration order and Store takes
    // its channel and trigger input counts from D.
    TInstrumentDescription D;
    TValidSettingsStore Store;
};

// Converts frequencies in hertz to fixed point. Rounding instead of truncating keeps a product
// just below an integer from ending one unit too low, and fractions such as 0.5 Hz stay
// representable.
std::vector<std::int64_t> InHz(std::initializer_list<double> values)
{
    std::vector<std::int64_t> list;
    for (const double v : values) {
        list.push_back(static_cast<std::int64_t>(std::llround(v * static_cast<double>(Hz))));
    }
    return list;
}

TEST(SampleClockTest, AdjustSampleFrequencyWithExceptionsAndDividers)
{
    // At 8 bits this instrument reaches 100 MHz directly, and below that divides a 50 MHz clock:
    // 30 MHz becomes 50 / 2 = 25 MHz, while 12.5 MHz is exactly 50 / 4.
    const TInstrument a(u"CS11");
    const struct
    {
        std::int64_t Requested;
        std::int64_t Resolution;
        std::int64_t Expected;
        HRESULT Result;
    } cases[] = {
        {100 * MHz, 8, 100 * MHz, S_OK},
        {30 * MHz, 8, 25 * MHz, S_FALSE},
        {125 * MHz / 10, 8, 125 * MHz / 10, S_OK},
        {10 * MHz, 8, 10 * MHz, S_OK},
        // Divider 7; C / 7 rounds half away from zero.
        {7 * MHz, 8, (50 * MHz + 3) / 7, S_FALSE},
        // The largest divider (2^30) gives the slowest clock.
        {0, 8, 50 * MHz >> 30, S_FALSE},
        {-5, 8, 50 * MHz >> 30, S_FALSE},
        // Above the maximum of the resolution.
        {400 * MHz, 8, 100 * MHz, S_FALSE},
        // Scaler shift 4: the main clock counts as 3.125 MHz.
        {3 * MHz, 14, 3125000 * Hz, S_FALSE},
        {FixedMax, 16, 50 * MHz / 256, S_FALSE},
    };
    // S_OK means the request was met exactly and S_FALSE that it was changed. Even a request
    // beyond the fastest or slowest clock gives S_FALSE here, not S_VALUE_AT_LIMIT.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Requested);
        std::int64_t value = c.Requested;
        EXPECT_EQ(AdjustSampleFrequencyFor(a.D, a.Store, value, Block, Fixed, c.Resolution, 0),
                  c.Result);
        EXPECT_EQ(value, c.Expected);
    }
    // Three exception lists for four resolutions: the fourth has none and divides the clock.
    const TInstrument three(
        u"[Scope]\nMainSampleClockFrequency=50M\nSampleClockDividerMin=4\n"
        u"SampleFrequencyMaxBlock=100M\nSampleFrequencyExceptions=100M;100M;100M");
    // A request of 90 MHz shows the difference: at 14 bits the exception of 100 MHz is nearest,
    // while at 16 bits the smallest divider, 4, leaves 50 / 4 = 12.5 MHz.
    for (const auto &[bits, expected] : {std::pair{14, 100 * MHz}, std::pair{16, 125 * MHz / 10}}) {
        std::int64_t value = 90 * MHz;
        (void)AdjustSampleFrequencyFor(three.D, three.Store, value, Block, Fixed, bits, 0);
        EXPECT_EQ(value, expected) << bits;
    }
    // One fixed-point unit is the smallest positive request. It is raised to the slowest clock and
    // still reported as S_FALSE.
    std::int64_t atLimit = 1;
    EXPECT_EQ(AdjustSampleFrequencyFor(a.D, a.Store, atLimit, Block, Fixed, 8, 0), S_FALSE);
}

TEST(SampleClockTest, NearestValue)
{
    // The list is ascending. A value halfway between two entries goes to the upper one, so 3
    // becomes 4 and 1.5 becomes 2, while 2.9 still goes to 2. Values outside the list end at its
    // nearest end with S_VALUE_AT_LIMIT, and NaN ends at the first entry.
    const std::vector<double> list{1, 2, 4};
    const struct
    {
        double Value;
        double Expected;
        HRESULT Result;
    } cases[] = {
        {3, 4, S_FALSE},
        {2.9, 2, S_FALSE},
        {2, 2, S_OK},
        {0.5, 1, S_VALUE_AT_LIMIT},
        {9, 4, S_VALUE_AT_LIMIT},
        {1.5, 2, S_FALSE},
        {NAN, 1, S_VALUE_AT_LIMIT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        double value = c.Value;
        EXPECT_EQ(NearestValue(value, list), c.Result);
        EXPECT_EQ(value, c.Expected);
    }
    // An empty list has no nearest entry: the call reports E_NOTIMPL and sets the value to 0, so a
    // caller that ignores the result does not keep the old value.
    double value = 3;
    EXPECT_EQ(NearestValue(value, {}), E_NOTIMPL);
    EXPECT_EQ(value, 0);
}

// The steps fall from the maximum down to 50 Hz, mostly in a 1-2-5 pattern. The start depends on
// the leading digits of the maximum: 250 kHz continues with 100 kHz, and 500 MHz with 250 MHz
// before 100 MHz.
TEST(SampleClockTest, SampleFrequencySteps)
{
    const struct
    {
        double Maximum;
        std::vector<std::int64_t> Expected;
    } cases[] = {
        {100e6, InHz({100e6, 50e6, 25e6, 10e6, 5e6, 2e6, 1e6, 500e3, 200e3, 100e3,
                      50e3,  20e3, 10e3, 5e3,  2e3, 1e3, 500, 200,   100,   50})},
        {250e3, InHz({250e3, 100e3, 50e3, 20e3, 10e3, 5e3, 2e3, 1e3, 500, 200, 100, 50})},
        {500e6, InHz({500e6, 250e6, 100e6, 50e6, 20e6, 10e6, 5e6, 2e6, 1e6, 500e3, 200e3,
                      100e3, 50e3,  20e3,  10e3, 5e3,  2e3,  1e3, 500, 200, 100,   50})},
        {20e6,
         InHz({20e6,
               10e6,
               5e6,
               2e6,
               1e6,
               500e3,
               200e3,
               100e3,
               50e3,
               20e3,
               10e3,
               5e3,
               2e3,
               1e3,
               500,
               200,
               100,
               50})},
        {1000, InHz({1000, 500, 250, 100, 50})},
        {100, InHz({100, 50})},
        // Below about 100 Hz only the maximum is left.
        {60, InHz({60})},
        {10, InHz({10})},
        {0.5, InHz({0.5})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Maximum);
        EXPECT_EQ(
            SampleFrequencySteps(static_cast<std::int64_t>(c.Maximum * static_cast<double>(Hz))),
            c.Expected);
    }
    // A maximum of 0 still yields one entry of one fixed-point unit, so the list is never empty
    // here and holds no zero to divide by. The largest case bounds the length at 30.
    EXPECT_EQ(SampleFrequencySteps(0), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(SampleFrequencySteps(FixedMax).size(), 30u);
}

TEST(SampleClockTest, BuildSampleFrequencyListAdjustsAndMerges)
{
    TInstrument a(u"CS11");
    // The list length is reported in three places that must agree: the return value, the size of
    // the stored list and the stored SampleFrequencyCount. The valid flag is set with them.
    const std::int32_t count = BuildSampleFrequencyList(a.D, a.Store, 100 * MHz, 0);
    const std::vector<std::int64_t> &list = a.Store.FSampleFrequencies;
    ASSERT_EQ(static_cast<std::size_t>(count), list.size());
    EXPECT_EQ(a.Store.Value(0, THWTR::htHW, Next, ins::SampleFrequencyCount), count);
    EXPECT_TRUE(a.Store.FSampleFrequenciesValid);
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0], 100 * MHz);
    EXPECT_EQ(list[1], 50 * MHz);
    EXPECT_EQ(list[2], 25 * MHz);
    EXPECT_EQ(list[3], 10 * MHz);
    EXPECT_EQ(list.back(), 50 * Hz);
    // Different steps can be adjusted to the same clock. Such neighbours must be merged, or the
    // list would offer one frequency twice.
    EXPECT_TRUE(std::adjacent_find(list.begin(), list.end()) == list.end());

    // A clock that cannot go below 1 kHz merges the low entries into one.
    TInstrument slow(u"[Scope]\nSampleClockDividerMax=100k\nMeasureModes=BLOCK");
    (void)BuildSampleFrequencyList(slow.D, slow.Store, 100 * MHz, 0);
    EXPECT_EQ(slow.Store.FSampleFrequencies.back(), 1000 * Hz);
    EXPECT_TRUE(std::adjacent_find(slow.Store.FSampleFrequencies.begin(),
                                   slow.Store.FSampleFrequencies.end())
                == slow.Store.FSampleFrequencies.end());

    // Maxima of 10 Hz and 0.5 Hz lie below the 50 Hz end of the steps and leave a single entry.
    // The same store is used again, so the longer list built before must not add to the count.
    for (const std::int64_t tiny : {10 * Hz, Hz / 2}) {
        EXPECT_EQ(BuildSampleFrequencyList(a.D, a.Store, tiny, 0), 1);
        EXPECT_GE(a.Store.FSampleFrequencies[0], 1);
    }
}

TEST(SampleClockTest, ChooseResolutionPrefersTheHighestThatReaches)
{
    // The last argument is the mask of enabled channels, so 0xF stands for all four. More enabled
    // channels lower the clock that a resolution can reach.
    const TInstrument j(u"CS41");
    // Quad rate at 12 bits reaches 150 MHz with no channel enabled; with all four enabled
    // only 8 bits reach it.
    EXPECT_EQ(ChooseResolution(j.D, j.Store, Next, Block, AutoAll, 150 * MHz, 0), 12);
    EXPECT_EQ(ChooseResolution(j.D, j.Store, Next, Block, AutoAll, 150 * MHz, 0xF), 8);
    // At 1 MHz 16 bits is fast enough even with four channels, so the highest resolution wins.
    EXPECT_EQ(ChooseResolution(j.D, j.Store, Next, Block, AutoAll, 1 * MHz, 0xF), 16);
    // 16 bits are enhanced: not native.
    EXPECT_EQ(ChooseResolution(j.D, j.Store, Next, Block, AutoNative, 1 * MHz, 0xF), 14);
    // Nothing reaches: the smallest shortfall.
    EXPECT_EQ(ChooseResolution(j.D, j.Store, Next, Block, AutoNative, 5000 * MHz, 0xF), 8);
    // In this mode the requested frequency has no influence: the stored resolution is returned
    // although 5000 MHz is out of reach.
    EXPECT_EQ(ChooseResolution(j.D, j.Store, Next, Block, Fixed, 5000 * MHz, 0xF),
              j.Store.Value(0, THWTR::htHW, Next, ins::Resolution));

    // Each entry is adjusted at the resolution chosen for it: 150 MHz gets 8 bits and 1 MHz gets
    // 16 bits. Both results differ, so two entries remain.
    std::vector<std::int64_t> list{150 * MHz, 1 * MHz};
    EXPECT_EQ(AdjustSampleFrequencies(j.D, j.Store, list, 1, Block, AutoAll, 0, 0xF), 2);
    // 8 bits: 100 MHz and 200 MHz are equally close, the first wins. 16 bits: 6.25 MHz / 6.
    EXPECT_EQ(list[0], 100 * MHz);
    // Dividing by 6 gives about 1.042 MHz and by 7 about 0.893 MHz, so 6 is nearer to 1 MHz.
    // Adding 3, half the divisor, makes the integer division round to nearest.
    EXPECT_EQ(list[1], (6250000 * Hz + 3) / 6);
}

TEST(SampleClockTest, RecordLengthsThresholdsAndTriggerTimes)
{
    // The sections after the model name override single values of its description. The stream
    // hold-off limit of 500 set here is the one checked further down.
    const TInstrument a(
        u"CS11[Scope]\nTriggerHoldOffCountMaxStream=500\n[ChDefault]\nHasSafeGround=1");
    // A record holds at least one sample, so 0 becomes 1, and at most 131067 in this mode and
    // resolution. Both clamps report S_VALUE_AT_LIMIT; a length within the range is left alone
    // with S_OK.
    std::int64_t size = 0;
    EXPECT_EQ(AdjustDataSizeFor(a.D, a.Store, size, Block, 8), S_VALUE_AT_LIMIT);
    EXPECT_EQ(size, 1);
    size = 200000;
    EXPECT_EQ(AdjustDataSizeFor(a.D, a.Store, size, Block, 8), S_VALUE_AT_LIMIT);
    EXPECT_EQ(size, 131067);
    size = 1000;
    EXPECT_EQ(AdjustDataSizeFor(a.D, a.Store, size, Block, 8), S_OK);

    // Thresholds are clamped to the limits of the channel itself, here the first, so the expected
    // values come from its description.
    std::int64_t threshold = 0;
    EXPECT_EQ(AdjustSafeGroundThreshold(a.D, 0, threshold), S_VALUE_AT_LIMIT);
    EXPECT_EQ(threshold, a.D.FChannelLimits[0].nSafeGroundThresholdMin);
    threshold = FixedMax;
    EXPECT_EQ(AdjustSafeGroundThreshold(a.D, 0, threshold), S_VALUE_AT_LIMIT);
    EXPECT_EQ(threshold, a.D.FChannelLimits[0].nSafeGroundThresholdMax);

    // About 0.39 ms in fixed point with 40 fraction bits. A stream measurement has its time-out
    // set to 0 and reports the change, while a block measurement keeps it. The value is set again
    // because the first call overwrote it.
    std::int64_t timeOut = 429496730;
    EXPECT_EQ(AdjustTimeOutFor(timeOut, Stream, MHz), S_FALSE);
    EXPECT_EQ(timeOut, 0);
    timeOut = 429496730;
    EXPECT_EQ(AdjustTimeOutFor(timeOut, Block, MHz), S_OK);
    EXPECT_EQ(timeOut, 429496730);

    // Negative hold-off counts all become -1, and a count above the stream limit is cut to it, 600
    // to 500. Both report S_FALSE.
    std::int64_t holdOff = -5;
    EXPECT_EQ(AdjustHoldOff(a.D, holdOff, Stream, MHz), S_FALSE);
    EXPECT_EQ(holdOff, -1);
    holdOff = 600;
    EXPECT_EQ(AdjustHoldOff(a.D, holdOff, Stream, MHz), S_FALSE);
    EXPECT_EQ(holdOff, 500);

    // 4227858432 samples at 1 MHz: 4227.858432 s.
    const TInstrument i(u"CS31");
    std::int64_t delay = FixedMax;
    EXPECT_EQ(AdjustDelayFor(i.D, delay, Block, MHz), S_FALSE);
    EXPECT_EQ(delay, std::llround(4227.858432 * FixedScale(FixedTimeBits)));
    delay = -1;
    EXPECT_EQ(AdjustDelayFor(i.D, delay, Block, MHz), S_FALSE);
    EXPECT_EQ(delay, 0);
    // With a frequency of 0 the delay in seconds is undefined, and with one fixed-point unit it
    // exceeds 64 bits. Both must end at FixedMax instead of dividing by zero or overflowing.
    EXPECT_EQ(DelayMax(i.D, Block, 0), FixedMax);
    EXPECT_EQ(DelayMax(i.D, Block, 1), FixedMax);
}

TEST(SampleClockTest, ChannelsThatShareHardwareOrRunAtDoubleRate)
{
    // Channel arguments count from 0 and the masks use bit n for channel n. Index 2 cannot be
    // enabled while bit 1 is set, but bit 0 does not hinder it.
    const TInstrument f(u"Tarvex7");
    EXPECT_FALSE(CanEnableChannel(f.D, f.Store, 2, Block, MHz, 8, 0b010));
    EXPECT_TRUE(CanEnableChannel(f.D, f.Store, 2, Block, MHz, 8, 0b001));
    // Channel 1 is the dual-rate channel: only it may run above 500 MHz.
    EXPECT_TRUE(CanEnableChannel(f.D, f.Store, 0, Block, 1000 * MHz, 8, 0));
    EXPECT_FALSE(CanEnableChannel(f.D, f.Store, 1, Block, 1000 * MHz, 8, 0));
    EXPECT_TRUE(CanEnableChannel(f.D, f.Store, 1, Block, 500 * MHz, 8, 0));

    // Trigger use has the same kind of conflict: index 3 is refused when bit 1 of the last mask is
    // set, but not for bit 0. In stream mode it is refused even with both masks clear.
    EXPECT_FALSE(CanUseChannelTrigger(f.D, f.Store, 3, Block, MHz, 8, 0, 0b010));
    EXPECT_TRUE(CanUseChannelTrigger(f.D, f.Store, 3, Block, MHz, 8, 0, 0b001));
    EXPECT_FALSE(CanUseChannelTrigger(f.D, f.Store, 3, Stream, MHz, 8, 0, 0));
    EXPECT_TRUE(CanUseChannelTrigger(f.D, f.Store, 4, Block, MHz, 8, 0b110, 0));
}

TEST(SampleClockTest, TimeBaseStaysWithinTheRecordLengths)
{
    for (const std::u16string_view text :
         {u"CS11", u"CS41", u"[Scope]\nDataSizeMaxBlock=16384", u"CS61"}) {
        TInstrument x(text);
        // The times run from far too short to far too long for a record, so both length limits
        // come into play. The returned time must equal length over frequency, because the time
        // really reached can differ from the requested one.
        for (const double time : {1e-9, 1e-6, 1e-3, 0.0123, 1.0, 77.0, 1e4}) {
            SCOPED_TRACE(std::string(text.begin(), text.end()) + " " + std::to_string(time));
            std::int64_t f = 0;
            std::int64_t n = 0;
            const double reached = TimeBaseFor(x.D, x.Store, time, f, n);
            EXPECT_GE(n, 100);
            EXPECT_LE(n, x.D.FSpecialTimeBaseDataSizeMax);
            EXPECT_GE(f, 1);
            EXPECT_DOUBLE_EQ(reached,
                             static_cast<double>(n) / FixedToDouble(f, FixedFrequencyBits));
        }
    }
    TInstrument a(u"CS11");
    std::int64_t f = 0;
    std::int64_t n = 0;
    // The automatic resolution mode keeps 12 bits, whose clock ends at 50 MHz.
    EXPECT_DOUBLE_EQ(TimeBaseFor(a.D, a.Store, 1e-3, f, n), 1e-3);
    // 1 ms at 50 MHz is 50000 samples, which fits the record, so the time is met exactly at the
    // fastest clock of that resolution.
    EXPECT_EQ(n, 50000);
    EXPECT_EQ(f, 50 * MHz);
    // A time beyond the slowest clock never ends by the rule: the 102nd pass stops it.
    (void)TimeBaseFor(a.D, a.Store, 1e9, f, n);
    EXPECT_EQ(f, 50 * MHz >> 30);
    // Nonsense times end with a defined result.
    for (const double time : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        (void)TimeBaseFor(a.D, a.Store, time, f, n);
        EXPECT_GE(f, 1);
    }
}

TEST(SampleClockTest, FixedBaseKeepsFrequencyLengthAndTimeTogether)
{
    const TInstrument a(u"CS11");
    using enum TFixedBaseSetting;
    // Times have 40 fraction bits, so this is 1/1024 s, slightly less than a millisecond.
    const std::int64_t ms = std::int64_t{1} << 40 >> 10;
    // Says which of frequency, length and time must hold when another one is written.
    // ApplyFixedBase changes this set and f, n and t in place, so each call below starts from what
    // the one before it left.
    TFixedBaseSettings fixed{fbSampleFrequency};
    std::int64_t f = 10 * MHz;
    std::int64_t n = 1000;
    std::int64_t t = ms;
    // Time with the frequency fixed: the length follows.
    EXPECT_EQ(ApplyFixedBase(a.D, a.Store, Next, ins::MeasurementTime, fixed, f, n, t), S_OK);
    // 10 MHz for 1/1024 s is 9765.625 samples, rounded to 9766.
    EXPECT_EQ(n, std::llround(10e6 / 1024));
    EXPECT_EQ(fixed, TFixedBaseSettings{fbSampleFrequency});
    // The length cannot follow: a new time base.
    t = std::int64_t{1} << 40;
    // One second at 10 MHz would need 10000000 samples, far more than a record holds. The fixed
    // frequency is therefore given up: the set is emptied and frequency and length are chosen
    // anew.
    EXPECT_EQ(ApplyFixedBase(a.D, a.Store, Next, ins::MeasurementTime, fixed, f, n, t), S_FALSE);
    EXPECT_TRUE(fixed.Empty());
    EXPECT_LE(n, 100000);
    // Writing the frequency fixes both.
    f = 30 * MHz;
    EXPECT_EQ(ApplyFixedBase(a.D, a.Store, Next, ins::SampleFrequency, fixed, f, n, t), S_FALSE);
    EXPECT_EQ(f, 25 * MHz);
    EXPECT_EQ(fixed.Bits(), 3u);
    // The resolution is not one of the settings this rule links, so writing it is answered with
    // E_NOTIMPL.
    EXPECT_EQ(ApplyFixedBase(a.D, a.Store, Next, ins::Resolution, fixed, f, n, t), E_NOTIMPL);
    fixed = {};
    EXPECT_EQ(ApplyFixedBase(a.D, a.Store, Next, ins::FixedBaseSettings, fixed, f, n, t), S_FALSE);
    // A time below what the fastest clock can measure is clamped.
    t = 1;
    // The shortest time is one sample at 100 MHz, 10 ns. One fixed-point unit is far below that
    // and is raised to it.
    std::int64_t clamped = t;
    EXPECT_EQ(ClampMeasurementTime(a.D, a.Store, Next, clamped), S_VALUE_AT_LIMIT);
    EXPECT_EQ(clamped, std::llround(1e-8 * FixedScale(FixedTimeBits)));
}

TEST(SampleClockTest, MeasurementTimeAndClockFrequencyMasks)
{
    TInstrument i(u"CS31");
    // The expected time is derived from the record length of 5000 and the stored frequency, so it
    // does not depend on which frequency the initial settings chose.
    UpdateMeasurementTime(i.Store, Next);
    EXPECT_EQ(i.Store.Value(0, THWTR::htHW, Next, ins::MeasurementTime),
              MeasurementTimeFor(5000, i.Store.Value(0, THWTR::htHW, Next, ins::SampleFrequency)));
    // A frequency of 0 gives FixedMax instead of a division by zero. For a normal clock, 5000
    // samples / 100 MHz = 50 µs.
    EXPECT_EQ(MeasurementTimeFor(1, 0), FixedMax);
    EXPECT_EQ(MeasurementTimeFor(5000, 100 * MHz), std::llround(50e-6 * FixedScale(FixedTimeBits)));

    const std::uint64_t sourceBit = std::uint64_t{1} << 26;
    // A reference, not a copy: the writes below must reach the store before the masks are updated,
    // and the checks after the update read its results.
    auto &values = i.Store.Values(0, THWTR::htHW, Next);
    // Internal clock: no frequencies.
    EXPECT_EQ(static_cast<std::uint64_t>(values[0]) & sourceBit, 0u);
    values[static_cast<std::size_t>(ins::ClockSource)] = 1; // external: 10 MHz or 16.369 MHz
    values[static_cast<std::size_t>(ins::ClockSourceFrequency)] = 15 * MHz;
    // The source must already be stored as external when this runs. The call then sets bit 26 in
    // both mask words and moves the frequency to the nearest one on offer: 15 MHz is 1.369 MHz
    // from 16.369 MHz but 5 MHz from 10 MHz.
    UpdateClockFrequencyMasks(i.D, i.Store, Next, ins::ClockSourceFrequency);
    EXPECT_NE(static_cast<std::uint64_t>(values[0]) & sourceBit, 0u);
    EXPECT_NE(static_cast<std::uint64_t>(values[1]) & sourceBit, 0u);
    EXPECT_EQ(values[static_cast<std::size_t>(ins::ClockSourceFrequency)],
              std::llround(16.369e6 * Hz));
}

} // namespace
} // namespace kelvara::test
