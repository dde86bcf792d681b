#pragma once

// The sample routine's work for one output element type. Only reading the modulation
// samples depends on their element type; it happens a chunk at a time through
// TModulation, so every loop here is compiled once per output type (and kernel level:
// ActiveKernelLevel, which the tests set to run every level's loops).

#include "synthesis/SignalGeneratorRawTypes.h"

#include <cstddef>
#include <cstdint>

namespace kelvara::synthesis {

// Modulation samples behind an untyped pointer: `read` converts `count` elements from index
// `first` on into doubles. A null `input` means no modulation.
struct TModulation
{
    const void *input;
    void (*read)(const void *input, std::size_t first, std::size_t count, double *target);
};

template <typename TInput>
void ReadModulation(const void *input, std::size_t first, std::size_t count, double *target)
{
    const TInput *elements = static_cast<const TInput *>(input) + first;
    for (std::size_t j = 0; j < count; ++j) {
        // Correctly rounded for 64-bit integers, exact for the others.
        target[j] = static_cast<double>(elements[j]);
    }
}

// The routine's parameters apart from the element pointers.
struct TSampleParams
{
    std::int32_t count;
    TSoftGeneratorSignalType signalType;
    double frequencySlope;
    double phaseIncrement;
    double amplitude;
    double offset;
    double symmetry;
    double noiseAmplitude;
};

// Defined in SampleEngineImpl_p.h, instantiated for the nine output types.
template <typename TOutput>
void GenerateSamples(TModulation modulation,
                     TOutput *output,
                     const TSampleParams &params,
                     double &rangeMin,
                     double &rangeMax,
                     double &phase);

} // namespace kelvara::synthesis
