/*
 * Finds at run time the sample routine compiled for a pair of modulation and output element types.
 * A table of function pointers is built at compile time from the two type lists, with a row per
 * modulation type and a column per output type, and DoGenerateProc indexes it by the positions in
 * those same lists. Each entry restores the element types and forwards to GenerateSamples.
 */
#include "synthesis/DoGenerate.h"

#include "data/arrays/JXElementKind.h"
#include "synthesis/SampleEngine_p.h"

#include <array>
#include <utility>

namespace kelvara {
namespace {

constexpr std::size_t InputCount = std::size(DoGenerateInputTypes);
constexpr std::size_t OutputCount = std::size(DoGenerateOutputTypes);

// Every pair's instantiation: only reading the modulation depends on its element type.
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
    using TInput = typename TElementKind<InputType>::Element;
    using TOutput = typename TElementKind<OutputType>::Element;
    // The braces fill TSampleParams by position, and since most values are doubles, a swapped pair
    // would still compile.
    synthesis::GenerateSamples<TOutput>({input, &synthesis::ReadModulation<TInput>},
                                        static_cast<TOutput *>(output),
                                        {count,
                                         signalType,
                                         frequencySlope,
                                         phaseIncrement,
                                         amplitude,
                                         offset,
                                         symmetry,
                                         noiseAmplitude},
                                        rangeMin,
                                        rangeMax,
                                        phase);
}

template <std::size_t Row, std::size_t... Columns>
constexpr std::array<TDoGenerateProc, OutputCount> ProcRow(std::index_sequence<Columns...>)
{
    // Expands over the columns while Row stays fixed, so the entries keep the order of
    // DoGenerateOutputTypes that the lookup relies on.
    return {&GenerateUntyped<DoGenerateInputTypes[Row], DoGenerateOutputTypes[Columns]>...};
}

template <std::size_t... Rows>
constexpr std::array<std::array<TDoGenerateProc, OutputCount>, InputCount>
ProcTable(std::index_sequence<Rows...>)
{
    return {ProcRow<Rows>(std::make_index_sequence<OutputCount>{})...};
}

// The instantiations by (modulation element type, output element type).
constexpr auto Procs = ProcTable(std::make_index_sequence<InputCount>{});

} // namespace

TDoGenerateProc DoGenerateProc(TJXVarType inputType, TJXVarType outputType) noexcept
{
    // No modulation shares the vtUInt8 row. For vtInt16 and vtFloat32 the result is Procs[5][7].
    const int row = do_generate_detail::IndexOf(DoGenerateInputTypes,
                                                inputType == vtUndefined ? vtUInt8 : inputType);
    const int column = do_generate_detail::IndexOf(DoGenerateOutputTypes, outputType);
    // Must precede the casts, which would turn -1 into a huge index.
    if (row < 0 || column < 0) {
        return nullptr;
    }
    return Procs[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

} // namespace kelvara
