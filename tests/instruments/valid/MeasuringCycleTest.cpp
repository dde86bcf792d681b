/*
 * Checks how the next measurement start is chosen from a stored record and the count of starts
 * left before a connection test. Each test builds a TRecord, whose store holds the mode, clock,
 * record length, pre-sample share and measure count, and hands that store to
 * PostTriggerMilliseconds or DecideNextStart. DecideNextStart also updates the
 * TConnectionTestCountdown passed to it, so calls that share one countdown depend on their order.
 */
#include "instruments/valid/MeasuringCycle.h"
#include "instruments/InstrumentTestValues.h"

#include "instruments/settings/FixedPoint.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvara::test {
namespace {

using values::Hz;
constexpr std::int64_t BlockBit = 2;
constexpr std::int64_t StreamBit = 1;
using values::Device;

// An instrument with one channel measuring a record in the device group.
struct TRecord
{
    TRecord(std::int64_t modeBit,
            std::int64_t dataSize,
            std::int64_t frequencyHz,
            double preSamples,
            std::int64_t measureCount = 3)
        : Store(1, 0)
    {
        // The indices used here are setting positions: 5 takes the mode bit, 12 the sample
        // frequency in fixed point and 15 the record length. The reference writes straight into
        // Store.
        auto &device = Store.Values(0, THWTR::htHW, Device);
        device[5] = modeBit;
        device[12] = frequencyHz * Hz;
        device[15] = dataSize;
        Store.Value(0, THWTR::htTR, Device, TSettingIndex::si3) =
            *FixedFromDouble(preSamples, FixedFineBits);
        // The measure count goes into the current settings group, unlike the device values above.
        // A count of 0 makes the record idle.
        Store.Value(0, THWTR::htHW, TSettingsGroupEx::sgCur, TSettingIndex::si3) = measureCount;
    }
    TValidSettingsStore Store;
};

TEST(MeasuringCycleTest, PostTriggerTimeOfTheDeviceRecord)
{
    // The time is the part of the record after the trigger divided by the clock: 1000 / 5000 Hz =
    // 200 ms. With a quarter of the samples before the trigger, 750 / 1000 Hz = 750 ms. A
    // frequency of 0 yields 0, not a division by zero.
    EXPECT_EQ(PostTriggerMilliseconds(TRecord(BlockBit, 1000, 5000, 0).Store), 200);
    EXPECT_EQ(PostTriggerMilliseconds(TRecord(BlockBit, 1000, 1000, 0.25).Store), 750);
    EXPECT_EQ(PostTriggerMilliseconds(TRecord(BlockBit, 1000, 0, 0).Store), 0);
}

TEST(MeasuringCycleTest, NextStartKeepsTheStartInterval)
{
    const struct
    {
        const char *Name;
        std::int64_t ModeBit;
        std::int64_t FrequencyHz;
        bool CanHandleInterval;
        TNextStartAction Action;
        std::int64_t Delay;
    } cases[] = {
        {"post-trigger 200 ms of 500", BlockBit, 5000, false, TNextStartAction::ArmStartTimer, 300},
        {"post-trigger 600 ms", BlockBit, 1667, false, TNextStartAction::StartMeasurement, 0},
        {"post-trigger 500 ms", BlockBit, 2000, false, TNextStartAction::StartMeasurement, 0},
        {"stream", StreamBit, 5000, false, TNextStartAction::StartMeasurement, 0},
        {"device keeps the interval", BlockBit, 5000, true, TNextStartAction::StartMeasurement, 0},
    };
    // With a 500 ms interval, a 200 ms post-trigger part leaves 500 - 200 = 300 ms to wait. At
    // exactly 500 ms nothing is left, so the start is immediate, as it is for a longer part, a
    // stream or a device that times the interval itself.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TRecord record(c.ModeBit, 1000, c.FrequencyHz, 0);
        TConnectionTestCountdown connectionTest;
        const TNextStart next =
            DecideNextStart(record.Store, connectionTest, 500, c.CanHandleInterval);
        EXPECT_EQ(next.Action, c.Action);
        EXPECT_EQ(next.DelayMilliseconds, c.Delay);
    }
}

TEST(MeasuringCycleTest, EveryIntervalthBlockStartIsAConnectionTest)
{
    const TRecord record(BlockBit, 1000, 5000, 0);
    // The first value is the interval and the second the counter. Each measurement takes one off
    // the counter; at 0 the next start is a test and reloads it, so interval 2 means two
    // measurements per test.
    TConnectionTestCountdown connectionTest{2, 2};
    std::string sequence;
    for (int i = 0; i < 6; ++i) {
        const TNextStart next = DecideNextStart(record.Store, connectionTest, 0, false);
        sequence += next.Action == TNextStartAction::StartConnectionTest ? 'T' : 'M';
        sequence += std::to_string(connectionTest.Counter);
    }
    EXPECT_EQ(sequence, "M1M0T2M1M0T2");

    // A stream measurement is not interrupted by connection tests.
    const TRecord stream(StreamBit, 1000, 5000, 0);
    // A counter of 0 would make the next block start a test. The stream start must ignore it and
    // leave it unchanged.
    connectionTest.Counter = 0;
    EXPECT_EQ(DecideNextStart(stream.Store, connectionTest, 0, false).Action,
              TNextStartAction::StartMeasurement);
    EXPECT_EQ(connectionTest.Counter, 0);
}

TEST(MeasuringCycleTest, ConnectionTestCountdownCannotRunAway)
{
    const TRecord record(BlockBit, 1000, 5000, 0);
    // A countdown below 0 is reloaded, so measuring resumes after one test.
    TConnectionTestCountdown connectionTest{2, -3};
    EXPECT_EQ(DecideNextStart(record.Store, connectionTest, 0, false).Action,
              TNextStartAction::StartConnectionTest);
    EXPECT_EQ(connectionTest.Counter, 2);
    EXPECT_EQ(DecideNextStart(record.Store, connectionTest, 0, false).Action,
              TNextStartAction::StartMeasurement);
    // A negative interval, as from a damaged file, asks for no connection tests.
    connectionTest = {-1, -1};
    EXPECT_EQ(DecideNextStart(record.Store, connectionTest, 0, false).Action,
              TNextStartAction::StartMeasurement);
}

TEST(MeasuringCycleTest, IdleInstrumentTestsTheConnectionAfterAShortDelay)
{
    const TRecord idle(BlockBit, 1000, 5000, 0, /*measureCount=*/0);
    // With nothing to measure, the 500 ms start interval is not used: the timer is armed for 100
    // ms. The counter stays at 2 because it counts measurement starts.
    TConnectionTestCountdown connectionTest{2, 2};
    const TNextStart next = DecideNextStart(idle.Store, connectionTest, 500, false);
    EXPECT_EQ(next.Action, TNextStartAction::ArmConnectionTestTimer);
    EXPECT_EQ(next.DelayMilliseconds, 100);
    EXPECT_EQ(connectionTest.Counter, 2);
}

} // namespace
} // namespace kelvara::test
