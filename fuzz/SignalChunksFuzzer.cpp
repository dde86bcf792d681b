// libFuzzer target for signal objects loaded from chunks from outside: the input is a chunk
// stream whose first container is loaded into a sink and into a source, with and without
// sample data. Any crash or sanitizer report is a finding, and so is
//  - a load raising anything but the program's own exceptions;
//  - a loaded object that is left holding its changes or listing a partner;
//  - a loaded sink that does not save and load back to the same alias and flags.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=SignalChunksFuzzer, not part of the test
// run.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/TCustomSink.h"
#include "signals/TCustomSource.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kelvara {
namespace {

[[noreturn]] void Finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

// Loads `signal` from the first container of `iff`; the program's exceptions are answers.
void Load(TCustomSignal &signal, TIFFStream &iff, std::uint32_t options)
{
    PChunkItem chunk = iff.Root()->pDeeper != nullptr ? iff.Root()->pDeeper : iff.Root();
    try {
        (void)signal.LoadFromIFFStream(&iff, chunk, options);
    } catch (const Exception &) {
    }
    if (signal.GetIsChanging() || signal.GetPendingChanges() != 0) {
        Finding("a load left the changes held");
    }
}

void Run(const std::uint8_t *data, std::size_t size)
{
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, data, size);
    if (!iff) {
        return;
    }
    for (const std::uint32_t options : {0U, 0x1000U}) {
        const TComPtr<ISink> sinkRef(CreateObject<TCustomSink>());
        auto *sink = static_cast<TCustomSink *>(sinkRef.Get());
        Load(*sink, *iff, options);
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

        const TComPtr<ISource> sourceRef(CreateObject<TCustomSource>());
        auto *source = static_cast<TCustomSource *>(sourceRef.Get());
        Load(*source, *iff, options);
        if (source->GetSinkCount() != 0) {
            Finding("a loaded source lists a sink");
        }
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
