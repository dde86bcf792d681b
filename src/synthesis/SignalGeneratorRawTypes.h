#pragma once

#include "platform/rtl/TypeInfo.h"

#include <array>
#include <cstdint>
#include <string_view>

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

inline constexpr std::array<std::string_view, 2> GeneratorInputModeNames{"gimNoModulation",
                                                                         "gimFrequencyModulation"};
// Its display texts are registered by RegisterSynthesis.
inline constexpr TTypeInfo TypeInfoGeneratorInputMode =
    EnumerationTypeInfo("TGeneratorInputMode", GeneratorInputModeNames);

// What the raw signal generator carries from one block to the next: the phase at which the
// next block continues (radians for the sine, cycles for the other waveforms).
struct TCacheSignalGeneratorRaw
{
    double dPhase = 0.0;
};

} // namespace kelvara
