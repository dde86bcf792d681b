#include "instruments/valid/AutoSetupRules.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace kelvara::autosetup {
namespace {

using enum TSetupKind;

const TSetupKinds All = TSetupKinds::All();
const TSetupKinds TimeBaseKinds{skSampleFrequency, skRecordLength};

std::vector<double> Sine(double periods, int samples, double amplitude, double offset)
{
    std::vector<double> v;
    for (int i = 0; i < samples; ++i) {
        v.push_back(offset
                    + amplitude * std::sin(2 * std::numbers::pi * periods * i / samples));
    }
    return v;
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
        {"noise within the band counts once", {-1, 0.1, -0.05, 0.1, -0.05, 0.2, -1, 1}, true, 0,
         0.5, 2},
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
    struct TCase
    {
        const char *Name;
        double Min, Max, LevelRatio, HystRatio;
        TSetupKinds Kinds;
        bool Falling;
        double Level, Hysteresis;
        std::optional<double> WrittenLevel, WrittenHyst;
        double NewMin, NewMax;
    };
    // Range -4 .. 4: Lo -4, span 8.
    const TCase cases[] = {
        {"level and hysteresis", -2, 2, 0.9, 0.1, All, false, 0, 1, 0.5, 0.125, -2, 2},
        {"hysteresis at least 2 % of the span", -0.1, 0.1, 0.9, 0.1, All, false, 0, 0.16, 0.5,
         0.02, -0.1, 0.1},
        {"neither kind", -2, 2, 0.75, 0.1, {}, false, 2, 0.8, std::nullopt, std::nullopt, -2, 2},
        // Level at 0.5 (0 V); 0.25 x 4 = 1 fits between the narrowed minimum -1.4 and 0.
        {"hysteresis only, rising", -2, 2, 0.5, 0.3, {skTrigHyst}, false, 0, 1, std::nullopt,
         0.125, -1.4, 2},
        // Level at 1.5 V: the narrowed minimum -1.4 lies 2.9 below it.
        {"hysteresis only, rising, high level", -2, 2, 0.6875, 0.3, {skTrigHyst}, false, 1.5, 1,
         std::nullopt, 0.125, -1.4, 2},
        // Level at -1.5 V: the narrowed minimum -1.4 lies above level - 1: H = max(-0.1, 0.16).
        {"hysteresis only, rising, low level", -2, 2, 0.3125, 0.3, {skTrigHyst}, false, -1.5,
         0.16, std::nullopt, 0.02, -1.4, 2},
        // Falling with level at 1.5 V: the narrowed maximum 1.4 lies below level + 1.
        {"hysteresis only, falling, high level", -2, 2, 0.6875, 0.3, {skTrigHyst}, true, 1.5,
         0.16, std::nullopt, 0.02, -2, 1.4},
        {"falling, level 0", -2, 2, 0.5, 0.3, {skTrigHyst}, true, 0, 1, std::nullopt, 0.125, -2,
         1.4},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TBlockTrigger t =
            BlockTrigger(c.Min, c.Max, -4, 8, c.LevelRatio, c.HystRatio, c.Kinds, c.Falling);
        EXPECT_DOUBLE_EQ(t.Level, c.Level);
        EXPECT_NEAR(t.Hysteresis, c.Hysteresis, 1e-12);
        ASSERT_EQ(t.LevelRatio.has_value(), c.WrittenLevel.has_value());
        if (c.WrittenLevel) {
            EXPECT_DOUBLE_EQ(*t.LevelRatio, *c.WrittenLevel);
        }
        ASSERT_EQ(t.HysteresisRatio.has_value(), c.WrittenHyst.has_value());
        if (c.WrittenHyst) {
            EXPECT_NEAR(*t.HysteresisRatio, *c.WrittenHyst, 1e-12);
        }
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
        {-25, 25, 100, true, true},      // 2
        {-15, 25, 100, true, false},     // 1.6: lower limit of symmetric
        {-14.9, 25, 100, false, false},  // just below
        {-35, 25, 100, true, false},     // 2.4: upper limit
        {-35.1, 25, 100, false, false},  // just above
        {-21, 25, 100, true, true},      // 1.84: lower limit of centred
        {-20.9, 25, 100, true, false},   // just below
        {-29, 25, 100, true, true},      // 2.16: upper limit of centred
        {-29.1, 25, 100, true, false},   // just above
        {-6.25, 6.25, 100, true, true},  // width 12.5 = 0.125 x span
        {-6.2, 6.2, 100, false, false},  // narrower
        {0, 5, 8, false, false},         // pulse train above 0
        {-2, 0, 8, false, false},        // maximum not above 0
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
    struct TCase
    {
        const char *Name;
        double Min, Max, Lo, Span, LevelRatio;
        TSetupKinds Kinds;
        bool Falling;
        std::optional<double> Level, Hysteresis;
    };
    const TCase cases[] = {
        // Centred: the middle of the range; half of 0.7 x peak-to-peak.
        {"centred sine", -1.9, 2.1, -4, 8, 0.1, All, false, 0.5, 0.35 * 4 / 8},
        // Symmetric, not centred: the middle of the signal.
        {"symmetric sine", -1.3, 2, -4, 8, 0.1, All, false, (0.35 + 4) / 8, 0.35 * 3.3 / 8},
        // A pulse train 0 .. 5 V in range -8 .. 8: 85 % above its minimum, 0.7 x 5.
        {"pulse train rising", 0, 5, -8, 16, 0.1, All, false, (4.25 + 8) / 16, 3.5 / 16},
        {"pulse train falling", 0, 5, -8, 16, 0.1, All, true, (0.75 + 8) / 16, 3.5 / 16},
        // Level kept at 2 V: 0.85 x (2 - 0).
        {"hysteresis only, rising", 0, 5, -8, 16, 10.0 / 16, {skTrigHyst}, false, std::nullopt,
         0.85 * 2 / 16},
        {"hysteresis only, falling", 0, 5, -8, 16, 10.0 / 16, {skTrigHyst}, true, std::nullopt,
         0.85 * 3 / 16},
        // A level below the signal keeps 0.7 x 5 for a falling edge.
        {"hysteresis only, falling, level below", 1, 5, -8, 16, 0, {skTrigHyst}, true,
         std::nullopt, 3.5 * 4 / 5 / 16},
        {"level only", -1.9, 2.1, -4, 8, 0.1, {skTrigLevel}, false, 0.5, std::nullopt},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TFinalTrigger t =
            FinalTrigger(c.Min, c.Max, c.Lo, c.Span, c.LevelRatio, c.Kinds, c.Falling);
        ASSERT_EQ(t.LevelRatio.has_value(), c.Level.has_value());
        if (c.Level) {
            EXPECT_NEAR(*t.LevelRatio, *c.Level, 1e-12);
        }
        ASSERT_EQ(t.HysteresisRatio.has_value(), c.Hysteresis.has_value());
        if (c.Hysteresis) {
            EXPECT_NEAR(*t.HysteresisRatio, *c.Hysteresis, 1e-12);
        }
    }
}

TEST(AutoSetupRulesTest, TimeBaseStepsAtTheEndsOfTheLists)
{
    const std::vector<double> list{1e6, 5e5, 2e5, 1e5};
    struct TCase
    {
        const char *Name;
        double F;
        std::int64_t N, NMax;
        TSetupKinds Kinds;
        bool Longer;
        double MaxT;
        std::optional<double> NewF;
        std::optional<std::int64_t> NewN;
    };
    const TCase cases[] = {
        {"longer: record length first", 1e6, 1000, 100000, TimeBaseKinds, true, 0, std::nullopt,
         2000},
        {"longer: power of two doubles", 1e6, 1024, 100000, TimeBaseKinds, true, 0, std::nullopt,
         2048},
        {"longer: clamped to the maximum", 1e6, 1000, 1500, TimeBaseKinds, true, 0, std::nullopt,
         1500},
        {"longer: at the target the frequency steps", 1e6, 5000, 100000, TimeBaseKinds, true, 0,
         5e5, std::nullopt},
        {"longer: last entry halves", 1e5, 5000, 100000, TimeBaseKinds, true, 0, 5e4,
         std::nullopt},
        {"longer: absent frequency halves", 3e5, 5000, 100000, TimeBaseKinds, true, 0, 1.5e5,
         std::nullopt},
        // 5000 samples at 2e5 Hz last 25 ms, at 2.5e5 Hz 20 ms.
        {"longer: next entry too long halves the present", 5e5, 5000, 100000, TimeBaseKinds,
         true, 0.022, 2.5e5, std::nullopt},
        {"longer: too long changes nothing", 2e5, 5000, 100000, TimeBaseKinds, true, 0.02,
         std::nullopt, std::nullopt},
        {"longer: only the record length", 1e6, 5000, 100000, {skRecordLength}, true, 0,
         std::nullopt, 10000},
        {"longer: record length at its maximum", 1e6, 5000, 5000, {skRecordLength}, true, 0,
         std::nullopt, std::nullopt},
        {"longer: 50 steps up", 1e6, 50, 100000, {skRecordLength}, true, 0, std::nullopt, 100},
        {"shorter: record length first", 1e6, 10000, 100000, TimeBaseKinds, false, 0,
         std::nullopt, 5000},
        {"shorter: then the next higher entry", 5e5, 5000, 100000, TimeBaseKinds, false, 0, 1e6,
         std::nullopt},
        {"shorter: first entry steps the record down", 1e6, 5000, 100000, TimeBaseKinds, false, 0,
         std::nullopt, 2000},
        {"shorter: first entry without record length", 1e6, 5000, 100000, {skSampleFrequency},
         false, 0, std::nullopt, std::nullopt},
        {"shorter: absent frequency doubles", 3e5, 5000, 100000, TimeBaseKinds, false, 0, 6e5,
         std::nullopt},
        {"shorter: not below 50", 1e6, 50, 100000, TimeBaseKinds, false, 0, std::nullopt,
         std::nullopt},
        {"shorter: 100 steps to 50", 1e6, 100, 100000, {skRecordLength}, false, 0, std::nullopt,
         50},
        {"nothing to set up", 1e6, 1000, 100000, {}, true, 0, std::nullopt, std::nullopt},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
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
