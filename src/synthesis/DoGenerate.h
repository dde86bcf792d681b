#pragma once

#include "data/arrays/JXVarType.h"
#include "synthesis/SignalGeneratorRawTypes.h"

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace kelvara {

// The element types the routine serves: modulation (vtUndefined stands for none and is served
// like vtUInt8 with a null input) and output.
inline constexpr TJXVarType DoGenerateInputTypes[] = {
    vtUInt8, vtUInt16, vtUInt32, vtUInt64, vtInt8, vtInt16, vtInt32, vtInt64, vtFloat32, vtFloat64};
inline constexpr TJXVarType DoGenerateOutputTypes[] = {
    vtUInt8, vtUInt16, vtUInt32, vtInt8, vtInt16, vtInt32, vtInt64, vtFloat32, vtFloat64};

// One instantiation behind untyped element pointers, for callers that know the element
// types only at run time.
using TDoGenerateProc = void (*)(const void *AInput,
                                 void *AOutput,
                                 std::int32_t ACount,
                                 double &ARangeMin,
                                 double &ARangeMax,
                                 TSoftGeneratorSignalType ASignalType,
                                 double AFrequencySlope,
                                 double APhaseIncrement,
                                 double &APhase,
                                 double AAmplitude,
                                 double AOffset,
                                 double ASymmetry,
                                 double ANoiseAmplitude);

// The instantiation for modulation elements of `inputType` and output elements of
// `outputType`; null for a pair outside the lists above.
TDoGenerateProc DoGenerateProc(TJXVarType inputType, TJXVarType outputType) noexcept;

namespace do_generate_detail {

// The position of `type` in `types`, or -1.
template <std::size_t N>
constexpr int IndexOf(const TJXVarType (&types)[N], TJXVarType type) noexcept
{
    for (std::size_t i = 0; i < N; ++i) {
        if (types[i] == type) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The instantiation for typed pointers, checked at compile time.
template <typename TInput, typename TOutput>
TDoGenerateProc Proc() noexcept
{
    static_assert(IndexOf(DoGenerateInputTypes, JXVarTypeOf<TInput>) >= 0
                  && IndexOf(DoGenerateOutputTypes, JXVarTypeOf<TOutput>) >= 0);
    return DoGenerateProc(JXVarTypeOf<TInput>, JXVarTypeOf<TOutput>);
}

} // namespace do_generate_detail

// The sample routine of the raw signal generator: computes one block of `ACount` samples of a
// sine, triangle, square or noise signal into `AOutput` and leaves in `APhase` the phase at
// which the next block continues.
//
// - `AInput`: modulation samples, element n for output sample n, or null. With input the
//   phase advances by APhaseIncrement + AFrequencySlope * input[n] before sample n
//   (frequency modulation); without, sample n has the phase n * (APhaseIncrement + n *
//   AFrequencySlope / 2) after the start (a linear sweep, or a fixed frequency when the
//   slope is 0). Increments and slopes are in cycles per sample.
// - `APhase`: radians for the sine, cycles for triangle and square; the noise signal
//   ignores and keeps it. It is never reduced to one period.
// - `AAmplitude`, `AOffset`: half the swing and the mid level; `ASymmetry`: the fraction of a
//   period spent rising (sine, triangle) or high (square), expected in 0..1;
//   `ANoiseAmplitude`: the width of uniform noise added to sine, triangle and square, drawn
//   from the program-wide generator (ProgramRandom.h).
// - `ARangeMin`, `ARangeMax`: the output range; both 0 means none. Integer outputs always
//   limit to the whole numbers of the range that their type holds (without a range: the
//   type's limits) and write that range back; float outputs limit only to a given range and
//   never write it back. A block that lies wholly at or beyond one end is filled with that
//   end, leaving the phase and the generator untouched.
//
// Raises Exception for a signal type above sgstNoise, EInvalidOp for a range end that is not
// a number, an integer range end of magnitude 2^63 or more, an amplitude, offset or noise
// that is not a number (whenever the output is limited), a symmetry that is not a number,
// an integer value whose rounding leaves the signed 64-bit range and a value that is not a
// number at a float output's limits; EOverflow for a Float32 range end, or an unlimited
// Float32 value, beyond the Single range. Samples before a failing one stay written.
//
// DoGenerate_I serves integer outputs.
template <typename TInput, std::integral TOutput>
void DoGenerate_I(const TInput *AInput,
                  TOutput *AOutput,
                  std::int32_t ACount,
                  double &ARangeMin,
                  double &ARangeMax,
                  TSoftGeneratorSignalType ASignalType,
                  double AFrequencySlope,
                  double APhaseIncrement,
                  double &APhase,
                  double AAmplitude,
                  double AOffset,
                  double ASymmetry,
                  double ANoiseAmplitude)
{
    do_generate_detail::Proc<TInput, TOutput>()(AInput,
                                                AOutput,
                                                ACount,
                                                ARangeMin,
                                                ARangeMax,
                                                ASignalType,
                                                AFrequencySlope,
                                                APhaseIncrement,
                                                APhase,
                                                AAmplitude,
                                                AOffset,
                                                ASymmetry,
                                                ANoiseAmplitude);
}

// The same for Float32 and Float64 outputs.
template <typename TInput, std::floating_point TOutput>
void DoGenerate_F(const TInput *AInput,
                  TOutput *AOutput,
                  std::int32_t ACount,
                  double &ARangeMin,
                  double &ARangeMax,
                  TSoftGeneratorSignalType ASignalType,
                  double AFrequencySlope,
                  double APhaseIncrement,
                  double &APhase,
                  double AAmplitude,
                  double AOffset,
                  double ASymmetry,
                  double ANoiseAmplitude)
{
    do_generate_detail::Proc<TInput, TOutput>()(AInput,
                                                AOutput,
                                                ACount,
                                                ARangeMin,
                                                ARangeMax,
                                                ASignalType,
                                                AFrequencySlope,
                                                APhaseIncrement,
                                                APhase,
                                                AAmplitude,
                                                AOffset,
                                                ASymmetry,
                                                ANoiseAmplitude);
}

} // namespace kelvara
