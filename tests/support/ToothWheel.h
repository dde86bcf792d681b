#pragma once

// The signal of a toothed-wheel sensor, for the crankshaft-angle tests and benchmarks: a wheel
// of nTeeth tooth pitches of which the last nMissingTeeth (numbered nTeeth - nMissingTeeth
// to nTeeth - 1) are missing, turning at a steady speed of nSamplesPerPitch samples per tooth
// pitch. A present tooth reads dHighVolts for the first round(dDuty × nSamplesPerPitch)
// samples of its pitch and dLowVolts for the rest; a missing tooth reads dLowVolts for its
// whole pitch. The signal starts at the beginning of tooth nStartTooth. Written from the
// wheel's geometry, sharing no code with the angle computation.

#include <cmath>
#include <cstdint>
#include <vector>

namespace kelvara::test {

struct TToothWheel
{
    std::int64_t nTeeth = 60;
    std::int64_t nMissingTeeth = 2;
    std::int64_t nSamplesPerPitch = 100;
    double dDuty = 0.5;
    double dLowVolts = 0;
    double dHighVolts = 5;
    std::int64_t nStartTooth = 0;
};

// nSamples samples of the wheel's signal.
inline std::vector<double> EncodeToothWheel(const TToothWheel &wheel, std::int64_t nSamples)
{
    std::vector<double> samples(static_cast<std::size_t>(nSamples));
    const auto high = static_cast<std::int64_t>(
        std::llround(wheel.dDuty * static_cast<double>(wheel.nSamplesPerPitch)));
    const std::int64_t firstMissing = wheel.nTeeth - wheel.nMissingTeeth;
    std::int64_t tooth = wheel.nStartTooth % wheel.nTeeth;
    std::int64_t inPitch = 0;
    for (double &sample : samples) {
        const bool present = tooth < firstMissing;
        sample = present && inPitch < high ? wheel.dHighVolts : wheel.dLowVolts;
        if (++inPitch == wheel.nSamplesPerPitch) {
            inPitch = 0;
            tooth = (tooth + 1) % wheel.nTeeth;
        }
    }
    return samples;
}

// The samples of whole revolutions.
inline std::int64_t ToothWheelRevolutionSamples(const TToothWheel &wheel)
{
    return wheel.nTeeth * wheel.nSamplesPerPitch;
}

} // namespace kelvara::test
