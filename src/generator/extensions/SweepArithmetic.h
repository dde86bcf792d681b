#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace kelvara {

// How a sweep runs between its two end frequencies.
enum class TSweepMode : std::uint8_t { smOff, smLinear, smLogarithmic };

// The program-wide bounds of every computed sweep: the fewest samples per period of the
// highest frequency the longest sweep must still give, the samples per period aimed at when
// a sweep is computed, and the most samples of a sweep waveform.
struct TSweepLimits
{
    std::int32_t SamplesPerPeriodMin = 5;
    std::int32_t SamplesPerPeriodMax = 1000;
    std::int32_t DataLengthLimit = 5000000;
};

// The limits every sweep uses from now on; a value that is not positive takes its default.
// Main thread.
void SetSweepLimits(const TSweepLimits &limits) noexcept;
const TSweepLimits &SweepLimits() noexcept;

// The generator's own rounding of a sample frequency (Hz) and of a waveform length for its
// arbitrary memory; each adjusts the value in place.
using TAdjustSampleFrequency = std::function<void(double &)>;
using TAdjustDataLength = std::function<void(std::int64_t &)>;

// The shortest sweep: one that holds at least one period, 2 / (f1 + f2) seconds.
double SweepDurationMin(double f1, double f2) noexcept;
// The longest sweep whose waveform still gives SamplesPerPeriodMin samples per period of
// `fHigh` within the data-length limit, at most 1000000 s; nothing when the generator allows
// no sample frequency for it.
std::optional<double> SweepDurationMax(double fHigh,
                                       const TSweepLimits &limits,
                                       const TAdjustSampleFrequency &adjustFrequency,
                                       const TAdjustDataLength &adjustLength);

// The fraction of one sweep (0 .. 1) at which `start` lies.
double SweepStartPhase(TSweepMode mode, double f1, double f2, double start) noexcept;

// The mode a sweep is computed in: linear when both ends are equal.
TSweepMode SweepComputeMode(TSweepMode mode, double f1, double f2) noexcept;
// The second end frequency moved so that one sweep of `duration` seconds holds a whole
// number of periods (halves of a period count round to even).
double SweepEndFrequency(TSweepMode mode, double f1, double f2, double duration);

// The waveform's sample frequency and length.
struct TSweepGrid
{
    double SampleFrequency = 0;
    std::int64_t Length = 0;
};
// SamplesPerPeriodMax samples per period of `fHigh`, within the data-length limit, as the
// generator can play them over `duration` seconds; nothing when it allows no sample
// frequency. The length is at least 1.
std::optional<TSweepGrid> SweepGridFor(double duration,
                                       double fHigh,
                                       const TSweepLimits &limits,
                                       const TAdjustSampleFrequency &adjustFrequency,
                                       const TAdjustDataLength &adjustLength);

} // namespace kelvara
