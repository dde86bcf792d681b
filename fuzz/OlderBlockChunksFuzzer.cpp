// libFuzzer target for the older processing blocks loaded from chunks from outside: the
// input is a chunk stream whose first container is loaded into each block (add/subtract,
// multiply/divide, gain/offset, absolute value, square root, integrator, low pass,
// logarithm, clipper, derivative, average, minimum/maximum hold, the three memory holds,
// spectrum), once without and once with a connected input, with and without sample data
// (the gain/offset block also with the mass question), and each is saved and loaded again;
// the software signal source loads the same container. Any crash or sanitizer report is
// a finding, and so is
//  - a load raising anything but the program's own exceptions;
//  - a block left holding its own or its output's changes;
//  - an output whose sample count is not the length of the block's array;
//  - an output whose samples cannot be read in full (each output's bytes are read);
//  - a software source whose size is not its sample count within 2 … 67108864;
//  - a block that does not save after loading.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=OlderBlockChunksFuzzer, not part of the
// test run.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "common/SampleRoutines.h"
#include "processing/blocks/TIOAccumulators.h"
#include "processing/blocks/TIOArithmetic.h"
#include "processing/blocks/TIOClipper.h"
#include "processing/blocks/TIOFFT.h"
#include "processing/blocks/TIOGainOffset.h"
#include "processing/blocks/TIOMemHold.h"
#include "processing/blocks/TIOSingleInput.h"
#include "processing/blocks/TSourceSignalGenerator.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomSource.h"

#include <cstdint>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

// A Float64 input of a few samples at 1 kHz.
class TFuzzInput : public TCustomSource
{
public:
    TFuzzInput()
    {
        SetDataTypeSI(0x80000);
        SetSampleFrequency(1000);
        SetMinMaxVal(-1, 1, true);
        SetDataSize(static_cast<std::int64_t>(Samples.size()));
    }
    void *GetDataPointer() override { return Samples.data(); }

    std::vector<double> Samples{0.5, -2, 3, 0, 1e300, -1e-300, 7};

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TFuzzInput>(); }
};

// Reads every byte an output offers, so that the sanitizer sees a short buffer.
void ReadAll(ISource &output)
{
    const auto *bytes = static_cast<const volatile std::uint8_t *>(output.GetDataPointer());
    const std::int64_t size = output.GetDataSize();
    const std::int32_t element = DataTypeSize(output.GetDataTypeSI());
    if (bytes == nullptr || size <= 0 || element <= 0) {
        return;
    }
    std::uint8_t sum = 0;
    for (std::int64_t i = 0; i < size * element; ++i) {
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    }
    (void)sum;
}

void CheckState(TCustomMIMO &block)
{
    if (block.GetIsChanging() || block.GetPendingChanges() != 0) {
        Finding("a block was left holding its changes");
    }
    const TComPtr<ISource> output = block.GetOutput(0);
    if (!output) {
        Finding("a block lost its output");
    }
    auto *single = dynamic_cast<TCustomFloatBlock *>(&block);
    if (single != nullptr
        && output->GetDataSize() != static_cast<std::int64_t>(single->Data().size())) {
        Finding("the output's sample count differs from the block's array");
    }
    for (std::int32_t i = 0; i < block.GetOutputCount(); ++i) {
        ReadAll(*block.GetOutput(i));
    }
}

void Load(TCustomMIMO &block, TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    try {
        (void)block.LoadFromIFFStream(&iff, chunk, options);
    } catch (const Exception &) {
    }
    CheckState(block);
}

template <class T>
void RunBlock(TIFFStream &iff, PChunkItem chunk, std::uint32_t options, TFuzzInput *input)
{
    const TComPtr<IMIMO> ref(static_cast<IMIMO *>(CreateObject<T>()));
    auto *block = static_cast<T *>(ref.Get());
    if (input != nullptr) {
        (void)block->ConnectSource(input);
    }
    Load(*block, iff, chunk, options);
    if (input != nullptr) {
        // A new block of the input after loading runs the computation with the loaded settings.
        try {
            input->Changed(0x80000005U);
            if (auto *hold = dynamic_cast<TCustomMemHold *>(block)) {
                hold->Sample();
            }
        } catch (const Exception &) {
        }
        CheckState(*block);
    }
    TMemoryStream stream;
    TIFFStream *out = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem saved = out->Root();
    bool parent = true;
    try {
        (void)block->SaveToIFFStream(out, saved, parent, options | LoadSaveInputsInside);
    } catch (const Exception &) {
        out->Free();
        Finding("a loaded block does not save");
    }
    const TComPtr<IMIMO> copyRef(static_cast<IMIMO *>(CreateObject<T>()));
    Load(*static_cast<T *>(copyRef.Get()), *out, saved, options);
    out->Free();
    (void)block->DisconnectSources();
}

void RunAll(TIFFStream &iff, PChunkItem chunk, std::uint32_t options, TFuzzInput *input)
{
    RunBlock<TIOAddSubtract>(iff, chunk, options, input);
    RunBlock<TIOMultiplyDivide>(iff, chunk, options, input);
    RunBlock<TIOGainOffset>(iff, chunk, options, input);
    RunBlock<TIOABS>(iff, chunk, options, input);
    RunBlock<TIOSqrt>(iff, chunk, options, input);
    RunBlock<TIOIntegrate>(iff, chunk, options, input);
    RunBlock<TIOLowPass>(iff, chunk, options, input);
    RunBlock<TIOLog>(iff, chunk, options, input);
    RunBlock<TIOClipper>(iff, chunk, options, input);
    RunBlock<TIODifferentiate>(iff, chunk, options, input);
    RunBlock<TIOAverage>(iff, chunk, options, input);
    RunBlock<TIOMinimumMaximum>(iff, chunk, options, input);
    RunBlock<TIOMemHold>(iff, chunk, options, input);
    RunBlock<TIOMemHold2>(iff, chunk, options, input);
    RunBlock<TIOMemHold3>(iff, chunk, options, input);
    RunBlock<TIOFFT>(iff, chunk, options, input);
}

void RunSource(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    const TComPtr<TSourceSignalGenerator> source(CreateObject<TSourceSignalGenerator>());
    try {
        (void)source->LoadFromIFFStream(&iff, chunk, options);
    } catch (const Exception &) {
    }
    if (source->GetIsChanging() || source->GetPendingChanges() != 0) {
        Finding("a software source was left holding its changes");
    }
    const std::int64_t size = source->GetDataSize();
    if (size != static_cast<std::int64_t>(source->Data().size()) || size < 2 || size > 67108864) {
        Finding("a software source's size is not its sample count");
    }
    ReadAll(*source);
    TMemoryStream stream;
    TIFFStream *out = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem saved = out->Root();
    bool parent = true;
    try {
        (void)source->SaveToIFFStream(out, saved, parent, options);
    } catch (const Exception &) {
        Finding("a loaded software source does not save");
    }
    out->Free();
}

void Run(const std::uint8_t *data, std::size_t size)
{
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, data, size);
    if (!iff) {
        return;
    }
    PChunkItem chunk = iff->Root()->pDeeper != nullptr ? iff->Root()->pDeeper : iff->Root();
    TFuzzInput *input = CreateObject<TFuzzInput>();
    const TComPtr<ISource> inputRef(static_cast<ISource *>(input));
    for (const std::uint32_t options : {0U, LoadSaveWithoutData}) {
        RunAll(*iff, chunk, options, nullptr);
        RunAll(*iff, chunk, options, input);
        RunSource(*iff, chunk, options);
    }
    // Only the gain/offset block asks for a value on loading (none is installed here).
    RunBlock<TIOGainOffset>(*iff, chunk, LoadSaveAskMass, nullptr);
    RunBlock<TIOGainOffset>(*iff, chunk, LoadSaveAskMass, input);
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::RegisterRangeVariantType();
    kelvara::Run(data, size);
    return 0;
}
