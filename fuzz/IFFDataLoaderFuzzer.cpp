// libFuzzer target for saved samples loaded from chunks from outside: the input is a chunk
// stream whose first container is loaded as a saved source's samples, with a created and
// with a remembered base, and the loaded data is then written into a source of the older
// description (sizing, and copying when the size is small). Any crash or sanitizer report
// is a finding, and so is
//  - the loader raising (it answers nil instead);
//  - loaded data that is not a complete block or stands on anything but a linear axis;
//  - a source written from the data that is left holding its changes.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=IFFDataLoaderFuzzer, not part of the test
// run.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "data/objects/DataValueRange.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SetSourceFromData.h"
#include "signals/TCustomSource.h"
#include "signals/TWorkerLoadIFFData.h"

#include <cstdint>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

// A Float64 source over a buffer of its own.
class TFloatSource : public TCustomSource
{
public:
    TFloatSource() { SetDataTypeSI(0x80000); }
    void *GetDataPointer() override { return Buffer.empty() ? nullptr : Buffer.data(); }
    std::vector<double> Buffer;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TFloatSource>(); }
};

void Check(IJXData *data)
{
    if (!data) {
        return;
    }
    if (data->GetFlags() != 5) {
        Finding("loaded data is not a complete block");
    }
    if (TComPtr<IJXData> base = data->GetBase(); !Supports<IJXDataLinear>(base.Get())) {
        Finding("loaded data stands on something other than a linear axis");
    }
    double min;
    double max;
    (void)GetDataValueRange(data, min, max, true);

    const TComPtr<ISource> ref(CreateObject<TFloatSource>());
    auto *source = static_cast<TFloatSource *>(ref.Get());
    try {
        SetSourceFromData(source, data, true, false, 0);
        if (source->GetDataSize() > 0 && source->GetDataSize() <= 65536) {
            source->Buffer.assign(static_cast<std::size_t>(source->GetDataSize()), 0.0);
            SetSourceFromData(source, data, false, true, 0);
        }
    } catch (const Exception &) {
    }
    if (source->GetIsChanging() || source->GetPendingChanges() != 0) {
        Finding("writing data into a source left its changes held");
    }
}

void Run(const std::uint8_t *bytes, std::size_t size)
{
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, bytes, size);
    if (!iff) {
        return;
    }
    PChunkItem chunk = iff->Root()->pDeeper != nullptr ? iff->Root()->pDeeper : iff->Root();
    const TComPtr<IWorkerLoadIFFData> worker(CreateObject<TWorkerLoadIFFData>());
    for (const bool remember : {false, true}) {
        worker->SetRememberCreatedBase(remember);
        worker->SetChunk(iff, chunk);
        TComPtr<IJXData> data;
        try {
            worker->Process(data);
        } catch (...) {
            Finding("the loader raised");
        }
        Check(data.Get());
    }
    (void)HasLoadableData(iff, chunk);
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool registered = (kelvara::RegisterRangeVariantType(), true);
    (void)registered;
    kelvara::Run(data, size);
    return 0;
}
