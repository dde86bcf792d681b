/*
 * Holds the numeric decisions of an automatic setup: trigger level and hysteresis, the next time
 * base, the trigger timeout, range tracking and the limits for one-shot tries. No function here
 * keeps state, so the caller passes in present values and carries results such as the tracked
 * direction into the next call. The set of kinds says which settings may be changed; the others
 * are taken as given. Levels and hystereses are worked out in signal units and handed back as
 * fractions of the span, with an empty optional where no finite value exists.
 */
#include "instruments/valid/AutoSetupRules.h"

#include "common/SeriesRoutines.h"

#include <algorithm>
#include <cmath>

namespace kelvara::autosetup {

namespace {

// A zero span gives infinity or NaN, which becomes an empty result instead of a setting.
std::optional<double> FiniteRatio(double value, double span)
{
    const double ratio = value / span;
    return std::isfinite(ratio) ? std::optional<double>(ratio) : std::nullopt;
}

// The position of `frequency` in the list, -1 when absent. The list and the stored
// frequency come from the same fixed-point values; the tolerance covers their rounding.
std::int32_t PositionOf(double frequency, std::span<const double> frequencies)
{
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        // The tolerance is relative, so a frequency of 0 matches only an exact 0.
        if (std::abs(frequencies[i] - frequency) <= 1e-9 * std::abs(frequency)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::int64_t StepUp(std::int64_t length, std::int64_t lengthMax)
{
    // The inner max keeps the upper bound from falling below the lower one, for which std::clamp
    // is undefined.
    return std::clamp(
        NextLengthStep(length, /*up=*/true), MinRecordLength, std::max(lengthMax, MinRecordLength));
}

std::int64_t StepDown(std::int64_t length)
{
    return std::max(NextLengthStep(length, /*up=*/false), MinRecordLength);
}

} // namespace

// Counts level crossings that were armed first by passing the hysteresis on the far side. With a
// rising edge, level 1 and hysteresis 0.2, the samples 0.5, 1.0, 0.9, 1.1, 0.7, 1.2 give 2 events:
// 0.9 is not below 0.8, so 1.1 does not count again.
std::int32_t CountTriggerEvents(std::span<const double> samples,
                                bool risingEdge,
                                double level,
                                double hysteresis)
{
    std::int32_t events = 0;
    // Starts unarmed, so a signal that begins beyond the level gives no event until it has swung
    // back.
    bool armed = false;
    for (const double v : samples) {
        if (risingEdge) {
            if (v < level - hysteresis) {
                armed = true;
            } else if (armed && v >= level) {
                armed = false;
                ++events;
            }
        } else if (v > level + hysteresis) {
            armed = true;
        } else if (armed && v <= level) {
            armed = false;
            ++events;
        }
        // Counting ends at the cap, so a result of MaxEventCount means that many or more.
        if (events >= MaxEventCount) {
            break;
        }
    }
    return events;
}

TBlockTrigger BlockTrigger(double min,
                           double max,
                           double lo,
                           double span,
                           double levelRatio,
                           double hysteresisRatio,
                           TSetupKinds kinds,
                           bool fallingEdge)
{
    using enum TSetupKind;
    TBlockTrigger result;
    const bool setLevel = kinds.Contains(skTrigLevel);
    if (setLevel) {
        result.Level = (min + max) / 2;
        result.LevelRatio = FiniteRatio(result.Level - lo, span);
    } else {
        // A level that may not be changed is rebuilt from its ratio, because the hysteresis below
        // is fitted round it.
        result.Level = lo + levelRatio * span;
    }
    if (kinds.Contains(skTrigHyst)) {
        const double least = 0.02 * span;
        double h = std::max(0.25 * (max - min), least);
        if (!setLevel) {
            // Keep the far side of the hysteresis inside the signal.
            const double margin = 0.15 * (max - min);
            if (fallingEdge) {
                max -= margin;
                if (max < result.Level + h) {
                    h = std::max(max - result.Level, least);
                }
            } else {
                min += margin;
                if (min > result.Level - h) {
                    h = std::max(result.Level - min, least);
                }
            }
        }
        result.Hysteresis = h;
        result.HysteresisRatio = FiniteRatio(h, span);
    } else {
        result.Hysteresis = hysteresisRatio * span;
    }
    // If the margin moved one of the bounds above, the moved bound is returned.
    result.Min = min;
    result.Max = max;
    return result;
}

TSignalShape SignalShape(double min, double max, double span)
{
    TSignalShape shape;
    const double width = max - min;
    // Written as negations so that NaN also ends here, with neither flag set.
    if (!(max > 0) || !(width >= 0.125 * span)) {
        return shape;
    }
    // A swing even about zero gives 2: -1 to 1 is symmetric and centred, -0.7 to 1 gives 1.7 and
    // is only symmetric, and 0 to 1 gives 1 and is neither.
    const double relation = width / max;
    shape.Symmetric = relation >= 1.6 && relation <= 2.4;
    shape.Centred = shape.Symmetric && relation >= 1.84 && relation <= 2.16;
    return shape;
}

TFinalTrigger FinalTrigger(double min,
                           double max,
                           double lo,
                           double span,
                           double levelRatio,
                           TSetupKinds kinds,
                           bool fallingEdge)
{
    using enum TSetupKind;
    TFinalTrigger result;
    const TSignalShape shape = SignalShape(min, max, span);
    const bool setLevel = kinds.Contains(skTrigLevel);
    const double width = max - min;
    if (setLevel) {
        double level = 0;
        if (shape.Centred) {
            level = lo + span / 2;
        } else if (shape.Symmetric) {
            level = (min + max) / 2;
        } else {
            // Places the level near the end of the swing, leaving room for a wide hysteresis:
            // rising from 0 to 10 gives level 8.5 and, with h = 7, arming below 1.5.
            level = fallingEdge ? min + 0.15 * width : max - 0.15 * width;
        }
        result.LevelRatio = FiniteRatio(level - lo, span);
    }
    if (kinds.Contains(skTrigHyst)) {
        const double least = 0.02 * span;
        double h = std::max(0.7 * width, least);
        // The level sits mid-signal here, so only half the swing lies on the arming side. A
        // symmetric shape is at least 0.125 of the span wide, so h keeps at least 0.04375 of it,
        // above the 0.02 floor.
        if (shape.Symmetric && setLevel) {
            h /= 2;
        }
        // With a kept level, h reaches 85% of the way to the arming end: rising, level 4 and min 0
        // give 3.4. A level outside the tested bound keeps the 0.7 width.
        if (!setLevel) {
            const double level = lo + levelRatio * span;
            if (fallingEdge) {
                if (level > min) {
                    h = std::max(least, 0.85 * (max - level));
                }
            } else if (max > level) {
                h = std::max(0.85 * (level - min), least);
            }
        }
        result.HysteresisRatio = FiniteRatio(h, span);
    }
    return result;
}

// Changes either the frequency or the record length in one call, never both. The list must run
// from high to low, since a longer time base moves to the next index. A maxTime of 0 or less means
// no limit.
TTimeBaseStep NextTimeBase(double sampleFrequency,
                           std::int64_t recordLength,
                           std::int64_t recordLengthMax,
                           std::span<const double> frequencies,
                           TSetupKinds kinds,
                           bool longer,
                           double maxTime)
{
    using enum TSetupKind;
    const bool setF = kinds.Contains(skSampleFrequency);
    const bool setN = kinds.Contains(skRecordLength);
    double f = sampleFrequency;
    std::int64_t n = recordLength;
    const std::int32_t i = setF ? PositionOf(f, frequencies) : -1;
    const std::int32_t last = static_cast<std::int32_t>(frequencies.size()) - 1;
    const auto tooLong = [maxTime](std::int64_t length, double frequency) {
        return maxTime > 0 && maxTime < static_cast<double>(length) / frequency;
    };
    if (longer) {
        if (setN && n < TargetRecordLength && n < recordLengthMax) {
            n = StepUp(n, recordLengthMax);
        } else if (setF) {
            // Off the list or at its lowest entry there is no next frequency, so it is halved.
            if (i == -1 || i == last) {
                f /= 2;
            } else {
                f = frequencies[static_cast<std::size_t>(i) + 1];
                // A coarse list may overshoot: 10000 samples going from 1000 to 100 would last 100
                // against a maxTime of 30, whereas half of 1000 gives 20 and fits.
                if (tooLong(n, f)) {
                    f = frequencies[static_cast<std::size_t>(i)] / 2;
                }
            }
        } else if (setN) {
            n = StepUp(n, recordLengthMax);
        }
        if (tooLong(n, f)) {
            return {};
        }
    } else if (setN && n > TargetRecordLength && n > MinRecordLength) {
        n = StepDown(n);
    } else if (setF) {
        if (i >= 1) {
            f = frequencies[static_cast<std::size_t>(i) - 1];
        } else if (i == -1) {
            f *= 2;
        } else if (setN) {
            n = StepDown(n);
        }
    } else if (setN) {
        n = StepDown(n);
    }
    TTimeBaseStep step;
    // Exact comparison works because f and n began as copies; if neither moved, the step stays
    // empty.
    if (f != sampleFrequency) {
        step.SampleFrequency = f;
    } else if (n != recordLength) {
        step.RecordLength = n;
    }
    return step;
}

std::optional<double>
TriggerTimeOut(double sampleFrequency, std::int64_t recordLength, double presentTimeOut)
{
    // Half the record's duration: 1000 samples at 1000 give 0.5. The clamp comes after the finite
    // test, or a zero frequency would turn into a timeout of 100.
    const double duration = static_cast<double>(recordLength) / (2 * sampleFrequency);
    if (!std::isfinite(duration)) {
        return std::nullopt;
    }
    const double timeOut = std::clamp(duration, 0.1, 100.0);
    // A timeout that is already in place gives no result, so the caller has nothing to write.
    if (std::abs(presentTimeOut - timeOut) <= std::ldexp(1.0, -32)) {
        return std::nullopt;
    }
    return timeOut;
}

TRangeTracking
TrackRange(double range, double lastRange, TRangeDirection direction, bool amplitudePhase)
{
    TRangeTracking tracking;
    tracking.Direction = direction;
    if (range == lastRange) {
        return tracking;
    }
    tracking.Changed = true;
    const TRangeDirection now = range > lastRange ? TRangeDirection::rdUp : TRangeDirection::rdDown;
    // The first change sets the direction. A later reversal, such as 1 to 2 and back to 1, ends
    // the amplitude phase and clears the direction; outside that phase the old direction stays and
    // only Changed is reported.
    if (now != direction) {
        if (direction == TRangeDirection::rdUnknown) {
            tracking.Direction = now;
        } else if (amplitudePhase) {
            tracking.Direction = TRangeDirection::rdUnknown;
            tracking.PhaseFinished = true;
        }
    }
    return tracking;
}

bool OneShotLimitReached(std::int32_t tryCount,
                         std::int64_t recordLength,
                         double sampleFrequency,
                         double maxTime)
{
    const double duration = static_cast<double>(recordLength) / sampleFrequency;
    // Unusable frequencies, NaN included, count as limit reached. A maxTime of 0 is a real limit
    // here, unlike in NextTimeBase.
    return tryCount >= MaxTryCount || !std::isfinite(duration) || !(sampleFrequency > 0)
           || duration > maxTime;
}

} // namespace kelvara::autosetup
