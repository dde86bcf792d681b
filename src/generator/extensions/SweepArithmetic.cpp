/*
 * Works out how long a sweep may last, where it must end and on which sample grid it is computed.
 * The generator's own rounding comes in as callbacks that change a frequency or length in place,
 * so a returned frequency is tested again before it is divided by or handed out. The sweep limits
 * are one program-wide object, but the calculations take theirs as an argument.
 */
#include "generator/extensions/SweepArithmetic.h"

#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

constexpr double DurationLimit = 1000000;

TSweepLimits GSweepLimits;

// Round to nearest, halves to even, of a count that is kept within 1 .. `most`.
std::int64_t RoundedCount(double value, std::int64_t most)
{
    // Written as a negation so that NaN also ends here, and tested before rounding so that a huge
    // value never reaches the integer conversion.
    if (!(value < static_cast<double>(most))) {
        return most;
    }
    return std::max<std::int64_t>(Round(std::max(value, 0.0)), 1);
}

} // namespace

void SetSweepLimits(const TSweepLimits &limits) noexcept
{
    const TSweepLimits defaults;
    GSweepLimits.SamplesPerPeriodMin =
        limits.SamplesPerPeriodMin > 0 ? limits.SamplesPerPeriodMin : defaults.SamplesPerPeriodMin;
    GSweepLimits.SamplesPerPeriodMax =
        limits.SamplesPerPeriodMax > 0 ? limits.SamplesPerPeriodMax : defaults.SamplesPerPeriodMax;
    GSweepLimits.DataLengthLimit =
        limits.DataLengthLimit > 0 ? limits.DataLengthLimit : defaults.DataLengthLimit;
}

const TSweepLimits &SweepLimits() noexcept
{
    return GSweepLimits;
}

double SweepDurationMin(double f1, double f2) noexcept
{
    // A linear sweep holds duration x mean frequency periods: 100 to 300 Hz needs 2 / 400 = 0.005
    // s for one.
    return 2 / (f1 + f2);
}

std::optional<double> SweepDurationMax(double fHigh,
                                       const TSweepLimits &limits,
                                       const TAdjustSampleFrequency &adjustFrequency,
                                       const TAdjustDataLength &adjustLength)
{
    // The lowest acceptable rate gives the longest sweep: with the default limits, 1000 Hz needs
    // 5000 samples per second, and 5000000 / 5000 is 1000 s if the generator rounds neither.
    double f = limits.SamplesPerPeriodMin * fHigh;
    adjustFrequency(f);
    if (!(f > 0)) {
        return std::nullopt;
    }
    std::int64_t n = limits.DataLengthLimit;
    adjustLength(n);
    return std::min(static_cast<double>(n) / f, DurationLimit);
}

double SweepStartPhase(TSweepMode mode, double f1, double f2, double start) noexcept
{
    switch (mode) {
    case TSweepMode::smLinear:
        if (f2 > f1) {
            return (start - f1) / (f2 - f1);
        }
        if (f2 < f1) {
            return (f1 - start) / (f1 - f2);
        }
        return 0;
    case TSweepMode::smLogarithmic:
        // The fraction is taken on a logarithmic scale: 100 between 10 and 1000 lies at 0.5. Equal
        // ends would divide by log(1) = 0.
        return f1 != f2 ? std::log(start / f1) / std::log(f2 / f1) : 0;
    case TSweepMode::smOff:
        break;
    }
    return 0;
}

TSweepMode SweepComputeMode(TSweepMode mode, double f1, double f2) noexcept
{
    return f1 == f2 ? TSweepMode::smLinear : mode;
}

double SweepEndFrequency(TSweepMode mode, double f1, double f2, double duration)
{
    if (SweepComputeMode(mode, f1, f2) == TSweepMode::smLogarithmic) {
        const double ratio = std::log(f2 / f1);
        // v is the period count of the logarithmic sweep and g its derivative with respect to f2,
        // so the return is one Newton step towards the nearest whole count. For 10 to 100 Hz in 1
        // s, v is about 39.09, c is 39, and the end moves to about 99.67 Hz.
        const double v = (f2 - f1) * duration / ratio;
        const double c = std::nearbyint(v);
        const double g = duration * (ratio * f2 + f1 - f2) / (ratio * ratio * f2);
        return g != 0 ? f2 + (c - v) / g : f2;
    }
    // Linear sweeps solve exactly: 100 to 305 Hz in 0.5 s holds 101.25 periods, c is 101, and the
    // end becomes 2 x 101 / 0.5 - 100 = 304 Hz.
    const double c = std::nearbyint(duration * (f1 + f2) / 2);
    return 2 * c / duration - f1;
}

std::optional<TSweepGrid> SweepGridFor(double duration,
                                       double fHigh,
                                       const TSweepLimits &limits,
                                       const TAdjustSampleFrequency &adjustFrequency,
                                       const TAdjustDataLength &adjustLength)
{
    double f = limits.SamplesPerPeriodMax * fHigh;
    adjustFrequency(f);
    if (!(f > 0) || !(duration > 0)) {
        return std::nullopt;
    }
    std::int64_t n = RoundedCount(duration * f, limits.DataLengthLimit);
    adjustLength(n);
    // The limit or the generator may have changed the length, so the rate is derived again to make
    // n samples fill the duration: 10 s at 1 MHz is cut to 5000000 samples, which gives 500 kHz.
    // That rate is rounded in turn, hence the second length below.
    f = static_cast<double>(n) / duration;
    adjustFrequency(f);
    if (!(f > 0)) {
        return std::nullopt;
    }
    n = RoundedCount(duration * f, limits.DataLengthLimit);
    adjustLength(n);
    return TSweepGrid{f, std::max<std::int64_t>(n, 1)};
}

} // namespace kelvara
