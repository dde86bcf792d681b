#pragma once

// Definition of GenerateSamples, included only by the files that instantiate it.

#include "data/arrays/KernelLevel.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ProgramRandom.h"
#include "platform/vector/VectorCos.h"
#include "synthesis/SampleEngine_p.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <type_traits>
#include <vector>

namespace kelvara::synthesis {

// Samples per chunk: the sine's work buffers and the runs of modulation samples and draws.
inline constexpr std::size_t ChunkLength = 5000;

inline constexpr double Pi = 3.141592653589793;
inline constexpr double TwoPi = 6.283185307179586;
inline constexpr double InverseTwoPi = 0.15915494309189535;

// Largest magnitude of the values a loop may produce for it to run the stores without
// checks: integers then round without leaving the signed 64-bit range, and with rounding
// errors below 1/8 a value that the span test keeps inside the range rounds inside it.
inline constexpr double UncheckedIntegerBound = 0x1p48;
// Float32: far enough below the Single range that no rounding error reaches it.
inline constexpr double UncheckedSingleBound = 1e38;

template <typename TOutput>
inline constexpr bool IsIntegerOutput = std::is_integral_v<TOutput>;

// The effective range of a block in its output type, and as doubles for the comparisons.
template <typename TOutput>
struct TEffectiveRange
{
    bool limited; // integers always; floats when a range was given
    double lo;
    double hi;
    std::int64_t loWhole; // integers only
    std::int64_t hiWhole;
};

// A range end of an integer output as a whole number: EInvalidOp for NaN and magnitudes of
// 2^63 or more, as the conversion of such a value raises.
inline std::int64_t WholeRangeEnd(double end, bool ceiling)
{
    if (!(std::fabs(end) < 0x1p63)) {
        RaiseInvalidOp();
    }
    return Trunc(ceiling ? std::ceil(end) : std::floor(end));
}

template <typename TOutput>
TEffectiveRange<TOutput> EffectiveRange(double &rangeMin, double &rangeMax)
{
    TEffectiveRange<TOutput> range{};
    const bool given = !(rangeMin == 0.0 && rangeMax == 0.0);
    if constexpr (IsIntegerOutput<TOutput>) {
        constexpr std::int64_t typeLo = std::numeric_limits<TOutput>::min();
        constexpr std::int64_t typeHi =
            static_cast<std::int64_t>(std::numeric_limits<TOutput>::max());
        range.limited = true;
        range.loWhole = typeLo;
        range.hiWhole = typeHi;
        if (given) {
            auto limit = [](std::int64_t v) {
                return v < typeLo ? typeLo : v > typeHi ? typeHi : v;
            };
            const std::int64_t lo = WholeRangeEnd(rangeMin, /*ceiling=*/true);
            const std::int64_t hi = WholeRangeEnd(rangeMax, /*ceiling=*/false);
            range.loWhole = limit(lo);
            range.hiWhole = limit(hi);
            rangeMin = static_cast<double>(range.loWhole);
            rangeMax = static_cast<double>(range.hiWhole);
        }
        range.lo = static_cast<double>(range.loWhole);
        range.hi = static_cast<double>(range.hiWhole);
    } else {
        for (double end : {rangeMin, rangeMax}) {
            if (std::isnan(end)) {
                RaiseInvalidOp();
            }
            if (std::is_same_v<TOutput, float> && ExceedsSingle(end)) {
                RaiseOverflow();
            }
        }
        range.lo = static_cast<TOutput>(rangeMin);
        range.hi = static_cast<TOutput>(rangeMax);
        // Float32 ends that round to 0 mean no range, as two zeros do.
        range.limited = !(range.lo == 0.0 && range.hi == 0.0);
    }
    return range;
}

// The element a whole-block fill stores for a range end.
template <typename TOutput>
TOutput RangeElement(const TEffectiveRange<TOutput> &range, bool high)
{
    if constexpr (IsIntegerOutput<TOutput>) {
        return static_cast<TOutput>(high ? range.hiWhole : range.loWhole);
    } else {
        return static_cast<TOutput>(high ? range.hi : range.lo);
    }
}

// One call's state shared by the paths.
template <typename TOutput>
struct TBlock
{
    TModulation modulation;
    TOutput *output;
    std::size_t count;
    const TSampleParams &params;
    const TEffectiveRange<TOutput> &range;
    bool noisy;     // N is not exactly 0 (NaN counts as noise)
    double *values; // chunk buffers: modulation samples or sine positions, and draws
    double *draws;
};

inline void CheckSymmetry(double symmetry)
{
    // The shapes compare the symmetry with ordered comparisons, which fail on NaN.
    if (std::isnan(symmetry)) {
        RaiseInvalidOp();
    }
}

inline std::size_t Shorter(std::size_t a, std::size_t b)
{
    return a < b ? a : b;
}

// The sample loops, compiled once per kernel level: for baseline x86-64, with the rounding
// instructions and AVX2, and with AVX-512; GenerateSamples runs the active level's copy.
// Each copy lives in its own namespace, so no function is shared between them, and none
// fuses multiplications and additions, so the copies compute the same numbers.
namespace baseline {
#define KELVARA_SYNTHESIS_FLOOR_INSTRUCTION 0
#define KELVARA_SYNTHESIS_AVX512 0
#include "synthesis/SampleKernels_p.h"
#undef KELVARA_SYNTHESIS_AVX512
#undef KELVARA_SYNTHESIS_FLOOR_INSTRUCTION
} // namespace baseline

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
#define KELVARA_SYNTHESIS_FLOOR_INSTRUCTION 1
#define KELVARA_SYNTHESIS_AVX512 0
#include "synthesis/SampleKernels_p.h"
#undef KELVARA_SYNTHESIS_AVX512
#undef KELVARA_SYNTHESIS_FLOOR_INSTRUCTION
} // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512dq,avx512vl")
namespace avx512 {
#define KELVARA_SYNTHESIS_FLOOR_INSTRUCTION 1
#define KELVARA_SYNTHESIS_AVX512 1
#include "synthesis/SampleKernels_p.h"
#undef KELVARA_SYNTHESIS_AVX512
#undef KELVARA_SYNTHESIS_FLOOR_INSTRUCTION
} // namespace avx512
#pragma GCC pop_options

template <typename TOutput>
void GenerateSamples(TModulation modulation,
                     TOutput *output,
                     const TSampleParams &params,
                     double &rangeMin,
                     double &rangeMax,
                     double &phase)
{
    const TEffectiveRange<TOutput> range = EffectiveRange<TOutput>(rangeMin, rangeMax);
    const std::size_t count = params.count > 0 ? static_cast<std::size_t>(params.count) : 0;
    const double a = std::fabs(params.amplitude);
    const double n = std::fabs(params.noiseAmplitude);
    if (range.limited) {
        const double low = (params.offset - a) - n;
        const double high = (params.offset + a) + n;
        if (std::isnan(low) || std::isnan(high)) {
            RaiseInvalidOp();
        }
        if (low >= range.hi || range.lo >= high) {
            std::fill(output, output + count, RangeElement(range, /*high=*/low >= range.hi));
            return;
        }
    }
    if (params.signalType > sgstNoise) {
        throw Exception(std::string_view(
            IsIntegerOutput<TOutput>
                ? "WrkSignalGeneratorRaw_DoGenerate_I : Unsupported signal type."
                : "WrkSignalGeneratorRaw_DoGenerate_F : Unsupported signal type."));
    }
    if (count == 0) {
        return;
    }
    const bool noisy = params.noiseAmplitude != 0.0;
    const bool modulated = modulation.input != nullptr;
    const auto type = params.signalType;
    // The chunk buffers, sized once per call.
    const bool values = type == sgstSine || (modulated && type != sgstNoise);
    const bool draws = type == sgstNoise || noisy;
    const std::size_t length = Shorter(count, ChunkLength);
    std::vector<double> scratch(length * (std::size_t{values} + std::size_t{draws}));
    double *valueBuffer = values ? scratch.data() : nullptr;
    double *drawBuffer = draws ? scratch.data() + (values ? length : 0) : nullptr;
    TBlock<TOutput> block{modulation, output, count, params, range, noisy, valueBuffer, drawBuffer};
    switch (ActiveKernelLevel()) {
    case TKernelLevel::X86_64_V4:
        avx512::RunPath(block, phase);
        break;
    case TKernelLevel::X86_64_V3:
        avx2::RunPath(block, phase);
        break;
    default:
        baseline::RunPath(block, phase);
        break;
    }
}

} // namespace kelvara::synthesis
