#pragma once

#include "instruments/demo/DemoSignal.h"
#include "instruments/trigger/TriggerTypes.h"

#include <cstdint>
#include <span>

namespace kelvara {

// A channel's trigger as the demonstration model sees it: the levels and hystereses as
// fractions of the range span (of 0..Range when the channel is not bipolar), the kind's
// ordinal (-1 for kinds the model does not simulate) and the condition with its time (s).
struct TDemoChannelTrigger
{
    double Range = 1;
    bool Bipolar = true;
    double Level = 0.5;
    double Hysteresis = 0;
    double Level2 = 0.5;
    double Hysteresis2 = 0;
    std::int32_t Kind = 0;
    TTriggerCondition Condition = TTriggerCondition::tcNone;
    double ConditionTime = 0;
};

// The earliest moment at or after `searchStart` (s) at which the channel's signal (without
// noise) fulfils its trigger; -1 when it never does. A constant square wave (symmetry 0 or
// 1) lies at the level its samples have.
double DemoChannelTriggerTime(const TDemoSignal &signal,
                              TDemoLevelCoupling coupling,
                              const TDemoChannelTrigger &trigger,
                              double searchStart);

// The trigger moment of a block measurement begun at `startTime`: the time-out moment
// (`timeOut` s after the hold-off, none when negative) or the combination of the channel
// moments (-1: the channel does not trigger) by the low 32 bits of the two source masks:
// the latest of the AND sources when all of them trigger, and the earliest of that and
// every triggering OR source, the time-out winning when it comes first. -1: never.
double DemoBlockTriggerTime(double startTime,
                            double holdOffSamples,
                            double sampleFrequency,
                            double timeOut,
                            std::uint64_t sourceOR,
                            std::uint64_t sourceAND,
                            std::span<const double> channelTimes);

// The interval (ms) of the timer that delivers a measurement. Block mode: the trigger
// moment less now, plus the delay and the post-trigger part of the record and 30 ms,
// rounded, at least max(1, minimumInterval). Stream mode: the record's duration, at least
// 1. Both saturate instead of wrapping.
std::int64_t DemoBlockTimerInterval(double triggerTime,
                                    double now,
                                    double delay,
                                    std::int64_t dataSize,
                                    double preSamples,
                                    double sampleFrequency,
                                    std::int64_t minimumInterval) noexcept;
std::int64_t DemoStreamTimerInterval(std::int64_t dataSize, double sampleFrequency) noexcept;

} // namespace kelvara
