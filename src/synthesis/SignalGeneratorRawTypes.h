#pragma once

#include <cstdint>

namespace kelvara {

// Waveform of the raw signal generator; one byte, the values are fixed. Values above
// sgstNoise can reach the sample routine and are refused there.
enum TSoftGeneratorSignalType : std::uint8_t {
    sgstSine = 0,
    sgstTriangle = 1,
    sgstSquare = 2,
    sgstNoise = 3,
};

// Whether the raw signal generator takes modulation samples from its input.
enum TGeneratorInputMode : std::uint8_t {
    gimNoModulation = 0,
    gimFrequencyModulation = 1,
};

// What the raw signal generator carries from one block to the next: the phase at which the
// next block continues (radians for the sine, cycles for the other waveforms).
struct TCacheSignalGeneratorRaw
{
    double dPhase = 0.0;
};

} // namespace kelvara
