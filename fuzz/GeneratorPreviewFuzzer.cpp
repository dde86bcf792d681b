// libFuzzer target for the generator preview's signal objects loaded from chunks from
// outside: the input is a chunk stream whose first container is loaded into a signal
// generator block (alone and with a connected input) and into an arbitrary-waveform source,
// each then saved and loaded into a fresh one. Any crash or sanitizer report is a finding,
// and so is
//  - a load raising anything but the program's own exceptions, or leaving changes held;
//  - a signal generator block whose settings lie outside their clamps or are not finite
//    numbers after the load;
//  - a signal generator block that does not save and load back to the same settings.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=GeneratorPreviewFuzzer, not part of the
// test run.
#include "FuzzChunks.h"
#include "common/RangeVariant.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "generator/sources/TIOSignalGenerator.h"
#include "generator/sources/TSrcArbitrary.h"
#include "signals/ISink.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelvara {
namespace {

using fuzz::Finding;

template <class T>
void Load(T &signal, TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    (void)fuzz::LoadSignal(signal, iff, chunk, options);
}

struct TGeneratorState
{
    TSignalTypeSoft Type;
    double Frequency, Phase, Amplitude, Offset, Symmetry, SampleFrequency;
    TDataSize DataLength;
    bool FixedRange;
};

bool Near(double a, double b)
{
    return std::fabs(a - b) <= 1e-12 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The phase goes through degrees and the sample frequency through a time step, so both may
// come back a rounding step apart. With an input the saved output describes the input's
// blocks, whose length and sample frequency are not the block's own settings.
bool SameSettings(const TGeneratorState &a, const TGeneratorState &b, bool withInput)
{
    return a.Type == b.Type && a.Frequency == b.Frequency && Near(a.Phase, b.Phase)
           && a.Amplitude == b.Amplitude && a.Offset == b.Offset && a.Symmetry == b.Symmetry
           && a.FixedRange == b.FixedRange
           && (withInput || (a.DataLength == b.DataLength && Near(a.SampleFrequency, b.SampleFrequency)));
}

bool Within(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

TGeneratorState StateOf(TIOSignalGenerator &block)
{
    const TGeneratorState state{block.GetSignalType(),
                                block.GetFrequency(),
                                block.GetPhase(),
                                block.GetAmplitude(),
                                block.GetOffset(),
                                block.GetSymmetry(),
                                block.GetSampleFrequency(),
                                block.GetDataLength(),
                                block.GetFixedRange()};
    if (!Within(state.Frequency, 0.01, 500000000) || !Within(state.Phase, -1, 1)
        || !Within(state.Amplitude, -1000, 1000) || !Within(state.Offset, -1000, 1000)
        || !Within(state.Symmetry, 0, 1) || !Within(state.SampleFrequency, 0.01, 1000000000)
        || state.DataLength < 2 || state.DataLength > 10000000) {
        Finding("a setting outside its clamps after a load");
    }
    return state;
}

// A source of 64 samples over a millisecond axis, for the block's input.
TComPtr<IInterface> InputSource()
{
    TSrcArbitrary *source = CreateObject<TSrcArbitrary>();
    TComPtr<IInterface> ref = source->Self();
    TComPtr<TJXDataNumeric> values = CreateNumericData(vtFloat64, u"V", 0);
    values->SetArray(TJXArray::Create(vtFloat64, 64, 0));
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetDelta(0.001);
    values->SetBase(SubData(axis.Get(), 0, 64, sbmKeep));
    source->SetData(values.Get());
    return ref;
}

void RunGenerator(TIFFStream &iff, PChunkItem chunk, std::uint32_t options, bool withInput)
{
    TIOSignalGenerator *block = CreateObject<TIOSignalGenerator>();
    const TComPtr<IInterface> ref = block->Self();
    const TComPtr<IInterface> input = withInput ? InputSource() : TComPtr<IInterface>();
    if (input) {
        (void)Query<ISink>(ref)->ConnectSource(Query<ISource>(input).Get());
    }
    Load(*block, iff, chunk, options);
    const TGeneratorState loaded = StateOf(*block);

    TIOSignalGenerator *copy = CreateObject<TIOSignalGenerator>();
    const TComPtr<IInterface> copyRef = copy->Self();
    bool reloaded = false;
    fuzz::SaveAndLoad(*block, options, [&](TIFFStream *saved, PChunkItem savedChunk) {
        Load(*copy, *saved, savedChunk, options);
        reloaded = true;
    });
    if (reloaded && !SameSettings(StateOf(*copy), loaded, withInput)) {
        Finding("a signal generator block does not save and load back to its settings");
    }
    if (input) {
        (void)Query<ISink>(ref)->DisconnectSources();
    }
}

void RunArbitrary(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    TSrcArbitrary *source = CreateObject<TSrcArbitrary>();
    const TComPtr<IInterface> ref = source->Self();
    Load(*source, iff, chunk, options);
    (void)source->GetDataPointer();
    TSrcArbitrary *copy = CreateObject<TSrcArbitrary>();
    const TComPtr<IInterface> copyRef = copy->Self();
    fuzz::SaveAndLoad(*source, options, [&](TIFFStream *saved, PChunkItem savedChunk) {
        Load(*copy, *saved, savedChunk, options);
    });
}

void Run(const std::uint8_t *data, std::size_t size)
{
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, data, size);
    if (!iff) {
        return;
    }
    PChunkItem chunk = iff->Root()->pDeeper != nullptr ? iff->Root()->pDeeper : iff->Root();
    for (const std::uint32_t options : {0U, LoadSaveWithoutData}) {
        RunGenerator(*iff, chunk, options, /*withInput=*/false);
        RunGenerator(*iff, chunk, options, /*withInput=*/true);
        RunArbitrary(*iff, chunk, options);
    }
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool registered = [] {
        kelvara::RegisterRangeVariantType();
        return true;
    }();
    (void)registered;
    kelvara::Run(data, size);
    return 0;
}
