// libFuzzer target for signal objects loaded from chunks from outside: the input is a chunk
// stream whose first container is loaded into a sink, into a source with a sample buffer
// and into a processing object with two outputs, with and without sample data, and saved
// and loaded again. Any crash or sanitizer report is a finding, and so is
//  - a load raising anything but the program's own exceptions;
//  - a loaded object that is left holding its changes or listing a partner;
//  - a loaded sink that does not save and load back to the same alias and flags;
//  - a load that reports samples although none were asked for, or leaves a buffer that is
//    not silent after reporting none;
//  - a processing object that loses or renumbers its outputs.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=SignalChunksFuzzer, not part of the test
// run.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomMIMO.h"
#include "signals/TCustomSink.h"
#include "signals/TCustomSource.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kelvara {
namespace {

[[noreturn]] void Finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

// A source with a buffer of its data type and size; larger sizes than 4096 samples get none.
class TBufferSource final : public TCustomSource
{
public:
    void *GetDataPointer() override { return Buffer.empty() ? nullptr : Buffer.data(); }
    void SetDataSize(std::int64_t value) override
    {
        TCustomSource::SetDataSize(value);
        const auto samples = static_cast<std::size_t>(value >= 0 && value <= 4096 ? value : 0);
        Buffer.assign(
            samples * static_cast<std::size_t>(std::max(DataTypeSize(GetDataTypeSI()), 0)), 0xAB);
    }
    bool Silent() const
    {
        const std::uint32_t type =
            StrToDataType(DataTypeToStr(const_cast<TBufferSource *>(this)->GetDataTypeSI()));
        const std::int32_t size = DataTypeSize(type);
        if (Buffer.empty() || size <= 0) {
            return true;
        }
        std::vector<std::uint8_t> silence(Buffer.size());
        FillSilence(silence.data(),
                    type,
                    static_cast<std::uint32_t>(Buffer.size() / static_cast<std::size_t>(size)));
        return silence == Buffer;
    }

    std::vector<std::uint8_t> Buffer;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TBufferSource>(); }
};

class TTwoOutputs final : public TCustomMIMO
{
protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TTwoOutputs>(); }
    void CreateSubObjects() override
    {
        TCustomMIMO::CreateSubObjects();
        (void)AddOutput(dtFloat64, nullptr, -1);
        (void)AddOutput(dtFloat64, nullptr, -1);
    }
};

using fuzz::SaveAndReload;

std::uint32_t Load(TCustomSignal &signal, TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    return fuzz::LoadSignal(signal, iff, chunk, options);
}

void RunSource(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    const TComPtr<ISource> ref(CreateObject<TBufferSource>());
    auto *source = static_cast<TBufferSource *>(ref.Get());
    source->SetDataTypeSI(dtFloat64);
    source->SetDataSize(16);
    const std::uint32_t result = Load(*source, iff, chunk, options);
    if (source->GetSinkCount() != 0) {
        Finding("a loaded source lists a sink");
    }
    if ((options & LoadSaveWithoutData) != 0 && (result & LoadSaveResultNoData) == 0) {
        Finding("a load without samples reports samples");
    }
    if ((result & LoadSaveResultNoData) != 0 && (options & LoadSaveWithoutDescription) == 0
        && !source->Silent()) {
        Finding("a load without samples left the buffer as it was");
    }
    const TComPtr<ISource> copyRef(CreateObject<TBufferSource>());
    SaveAndReload(*source, *static_cast<TBufferSource *>(copyRef.Get()), options);
}

void RunMIMO(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    const TComPtr<ISink> ref(static_cast<IMIMO *>(CreateObject<TTwoOutputs>()));
    auto *mimo = static_cast<TTwoOutputs *>(static_cast<IMIMO *>(ref.Get()));
    (void)Load(*mimo, iff, chunk, options);
    if (mimo->GetOutputCount() != 2 || mimo->IndexOfOutput(mimo->GetOutput(1).Get()) != 1) {
        Finding("a load changed the outputs");
    }
    const TComPtr<ISink> copyRef(static_cast<IMIMO *>(CreateObject<TTwoOutputs>()));
    SaveAndReload(*mimo, *static_cast<TTwoOutputs *>(static_cast<IMIMO *>(copyRef.Get())), options);
}

void Run(const std::uint8_t *data, std::size_t size)
{
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, data, size);
    if (!iff) {
        return;
    }
    PChunkItem chunk = iff->Root()->pDeeper != nullptr ? iff->Root()->pDeeper : iff->Root();
    for (const std::uint32_t options : {0U, LoadSaveWithoutData, LoadSaveWithoutDescription}) {
        const TComPtr<ISink> sinkRef(CreateObject<TCustomSink>());
        auto *sink = static_cast<TCustomSink *>(sinkRef.Get());
        (void)Load(*sink, *iff, chunk, options);
        if (sink->GetSourceCount() != 0) {
            Finding("a loaded sink lists a source");
        }
        const TComPtr<ISignal> copy = sink->Clone(options == 0);
        auto *copySink = dynamic_cast<TCustomSink *>(copy.Get());
        if (copySink == nullptr || copySink->GetAlias() != sink->GetAlias()
            || copySink->GetDeleteOnNoSources() != sink->GetDeleteOnNoSources()
            || copySink->GetAutoCreated() != sink->GetAutoCreated()) {
            Finding("a loaded sink does not copy back equal");
        }
        RunSource(*iff, chunk, options);
        RunMIMO(*iff, chunk, options);
    }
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
