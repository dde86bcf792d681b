#include "synthesis/DoGenerate.h"

#include "synthesis/SampleEngine_p.h"

#include <array>
#include <type_traits>
#include <utility>

namespace kelvara {
namespace {

// The body shared by the integer and the float entry points, which differ only in the
// output types they accept.
template <typename TInput, typename TOutput>
void GenerateBlock(const TInput *AInput,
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
    synthesis::GenerateSamples<TOutput>({AInput, &synthesis::ReadModulation<TInput>},
                                        AOutput,
                                        {ACount,
                                         ASignalType,
                                         AFrequencySlope,
                                         APhaseIncrement,
                                         AAmplitude,
                                         AOffset,
                                         ASymmetry,
                                         ANoiseAmplitude},
                                        ARangeMin,
                                        ARangeMax,
                                        APhase);
}

} // namespace

template <typename TInput, typename TOutput>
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
    static_assert(std::is_integral_v<TOutput>);
    GenerateBlock(AInput,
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

template <typename TInput, typename TOutput>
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
    static_assert(std::is_floating_point_v<TOutput>);
    GenerateBlock(AInput,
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

// The 90 instantiations: every modulation element type with every output element type.
#define KELVARA_DO_GENERATE(Routine, TInput, TOutput)                                              \
    template void Routine<TInput, TOutput>(const TInput *,                                         \
                                           TOutput *,                                              \
                                           std::int32_t,                                           \
                                           double &,                                               \
                                           double &,                                               \
                                           TSoftGeneratorSignalType,                               \
                                           double,                                                 \
                                           double,                                                 \
                                           double &,                                               \
                                           double,                                                 \
                                           double,                                                 \
                                           double,                                                 \
                                           double);
#define KELVARA_DO_GENERATE_ROW(TInput)                                                            \
    KELVARA_DO_GENERATE(DoGenerate_I, TInput, std::uint8_t)                                        \
    KELVARA_DO_GENERATE(DoGenerate_I, TInput, std::uint16_t)                                       \
    KELVARA_DO_GENERATE(DoGenerate_I, TInput, std::uint32_t)                                       \
    KELVARA_DO_GENERATE(DoGenerate_I, TInput, std::int8_t)                                         \
    KELVARA_DO_GENERATE(DoGenerate_I, TInput, std::int16_t)                                        \
    KELVARA_DO_GENERATE(DoGenerate_I, TInput, std::int32_t)                                        \
    KELVARA_DO_GENERATE(DoGenerate_I, TInput, std::int64_t)                                        \
    KELVARA_DO_GENERATE(DoGenerate_F, TInput, float)                                               \
    KELVARA_DO_GENERATE(DoGenerate_F, TInput, double)

KELVARA_DO_GENERATE_ROW(std::uint8_t)
KELVARA_DO_GENERATE_ROW(std::uint16_t)
KELVARA_DO_GENERATE_ROW(std::uint32_t)
KELVARA_DO_GENERATE_ROW(std::uint64_t)
KELVARA_DO_GENERATE_ROW(std::int8_t)
KELVARA_DO_GENERATE_ROW(std::int16_t)
KELVARA_DO_GENERATE_ROW(std::int32_t)
KELVARA_DO_GENERATE_ROW(std::int64_t)
KELVARA_DO_GENERATE_ROW(float)
KELVARA_DO_GENERATE_ROW(double)

#undef KELVARA_DO_GENERATE_ROW
#undef KELVARA_DO_GENERATE

namespace {

// The element type of each TJXVarType that the routine handles, and its table position.
template <TJXVarType Type>
struct TElementOf;
template <>
struct TElementOf<vtInt8>
{
    using type = std::int8_t;
};
template <>
struct TElementOf<vtInt16>
{
    using type = std::int16_t;
};
template <>
struct TElementOf<vtInt32>
{
    using type = std::int32_t;
};
template <>
struct TElementOf<vtInt64>
{
    using type = std::int64_t;
};
template <>
struct TElementOf<vtUInt8>
{
    using type = std::uint8_t;
};
template <>
struct TElementOf<vtUInt16>
{
    using type = std::uint16_t;
};
template <>
struct TElementOf<vtUInt32>
{
    using type = std::uint32_t;
};
template <>
struct TElementOf<vtUInt64>
{
    using type = std::uint64_t;
};
template <>
struct TElementOf<vtFloat32>
{
    using type = float;
};
template <>
struct TElementOf<vtFloat64>
{
    using type = double;
};

// Rows: modulation element types; columns: output element types.
constexpr TJXVarType InputTypes[] = {
    vtUInt8, vtUInt16, vtUInt32, vtUInt64, vtInt8, vtInt16, vtInt32, vtInt64, vtFloat32, vtFloat64};
constexpr TJXVarType OutputTypes[] = {
    vtUInt8, vtUInt16, vtUInt32, vtInt8, vtInt16, vtInt32, vtInt64, vtFloat32, vtFloat64};
constexpr std::size_t InputCount = std::size(InputTypes);
constexpr std::size_t OutputCount = std::size(OutputTypes);

template <TJXVarType InputType, TJXVarType OutputType>
void GenerateUntyped(const void *input,
                     void *output,
                     std::int32_t count,
                     double &rangeMin,
                     double &rangeMax,
                     TSoftGeneratorSignalType signalType,
                     double frequencySlope,
                     double phaseIncrement,
                     double &phase,
                     double amplitude,
                     double offset,
                     double symmetry,
                     double noiseAmplitude)
{
    using TInput = typename TElementOf<InputType>::type;
    using TOutput = typename TElementOf<OutputType>::type;
    auto *typedOutput = static_cast<TOutput *>(output);
    auto *typedInput = static_cast<const TInput *>(input);
    if constexpr (std::is_integral_v<TOutput>) {
        DoGenerate_I(typedInput,
                     typedOutput,
                     count,
                     rangeMin,
                     rangeMax,
                     signalType,
                     frequencySlope,
                     phaseIncrement,
                     phase,
                     amplitude,
                     offset,
                     symmetry,
                     noiseAmplitude);
    } else {
        DoGenerate_F(typedInput,
                     typedOutput,
                     count,
                     rangeMin,
                     rangeMax,
                     signalType,
                     frequencySlope,
                     phaseIncrement,
                     phase,
                     amplitude,
                     offset,
                     symmetry,
                     noiseAmplitude);
    }
}

template <std::size_t Row, std::size_t... Columns>
constexpr std::array<TDoGenerateProc, OutputCount> ProcRow(std::index_sequence<Columns...>)
{
    return {&GenerateUntyped<InputTypes[Row], OutputTypes[Columns]>...};
}

template <std::size_t... Rows>
constexpr std::array<std::array<TDoGenerateProc, OutputCount>, InputCount>
ProcTable(std::index_sequence<Rows...>)
{
    return {ProcRow<Rows>(std::make_index_sequence<OutputCount>{})...};
}

// The instantiations by (modulation element type, output element type).
constexpr auto Procs = ProcTable(std::make_index_sequence<InputCount>{});

template <std::size_t N>
constexpr int IndexOf(const TJXVarType (&types)[N], TJXVarType type)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (types[i] == type) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

TDoGenerateProc DoGenerateProc(TJXVarType inputType, TJXVarType outputType) noexcept
{
    const int row = IndexOf(InputTypes, inputType == vtUndefined ? vtUInt8 : inputType);
    const int column = IndexOf(OutputTypes, outputType);
    if (row < 0 || column < 0) {
        return nullptr;
    }
    return Procs[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

} // namespace kelvara
