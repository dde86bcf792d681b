#include "instruments/valid/AutoSetupRules.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace kelvara::autosetup {
namespace {

const TSetupKinds All = TSetupKinds::All();
constexpr std::nullopt_t none = std::nullopt;
const TSetupKinds TimeBaseKinds{TSetupKind::skSampleFrequency, TSetupKind::skRecordLength};

std::vector<double> Sine(double periods, int samples, double amplitude, double offset)
{
    std::vector<double> v;
    for (int i = 0; i < samples; ++i) {
        v.push_back(offset + amplitude * std::sin(2 * std::numbers::pi * periods * i / samples));
    }
    return v;
}

void ExpectNear(const std::optional<double> &actual, const std::optional<double> &expected)
{
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-12);
    }
}

TEST(AutoSetupRulesTest, TriggerEventsNeedTheHysteresisBandAndStopAtTen)
{
    struct TCase
    {
        const char *Name;
        std::vector<double> Samples;
        bool Rising;
        double Level;
        double Hysteresis;
        std::int32_t Events;
    };
    const TCase cases[] = {
        // A sine starting at 0 rising: its first rise is not armed yet.
        {"3 periods rising", Sine(3, 3000, 1, 0), true, 0, 0.1, 2},
        {"3 periods falling", Sine(3, 3000, 1, 0), false, 0, 0.1, 3},
        {"band wider than the signal", Sine(3, 3000, 1, 0), true, 0, 1.5, 0},
        {"level above the signal", Sine(3, 3000, 1, 0), true, 1.2, 0.1, 0},
        {"counting stops at ten", Sine(40, 8000, 1, 0), true, 0, 0.1, 10},
        {"noise in the band", {-1, 0.1, -0.05, 0.1, -0.05, 0.2, -1, 1}, true, 0, 0.5, 2},
        {"reaching the level exactly counts", {-1, 0, -1, 0}, true, 0, 0.5, 2},
        {"no samples", {}, true, 0, 0.1, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CountTriggerEvents(c.Samples, c.Rising, c.Level, c.Hysteresis), c.Events);
    }
}

TEST(AutoSetupRulesTest, BlockTriggerSetsLevelAndHysteresisOrNarrowsTheBand)
{
    using enum TSetupKind;
    struct TCase
    {
        double Min, Max, LevelRatio, HystRatio;
        TSetupKinds Kinds;
        bool Falling;
        double Level, Hysteresis;
        std::optional<double> WrittenLevel, WrittenHyst;
        double NewMin, NewMax;
    };
    const TSetupKinds Hyst{skTrigHyst};
    // Range -4 .. 4: Lo -4, span 8.
    const TCase cases[] = {
        // Level and hysteresis.
        {-2, 2, 0.9, 0.1, All, false, 0, 1, 0.5, 0.125, -2, 2},
        // The hysteresis is at least 2 % of the span.
        {-0.1, 0.1, 0.9, 0.1, All, false, 0, 0.16, 0.5, 0.02, -0.1, 0.1},
        // Neither kind: both read from the settings.
        {-2, 2, 0.75, 0.1, {}, false, 2, 0.8, none, none, -2, 2},
        // Level 0 V: 0.25 x 4 = 1 fits between the narrowed minimum -1.4 and the level.
        {-2, 2, 0.5, 0.3, Hyst, false, 0, 1, none, 0.125, -1.4, 2},
        // Level 1.5 V: the narrowed minimum lies 2.9 below it.
        {-2, 2, 0.6875, 0.3, Hyst, false, 1.5, 1, none, 0.125, -1.4, 2},
        // Level -1.5 V: the narrowed minimum lies above level - 1: max(-0.1, 0.16).
        {-2, 2, 0.3125, 0.3, Hyst, false, -1.5, 0.16, none, 0.02, -1.4, 2},
        // Falling at 1.5 V: the narrowed maximum 1.4 lies below level + 1.
        {-2, 2, 0.6875, 0.3, Hyst, true, 1.5, 0.16, none, 0.02, -2, 1.4},
        {-2, 2, 0.5, 0.3, Hyst, true, 0, 1, none, 0.125, -2, 1.4},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(&c - cases);
        const TBlockTrigger t =
            BlockTrigger(c.Min, c.Max, -4, 8, c.LevelRatio, c.HystRatio, c.Kinds, c.Falling);
        EXPECT_DOUBLE_EQ(t.Level, c.Level);
        EXPECT_NEAR(t.Hysteresis, c.Hysteresis, 1e-12);
        ExpectNear(t.LevelRatio, c.WrittenLevel);
        ExpectNear(t.HysteresisRatio, c.WrittenHyst);
        EXPECT_NEAR(t.Min, c.NewMin, 1e-12);
        EXPECT_NEAR(t.Max, c.NewMax, 1e-12);
    }
}

TEST(AutoSetupRulesTest, NothingNotFiniteIsWritten)
{
    const double nan = std::nan("");
    // No samples after the trigger: no extremes.
    const TBlockTrigger empty = BlockTrigger(nan, nan, -4, 8, 0.5, 0.1, All, false);
    EXPECT_FALSE(empty.LevelRatio);
    EXPECT_FALSE(empty.HysteresisRatio);
    // A range of no width.
    const TBlockTrigger flat = BlockTrigger(-1, 1, 0, 0, 0.5, 0.1, All, false);
    EXPECT_FALSE(flat.LevelRatio);
    EXPECT_FALSE(flat.HysteresisRatio);
    const TFinalTrigger final = FinalTrigger(-1, 1, 0, 0, 0.5, All, false);
    EXPECT_FALSE(final.LevelRatio);
    EXPECT_FALSE(final.HysteresisRatio);
}

TEST(AutoSetupRulesTest, SymmetricAndCentredSignalsAtTheirLimits)
{
    struct TCase
    {
        double Min, Max, Span;
        bool Symmetric, Centred;
    };
    const TCase cases[] = {
        // Maximum 25: (max - min) / max is exact at every limit.
        {-25, 25, 100, true, true},     // 2
        {-15, 25, 100, true, false},    // 1.6: lower limit of symmetric
        {-14.9, 25, 100, false, false}, // just below
        {-35, 25, 100, true, false},    // 2.4: upper limit
        {-35.1, 25, 100, false, false}, // just above
        {-21, 25, 100, true, true},     // 1.84: lower limit of centred
        {-20.9, 25, 100, true, false},  // just below
        {-29, 25, 100, true, true},     // 2.16: upper limit of centred
        {-29.1, 25, 100, true, false},  // just above
        {-6.25, 6.25, 100, true, true}, // width 12.5 = 0.125 x span
        {-6.2, 6.2, 100, false, false}, // narrower
        {0, 5, 8, false, false},        // pulse train above 0
        {-2, 0, 8, false, false},       // maximum not above 0
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Min) + " .. " + std::to_string(c.Max));
        const TSignalShape shape = SignalShape(c.Min, c.Max, c.Span);
        EXPECT_EQ(shape.Symmetric, c.Symmetric);
        EXPECT_EQ(shape.Centred, c.Centred);
    }
}

TEST(AutoSetupRulesTest, FinalTriggerFollowsTheSignalShape)
{
    using enum TSetupKind;
    struct TCase
    {
        double Min, Max, Lo, Span, LevelRatio;
        TSetupKinds Kinds;
        bool Falling;
        std::optional<double> Level, Hysteresis;
    };
    const TSetupKinds Hyst{skTrigHyst};
    const TCase cases[] = {
        // Centred sine: the middle of the range; half of 0.7 x peak-to-peak.
        {-1.9, 2.1, -4, 8, 0.1, All, false, 0.5, 0.35 * 4 / 8},
        // Symmetric, not centred: the middle of the signal.
        {-1.3, 2, -4, 8, 0.1, All, false, (0.35 + 4) / 8, 0.35 * 3.3 / 8},
        // Pulse train 0 .. 5 V in range -8 .. 8: 85 % above its minimum rising, 15 %
        // falling; 0.7 x 5.
        {0, 5, -8, 16, 0.1, All, false, (4.25 + 8) / 16, 3.5 / 16},
        {0, 5, -8, 16, 0.1, All, true, (0.75 + 8) / 16, 3.5 / 16},
        // Level kept at 2 V: 0.85 x (2 - 0) rising, 0.85 x (5 - 2) falling.
        {0, 5, -8, 16, 10.0 / 16, Hyst, false, none, 0.85 * 2 / 16},
        {0, 5, -8, 16, 10.0 / 16, Hyst, true, none, 0.85 * 3 / 16},
        // A level below the signal keeps 0.7 x 4 for a falling edge.
        {1, 5, -8, 16, 0, Hyst, true, none, 0.7 * 4 / 16},
        {-1.9, 2.1, -4, 8, 0.1, {skTrigLevel}, false, 0.5, none},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(&c - cases);
        const TFinalTrigger t =
            FinalTrigger(c.Min, c.Max, c.Lo, c.Span, c.LevelRatio, c.Kinds, c.Falling);
        ExpectNear(t.LevelRatio, c.Level);
        ExpectNear(t.HysteresisRatio, c.Hysteresis);
    }
}

TEST(AutoSetupRulesTest, TimeBaseStepsAtTheEndsOfTheLists)
{
    using enum TSetupKind;
    struct TCase
    {
        double F;
        std::int64_t N, NMax;
        TSetupKinds Kinds;
        bool Longer;
        double MaxT;
        std::optional<double> NewF;
        std::optional<std::int64_t> NewN;
    };
    const TSetupKinds F{skSampleFrequency};
    const TSetupKinds N{skRecordLength};
    const TSetupKinds FN = TimeBaseKinds;
    const TCase cases[] = {
        // Longer: the record length first, up the 1-2-5 series or doubling a power of two,
        // within its maximum.
        {1e6, 1000, 100000, FN, true, 0, none, 2000},
        {1e6, 1024, 100000, FN, true, 0, none, 2048},
        {1e6, 1000, 1500, FN, true, 0, none, 1500},
        // At the target length the sample frequency steps down the list; the last entry
        // and one not in the list halve.
        {1e6, 5000, 100000, FN, true, 0, 5e5, none},
        {1e5, 5000, 100000, FN, true, 0, 5e4, none},
        {3e5, 5000, 100000, FN, true, 0, 1.5e5, none},
        // 5000 samples last 25 ms at the next entry 2e5 Hz, too long: half the present.
        {5e5, 5000, 100000, FN, true, 0.022, 2.5e5, none},
        // Too long even so: nothing changes.
        {2e5, 5000, 100000, FN, true, 0.02, none, none},
        // The record length alone, up from 50, not beyond its maximum.
        {1e6, 5000, 100000, N, true, 0, none, 10000},
        {1e6, 5000, 5000, N, true, 0, none, none},
        {1e6, 50, 100000, N, true, 0, none, 100},
        // Shorter: the record length down to the target first, then the next higher entry;
        // at the first entry the record length steps down, never below 50.
        {1e6, 10000, 100000, FN, false, 0, none, 5000},
        {5e5, 5000, 100000, FN, false, 0, 1e6, none},
        {1e6, 5000, 100000, FN, false, 0, none, 2000},
        {1e6, 5000, 100000, F, false, 0, none, none},
        {3e5, 5000, 100000, FN, false, 0, 6e5, none},
        {1e6, 50, 100000, FN, false, 0, none, none},
        {1e6, 100, 100000, N, false, 0, none, 50},
        // Nothing to set up.
        {1e6, 1000, 100000, {}, true, 0, none, none},
    };
    const std::vector<double> list{1e6, 5e5, 2e5, 1e5};
    for (const TCase &c : cases) {
        SCOPED_TRACE(&c - cases);
        const TTimeBaseStep step = NextTimeBase(c.F, c.N, c.NMax, list, c.Kinds, c.Longer, c.MaxT);
        EXPECT_EQ(step.SampleFrequency, c.NewF);
        EXPECT_EQ(step.RecordLength, c.NewN);
        EXPECT_EQ(step.Changed(), c.NewF || c.NewN);
    }
}

TEST(AutoSetupRulesTest, TimeOutIsHalfTheRecordWithinItsLimits)
{
    EXPECT_EQ(TriggerTimeOut(1e4, 5000, 0), 0.25);
    EXPECT_EQ(TriggerTimeOut(1e6, 5000, 0), 0.1);
    EXPECT_EQ(TriggerTimeOut(1, 5000, 0), 100.0);
    EXPECT_EQ(TriggerTimeOut(1e4, 5000, 0.25), std::nullopt);
    EXPECT_EQ(TriggerTimeOut(1e4, 5000, 0.25 + 1e-10), std::nullopt);
    EXPECT_EQ(TriggerTimeOut(0, 5000, 0.25), std::nullopt);
}

TEST(AutoSetupRulesTest, RangeReversalEndsOnlyAnAmplitudePhase)
{
    using enum TRangeDirection;
    struct TCase
    {
        double Range, Last;
        TRangeDirection Direction;
        bool Amplitude;
        TRangeDirection NewDirection;
        bool Changed, Finished;
    };
    const TCase cases[] = {
        {4, 4, rdUnknown, true, rdUnknown, false, false},
        {4, 8, rdUnknown, true, rdDown, true, false},
        {8, 4, rdUnknown, true, rdUp, true, false},
        {2, 4, rdDown, true, rdDown, true, false},
        {8, 4, rdDown, true, rdUnknown, true, true},
        {8, 4, rdDown, false, rdDown, true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Range) + " after " + std::to_string(c.Last));
        const TRangeTracking t = TrackRange(c.Range, c.Last, c.Direction, c.Amplitude);
        EXPECT_EQ(t.Direction, c.NewDirection);
        EXPECT_EQ(t.Changed, c.Changed);
        EXPECT_EQ(t.PhaseFinished, c.Finished);
    }
}

TEST(AutoSetupRulesTest, OneShotLimits)
{
    EXPECT_FALSE(OneShotLimitReached(49, 1000, 1e4, 2));
    EXPECT_TRUE(OneShotLimitReached(50, 1000, 1e4, 2));
    EXPECT_FALSE(OneShotLimitReached(1, 20000, 1e4, 2));
    EXPECT_TRUE(OneShotLimitReached(1, 20001, 1e4, 2));
    // A duration that cannot be computed.
    EXPECT_TRUE(OneShotLimitReached(1, 1000, 0, 2));
    EXPECT_TRUE(OneShotLimitReached(1, 1000, std::nan(""), 2));
}

} // namespace
} // namespace kelvara::autosetup
