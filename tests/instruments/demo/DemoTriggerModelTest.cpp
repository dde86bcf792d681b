/*
 * Checks the computed trigger moments of demo signals and the timer intervals that follow from
 * them. Signals and triggers are built by small helpers, then passed with a start time to the
 * function for a single channel. Separate tests cover what coupling does to amplitude and offset,
 * how moments of several channels join into one block moment, and how long a timer waits for a
 * block or stream. A moment of -1 means that the trigger never comes.
 */
#include "instruments/demo/DemoTriggerModel.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

using K = TTriggerKind;

constexpr double F = 100000; // Hz
// One period is 10 us. The helpers below leave the signal's frequency at its default, so the
// expected moments in periods hold only while that default is 100 kHz.
constexpr double Period = 1 / F;

TDemoSignal Sine(double amplitude = 2, double offset = 0)
{
    TDemoSignal s;
    s.Amplitude = amplitude;
    s.Offset = offset;
    return s;
}

// Symmetry is the part of the period spent high: at 0.2 the wave is at offset + amplitude for the
// first 0.2 periods and at offset - amplitude for the rest.
TDemoSignal Square(double symmetry, double amplitude = 2, double offset = 0)
{
    TDemoSignal s = Sine(amplitude, offset);
    s.Kind = TDemoSignalKind::dkBlock;
    s.Symmetry = symmetry;
    return s;
}

// Range 4 V bipolar: a level fraction l is -4 + 8 l volts, a hysteresis fraction h is 8 h.
TDemoChannelTrigger Trigger(K kind, double level = 0.5, double hysteresis = 0.05)
{
    TDemoChannelTrigger t;
    t.Range = 4;
    t.Kind = static_cast<std::int32_t>(kind);
    // The default level 0.5 gives -4 + 8 * 0.5 = 0 V, and the default hysteresis 0.05 gives 0.4 V.
    t.Level = level;
    t.Hysteresis = hysteresis;
    return t;
}

TEST(DemoTriggerModelTest, ChannelMoments)
{
    struct TCase
    {
        const char *Name;
        TDemoSignal Signal;
        TDemoLevelCoupling Coupling;
        TDemoChannelTrigger Trigger;
        double Start;
        double Expected; // periods; -1 never
    };
    TDemoChannelTrigger window = Trigger(K::tkInWindow, 0.75); // 2 V .. level2
    // The fraction is 0.625, and -4 + 8 * 0.625 = 1 V, so the window spans 1 V to 2 V.
    window.Level2 = 0.5 + 0.25 * 0.5;                          // 1 V
    TDemoChannelTrigger outWindow = window;
    outWindow.Kind = static_cast<std::int32_t>(K::tkOutWindow);
    // A pulse of the 0.2 square lasts 2 us. It passes the 1.5 us condition and fires at its end,
    // 0.2 periods; against 2.5 us it is too short and never fires.
    TDemoChannelTrigger pulseLonger = Trigger(K::tkPulsePositive, 0.5, 0);
    pulseLonger.Condition = TTriggerCondition::tcLongerThan;
    pulseLonger.ConditionTime = 0.15 * Period;
    TDemoChannelTrigger pulseTooShort = pulseLonger;
    pulseTooShort.ConditionTime = 0.25 * Period;
    // A unipolar range starts at 0 V, so fractions are multiplied by 4 V and not by 8 V. A sine of
    // amplitude 2 V reaches 1 V at 30 degrees, which is 30 / 360 = 0.0833 periods.
    TDemoChannelTrigger unipolar = Trigger(K::tkRisingEdge, 0.25, 0.05);
    unipolar.Bipolar = false; // level 1 V, hysteresis 0.2 V
    // A start inside the wave matters: from 3.2 periods the sine arms at 3.532 and fires at 4. A
    // square started at 0.1 periods is already high, so its next rising edge is at 1. A window
    // trigger needs no edge if its condition holds at the start: 1.5 V lies inside 1 V to 2 V, and
    // 0 V lies outside, so both give 0.
    const TCase cases[] = {
        // Rising: arm at -0.4 V (falling through it at 0.532 periods), fire at 0 V rising.
        {"sine rising", Sine(), TDemoLevelCoupling::dlcDC, Trigger(K::tkRisingEdge), 0, 1},
        {"sine falling", Sine(), TDemoLevelCoupling::dlcDC, Trigger(K::tkFallingEdge), 0, 0.5},
        {"sine rising later",
         Sine(),
         TDemoLevelCoupling::dlcDC,
         Trigger(K::tkRisingEdge),
         3.2e-5,
         4},
        {"level beyond the span",
         Sine(),
         TDemoLevelCoupling::dlcDC,
         Trigger(K::tkRisingEdge, 0.9),
         0,
         -1},
        {"offset lifts the wave",
         Sine(2, 3),
         TDemoLevelCoupling::dlcDC,
         Trigger(K::tkRisingEdge, 0.875),
         0,
         1},
        {"AC removes the offset",
         Sine(2, 3),
         TDemoLevelCoupling::dlcAC,
         Trigger(K::tkRisingEdge),
         0,
         1},
        {"unipolar levels", Sine(), TDemoLevelCoupling::dlcDC, unipolar, 0, 0.0833333333},
        {"in window at start", Sine(2, 1.5), TDemoLevelCoupling::dlcDC, window, 0, 0},
        {"into the window", Sine(), TDemoLevelCoupling::dlcDC, window, 0, 0.0833333333},
        {"out of the window at start", Sine(), TDemoLevelCoupling::dlcDC, outWindow, 0, 0},
        {"square rising",
         Square(0.2),
         TDemoLevelCoupling::dlcDC,
         Trigger(K::tkRisingEdge),
         0.1e-5,
         1},
        {"square falling",
         Square(0.2),
         TDemoLevelCoupling::dlcDC,
         Trigger(K::tkFallingEdge),
         0,
         0.2},
        {"square any edge",
         Square(0.2),
         TDemoLevelCoupling::dlcDC,
         Trigger(K::tkAnyEdge),
         0.3e-5,
         1},
        {"square pulse long enough", Square(0.2), TDemoLevelCoupling::dlcDC, pulseLonger, 0, 0.2},
        {"square pulse too short", Square(0.2), TDemoLevelCoupling::dlcDC, pulseTooShort, 0, -1},
        // A constant square wave lies where its samples lie: offset + amplitude = 3 V.
        {"constant square",
         Square(1, 2, 1),
         TDemoLevelCoupling::dlcDC,
         Trigger(K::tkRisingEdge, 0.875, 0),
         0,
         0},
        {"constant square elsewhere",
         Square(1, 2, 1),
         TDemoLevelCoupling::dlcDC,
         Trigger(K::tkRisingEdge, 0.75, 0),
         0,
         -1},
        {"kind not simulated",
         Sine(),
         TDemoLevelCoupling::dlcDC,
         Trigger(K::tkPeriodRising),
         0,
         -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const double moment = DemoChannelTriggerTime(c.Signal, c.Coupling, c.Trigger, c.Start);
        // The value for never is compared exactly and not scaled by the period, so a slightly
        // different negative number fails.
        if (c.Expected < 0) {
            EXPECT_EQ(moment, -1);
        } else {
            EXPECT_NEAR(moment / Period, c.Expected, 1e-6);
        }
    }
}

TEST(DemoTriggerModelTest, CoupledLevels)
{
    struct TCase
    {
        TDemoSignal Signal;
        TDemoLevelCoupling Coupling;
        double Amplitude, Offset;
    };
    // AC coupling takes away the mean. The 0.2 square at 5 V has a mean of 0.2 * 5 - 0.8 * 5 = -3
    // V about its offset, so 3 V remains as the new offset; a constant wave vanishes altogether.
    // Ohm coupling raises the offset to at least the amplitude, so 1 becomes 5 but 7 stays.
    const TCase cases[] = {
        {Square(0.2, 5, 1), TDemoLevelCoupling::dlcAC, 5, 3},
        {Square(1, 5, 1), TDemoLevelCoupling::dlcAC, 0, 0},
        {Sine(5, 1), TDemoLevelCoupling::dlcAC, 5, 0},
        {Sine(5, 1), TDemoLevelCoupling::dlcOhm, 5, 5},
        {Sine(5, 7), TDemoLevelCoupling::dlcOhm, 5, 7},
        {Sine(5, 1), TDemoLevelCoupling::dlcDC, 5, 1},
    };
    for (const TCase &c : cases) {
        // Starting both outputs at -1, which no case expects, shows up an output that was not
        // written.
        double amplitude = -1;
        double offset = -1;
        DemoCoupledLevel(c.Signal, c.Coupling, amplitude, offset);
        EXPECT_EQ(amplitude, c.Amplitude);
        EXPECT_EQ(offset, c.Offset);
    }
}

TEST(DemoTriggerModelTest, BlockMomentsCombineSourcesAndTimeOut)
{
    // Channel 1 never triggers. As an OR source it is passed over, but as an AND source it blocks
    // the whole AND group.
    const std::array<double, 3> times{0.5, -1, 0.3};
    struct TCase
    {
        double TimeOut;
        std::uint64_t Or, And;
        double Expected;
    };
    const TCase cases[] = {
        {-1, 0, 0, -1},      // no sources, no time-out: never
        {0.1, 0, 0, 10.2},   // start 10 + hold-off 100 samples at 1 kHz + 0.1
        {-1, 0b101, 0, 0.3}, // the earliest OR source
        {-1, 0, 0b101, 0.5}, // AND: the latest
        {-1, 0, 0b011, -1},  // AND with a channel that never triggers
        {0.1, 0, 0b011, 10.2},
        {-1, 0b010, 0b001, 0.5},
        {0.1, 0b100, 0, 0.3}, // the channel comes before the time-out
        // Bits above 31 are not channels.
        {-1, std::uint64_t{1} << 57, 0, -1},
        {-1, 0, std::uint64_t{1} << 35 | 0b001, 0.5},
    };
    // Start, hold-off samples and sample rate are the same throughout, so a time-out of 0.1 gives
    // 10 + 100 / 1000 + 0.1 = 10.2.
    for (const TCase &c : cases) {
        EXPECT_DOUBLE_EQ(DemoBlockTriggerTime(10, 100, 1000, c.TimeOut, c.Or, c.And, times),
                         c.Expected);
    }
}

TEST(DemoTriggerModelTest, TimerIntervals)
{
    // 10000 samples at 1 MHz, trigger 2 ms after now: 2 + 10 + 30 ms.
    EXPECT_EQ(DemoBlockTimerInterval(10.002, 10, 0, 10000, 0, 1e6, 0), 42);
    // The last argument is a lower bound: the 42 ms of the case above are raised to 100.
    EXPECT_EQ(DemoBlockTimerInterval(10.002, 10, 0, 10000, 0, 1e6, 100), 100);
    // The third argument adds 1 ms, and the ratio 0.5 leaves half of the 10 ms record after the
    // trigger: 2 + 1 + 5 + 30 = 38.
    EXPECT_EQ(DemoBlockTimerInterval(10.002, 10, 0.001, 10000, 0.5, 1e6, 0), 38);
    // A trigger 1 s in the past would give about -970 ms; the interval is held at 1 ms or more.
    EXPECT_EQ(DemoBlockTimerInterval(9, 10, 0, 1, 0, 1e6, 0), 1);
    EXPECT_EQ(DemoStreamTimerInterval(500, 1000), 500);
    // One sample at 1 MHz lasts 0.001 ms, which is likewise raised to 1 ms.
    EXPECT_EQ(DemoStreamTimerInterval(1, 1e6), 1);
    // 16M samples at 1 Hz: their real duration, not a wrapped 32-bit value.
    EXPECT_EQ(DemoStreamTimerInterval(16777216, 1), std::int64_t{16777216000});
    EXPECT_EQ(DemoBlockTimerInterval(0, 0, 0, 16777216, 0, 1, 0), std::int64_t{16777216030});
    // The duration is far beyond what 64 bits can hold in milliseconds, so the result stops at the
    // largest value.
    EXPECT_EQ(DemoStreamTimerInterval(std::int64_t{1} << 62, 1e-9),
              std::numeric_limits<std::int64_t>::max());
}

} // namespace
} // namespace kelvara
