/*
 * Works out the next start from stored settings plus a countdown owned by the caller. Connection
 * tests are settled first; only then does the post-trigger time decide between starting now and
 * waiting. The store is only read, but a call can change the countdown, so asking twice for one
 * start counts twice.
 */
#include "instruments/valid/MeasuringCycle.h"

#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/valid/SampleClock.h"
#include "instruments/valid/ValidIndices_p.h"

namespace kelvara {

using valid_detail::Device;

std::int64_t PostTriggerMilliseconds(const TValidSettingsStore &store)
{
    const double frequency = FixedToDouble(
        InstrumentValue(store, Device, instrument_index::SampleFrequency), FixedFrequencyBits);
    if (!(frequency > 0)) {
        return 0;
    }
    const double preSamples = FixedToDouble(
        store.Value(0, THWTR::htTR, Device, instrument_trigger_index::PreSamples), FixedFineBits);
    const auto dataSize =
        static_cast<double>(InstrumentValue(store, Device, instrument_index::DataSize));
    // With PreSamples 0.25, 5000 samples and 1 MHz this is 3.75, giving 4 ms; a failed conversion
    // counts as 0.
    return FixedFromDouble((1 - preSamples) * 1000 * dataSize / frequency, 0).value_or(0);
}

TNextStart DecideNextStart(const TValidSettingsStore &store,
                           TConnectionTestCountdown &connectionTest,
                           std::int64_t interval,
                           bool canHandleInterval)
{
    const bool stream = GroupMode(store, Device) == TMeasuringMode::mmStream;
    if (connectionTest.Interval > 0) {
        if (InstrumentValue(store, TSettingsGroupEx::sgCur, instrument_index::MeasureCount) == 0) {
            return {TNextStartAction::ArmConnectionTestTimer, ConnectionTestIdleDelay};
        }
        if (!stream) {
            // With Interval 2, a reload to 2 lets two measurements through (2 to 1 to 0) before
            // the next test.
            if (connectionTest.Counter < 1) {
                connectionTest.Counter = connectionTest.Interval;
                return {TNextStartAction::StartConnectionTest, 0};
            }
            --connectionTest.Counter;
        }
    }
    if (stream || canHandleInterval) {
        return {};
    }
    const std::int64_t postTrigger = PostTriggerMilliseconds(store);
    // Keeps the delay below positive: interval 100 with 4 ms post-trigger waits 96.
    if (postTrigger >= interval) {
        return {};
    }
    return {TNextStartAction::ArmStartTimer, interval - postTrigger};
}

} // namespace kelvara
