#pragma once

#include "instruments/valid/TValidSettingsStore.h"

#include <cstdint>

namespace kelvara {

// When a validated instrument starts its next measurement: after a completion, after a
// connection test and when the connection-test setting changes. The device group of the
// store tells the mode and the record being measured, the current group whether a
// measurement runs (MeasureCount not 0).

// The part of the device group's record after the trigger point, in milliseconds:
// round((1 - PreSamples) x 1000 x DataSize / SampleFrequency); 0 without a positive
// sample frequency.
std::int64_t PostTriggerMilliseconds(const TValidSettingsStore &store);

// The connection-test repetition: every Interval measurements one connection test (none
// for an interval not above 0); Counter counts the measurements down to the next one.
struct TConnectionTestCountdown
{
    std::int32_t Interval = 0;
    std::int32_t Counter = 0;
};

enum class TNextStartAction : std::uint8_t {
    StartMeasurement,
    // Start the measurement when the start timer fires after DelayMilliseconds.
    ArmStartTimer,
    StartConnectionTest,
    // Start a connection test when the start timer fires after DelayMilliseconds.
    ArmConnectionTestTimer,
};

struct TNextStart
{
    TNextStartAction Action = TNextStartAction::StartMeasurement;
    std::int64_t DelayMilliseconds = 0;
};

// The delay before a connection test while no measurement runs.
inline constexpr std::int64_t ConnectionTestIdleDelay = 100;

// Decides the next start and counts the connection tests down. With a connection-test
// interval and no measurement running, a connection test follows after a short delay; in
// block mode every Interval-th start is replaced by a connection test, after which the
// countdown is reloaded (also from below 0, so that it cannot run away). Otherwise the
// measurement starts at once in stream mode or when the device keeps the start interval
// itself (`canHandleInterval`), and else no earlier than `interval` milliseconds after the
// previous start, whose post-trigger part has already passed.
TNextStart DecideNextStart(const TValidSettingsStore &store,
                           TConnectionTestCountdown &connectionTest,
                           std::int64_t interval,
                           bool canHandleInterval);

} // namespace kelvara
