// libFuzzer target for the gain/offset and clipping blocks loaded from chunks from outside:
// the input is a chunk stream whose first container is loaded into a TIOGainOffset2 (also
// with the mass question, no prompt being installed) and into a TIOClipper2, with and without
// sample data, and saved and loaded again. Any crash or sanitizer report is a finding, and so
// is
//  - a load raising anything but the program's own exceptions;
//  - a loaded block that is left holding its changes or its settings changes;
//  - clipping limits that are not ordered after a load;
//  - settings that do not save and load back to the same values.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=ScalingBlockChunksFuzzer, not part of the
// test run.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/workers/TIOClipper2.h"
#include "processing/workers/TIOGainOffset2.h"
#include "signals/SignalFlags.h"

#include <bit>
#include <cstdint>

namespace kelvara {
namespace {

using fuzz::Finding;

std::uint32_t Load(TCustomSignal &signal, TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    return fuzz::LoadSignal(signal, iff, chunk, options);
}

// A loaded block must save again.
void SaveAndReload(TCustomSignal &signal, TCustomSignal &target, std::uint32_t options)
{
    fuzz::SaveAndReload(signal, target, options, "a loaded block does not save");
}

bool Same(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void RunGainOffset(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    const TComPtr<IMIMO> ref(static_cast<IMIMO *>(CreateObject<TIOGainOffset2>()));
    auto *block = static_cast<TIOGainOffset2 *>(ref.Get());
    (void)Load(*block, iff, chunk, options);
    const TComPtr<IMIMO> copyRef(static_cast<IMIMO *>(CreateObject<TIOGainOffset2>()));
    auto *copy = static_cast<TIOGainOffset2 *>(copyRef.Get());
    SaveAndReload(*block, *copy, options & ~LoadSaveAskMass);
    if (!Same(copy->GetGain(), block->GetGain())
        || !Same(copy->GetInputOffset(), block->GetInputOffset())
        || !Same(copy->GetOutputOffset(), block->GetOutputOffset())
        || copy->GetAutoGain() != block->GetAutoGain()
        || copy->GetAutoNeutralizeInputOffsetCount()
               != block->GetAutoNeutralizeInputOffsetCount()) {
        Finding("gain/offset settings do not load back equal");
    }
}

void RunClipper(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    const TComPtr<IMIMO> ref(static_cast<IMIMO *>(CreateObject<TIOClipper2>()));
    auto *block = static_cast<TIOClipper2 *>(ref.Get());
    (void)Load(*block, iff, chunk, options);
    if (!(block->GetMinLimit() < block->GetMaxLimit())) {
        Finding("clipping limits out of order");
    }
    const TComPtr<IMIMO> copyRef(static_cast<IMIMO *>(CreateObject<TIOClipper2>()));
    auto *copy = static_cast<TIOClipper2 *>(copyRef.Get());
    SaveAndReload(*block, *copy, options);
    if (!Same(copy->GetMinLimit(), block->GetMinLimit())
        || !Same(copy->GetMaxLimit(), block->GetMaxLimit())) {
        Finding("clipping limits do not load back equal");
    }
}

void Run(const std::uint8_t *data, std::size_t size)
{
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, data, size);
    if (!iff) {
        return;
    }
    PChunkItem chunk = iff->Root()->pDeeper != nullptr ? iff->Root()->pDeeper : iff->Root();
    for (const std::uint32_t options : {0U, LoadSaveWithoutData, LoadSaveAskMass}) {
        RunGainOffset(*iff, chunk, options);
        RunClipper(*iff, chunk, options);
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
