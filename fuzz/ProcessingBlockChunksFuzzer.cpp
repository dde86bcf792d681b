// libFuzzer target for processing blocks loaded from chunks from outside: the input is a
// chunk stream whose first container is loaded into each block, with and without sample
// data, then saved and loaded into a fresh block. Any crash or sanitizer report is a
// finding, and so is
//  - a load raising anything but the program's own exceptions, or leaving changes held;
//  - a loaded block that lists a partner or does not have exactly its one output;
//  - a resampling block whose settings are not a usable set after the load (a method of the
//    list that its method setting names, a mode it offers, positive ratio and frequency);
//  - a resampling block that does not save and load back to the same settings;
//  - a duty-cycle, RPM or data-collector block ("DUTY", "DUML", "RPM ", "DCOO" and the
//    collector's output container with any "DATY") that does not save and load back, a
//    collector whose buffer is not its data size in samples of its sample size (or not
//    made), or whose buffer is larger than the stored samples could fill (beyond the
//    16 MiB that any load may make);
//  - a compression test ("CPTS" of any size and value) whose cylinder count is outside
//    2 .. 24 after the load or does not save and load back.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=ProcessingBlockChunksFuzzer, not part of
// the test run.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "processing/blocks/EMIRules.h"
#include "processing/blocks/TIODataCollector.h"
#include "processing/blocks/TIODutyCycle.h"
#include "processing/blocks/TIORPM.h"
#include "processing/blocks/automotive/TSinkCompressionTest.h"
#include "processing/workers/ProcessingWorkersRegistration.h"
#include "processing/workers/TIOResample.h"
#include "processing/workers/TWorkerResample.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

// Loads `block` from `chunk`; the program's exceptions are answers.
void Load(TCustomMIMO &block, TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    (void)fuzz::LoadSignal(block, iff, chunk, options);
    if (block.GetSourceCount() != 0 || block.GetOutputCount() != 1) {
        Finding("a load changed the block's partners or outputs");
    }
}

struct TResampleState
{
    std::uint32_t nMethodUp;
    TGUID MethodClass;
    TResampleMode Mode;
    double dRatio;
    double dOutputSampleFrequency;
};

TResampleState StateOf(TIOResample &block)
{
    TWorkerResample &worker = *block.WorkerResample();
    const TCustomWorkerResamplingMethod *method = worker.GetMethodUp();
    if (method == nullptr) {
        Finding("a resampling block lost its method");
    }
    const TResampleState state{block.GetMethodUp(),
                               method->GetClassGUID(),
                               worker.GetMode(),
                               worker.GetRatio(),
                               worker.GetOutputSampleFrequency()};
    bool bListed = false;
    const TCustomWorkerResamplingMethodList &methods = TWorkerResample::AvailableMethods();
    for (std::int32_t i = 0; i < methods.GetCount(); ++i) {
        const TCustomWorkerResamplingMethodListItem *item = methods.GetItems(i);
        if (item->ClassType.ClassGUID == state.MethodClass) {
            bListed = item->dwNameID == state.nMethodUp;
        }
    }
    if (!bListed) {
        Finding("the method setting does not name the held method");
    }
    if (!block.GetModes().Contains(state.Mode)) {
        Finding("a mode the block does not offer");
    }
    if (!(state.dRatio > 0) || !(state.dOutputSampleFrequency > 0) || !std::isfinite(state.dRatio)
        || !std::isfinite(state.dOutputSampleFrequency)) {
        Finding("a ratio or frequency that is not a positive number");
    }
    return state;
}

void RunResample(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    const TComPtr<IMIMO> ref(CreateObject<TIOResample>());
    auto &block = *static_cast<TIOResample *>(ref.Get());
    Load(block, iff, chunk, options);
    const TResampleState loaded = StateOf(block);

    const TComPtr<IMIMO> copyRef(CreateObject<TIOResample>());
    auto &copy = *static_cast<TIOResample *>(copyRef.Get());
    bool bReloaded = false;
    fuzz::SaveAndLoad(block, options, [&](TIFFStream *saved, PChunkItem savedChunk) {
        Load(copy, *saved, savedChunk, options);
        bReloaded = true;
    });
    if (!bReloaded) {
        return;
    }
    const TResampleState reloaded = StateOf(copy);
    const bool bSame = reloaded.MethodClass == loaded.MethodClass && reloaded.Mode == loaded.Mode
                       && (loaded.Mode == rmRatio
                               ? reloaded.dRatio == loaded.dRatio
                               : reloaded.dOutputSampleFrequency == loaded.dOutputSampleFrequency);
    if (!bSame) {
        Finding("a resampling block does not save and load back to its settings");
    }
}

// Loads a block of class T, saves it and loads the copy; `check` looks at both.
template <class T, class C>
void RunBlock(TIFFStream &iff, PChunkItem chunk, std::uint32_t options, C check)
{
    const TComPtr<IMIMO> ref(CreateObject<T>());
    auto &block = *static_cast<T *>(ref.Get());
    Load(block, iff, chunk, options);
    check(block);
    const TComPtr<IMIMO> copyRef(CreateObject<T>());
    auto &copy = *static_cast<T *>(copyRef.Get());
    fuzz::SaveAndLoad(block, options, [&](TIFFStream *saved, PChunkItem savedChunk) {
        Load(copy, *saved, savedChunk, options);
        check(copy);
    });
}

void RunPulseAndCollectorBlocks(TIFFStream &iff,
                                PChunkItem chunk,
                                std::uint32_t options,
                                std::size_t size)
{
    RunBlock<TIODutyCycle>(iff, chunk, options, [](TIODutyCycle &block) {
        if (block.GetOutput(0)->GetDataSize() != static_cast<std::int64_t>(block.Data().size())) {
            Finding("a duty-cycle output whose size is not its array's");
        }
    });
    RunBlock<TIORPM>(iff, chunk, options, [](TIORPM &block) {
        if (block.GetOutput(0)->GetDataSize() != static_cast<std::int64_t>(block.Data().size())) {
            Finding("an RPM output whose size is not its array's");
        }
    });
    RunBlock<TIODataCollector>(iff, chunk, options, [size](TIODataCollector &block) {
        const auto bytes = static_cast<std::int64_t>(block.Buffer().size());
        if (bytes != 0 && bytes != block.GetDataSize() * block.ElementSize()) {
            Finding("a collector buffer that is not its data size");
        }
        if (bytes > std::max<std::int64_t>(16 << 20, 2 * static_cast<std::int64_t>(size) + 1)) {
            Finding("a collector buffer larger than its stored samples allow");
        }
        if (block.GetDataSize() < 1 || block.GetDataSize() > block.GetDataSizeMax()) {
            Finding("a collector data size outside 1 .. its maximum");
        }
        if (block.GetFullOption() == TDataCollectorFullOption::foGrow) {
            Finding("a collector that grows");
        }
    });
}

// Loads a compression test; the program's exceptions are answers.
void LoadSink(TSinkCompressionTest &sink, TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    try {
        (void)sink.LoadFromIFFStream(&iff, chunk, options);
    } catch (const Exception &) {
    }
    if (sink.GetCylinderCount() < 2 || sink.GetCylinderCount() > 24) {
        Finding("a compression test with a cylinder count outside 2 .. 24");
    }
    if (sink.GetRowData(2) == nullptr
        || sink.GetRowData(2)->GetArray()->GetLength()
               != static_cast<std::int32_t>(sink.GetCylinderCount())) {
        Finding("compression rows that do not show the cylinder count");
    }
}

void RunCompressionTest(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TSinkCompressionTest>()));
    auto &sink = *static_cast<TSinkCompressionTest *>(ref.Get());
    LoadSink(sink, iff, chunk, options);
    const TComPtr<ISink> copyRef(static_cast<ISink *>(CreateObject<TSinkCompressionTest>()));
    auto &copy = *static_cast<TSinkCompressionTest *>(copyRef.Get());
    copy.SetCylinderCount(13);
    fuzz::SaveAndLoad(sink, options, [&](TIFFStream *saved, PChunkItem savedChunk) {
        LoadSink(copy, *saved, savedChunk, options);
        if (copy.GetCylinderCount() != sink.GetCylinderCount()) {
            Finding("a compression test does not save and load back its cylinder count");
        }
    });
}

void CheckEMISettings(std::span<const unsigned char> bytes)
{
    const TEMISettings settings = ReadEMIChunk(bytes);
    if (static_cast<std::size_t>(settings.WindowType) >= WindowTypeNames.size()
        || static_cast<std::size_t>(settings.OutputUnit) >= WorkerEMIOutputUnitNames.size()
        || !std::isfinite(settings.dAntennaAttenuation)
        || !std::isfinite(settings.dProbeAttenuation)) {
        Finding("EMI settings outside their types' ranges");
    }
    if (!(ReadEMIChunk(WriteEMIChunk(settings)) == settings)) {
        Finding("EMI settings that do not write and read back");
    }
}

void RunEMISettings(TIFFStream &iff, PChunkItem chunk, const std::uint8_t *data, std::size_t size)
{
    CheckEMISettings(std::span<const unsigned char>(data, size));
    TIFFHelper fields(&iff, chunk);
    const TFourChars id = TFourChars::FromText("EMI ");
    std::vector<unsigned char> stored(std::min<std::uint32_t>(fields.GetSize(id), 1024));
    if (!stored.empty()
        && fields.Read(id, stored.data(), static_cast<std::uint32_t>(stored.size()))) {
        CheckEMISettings(stored);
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
    for (const std::uint32_t options : {0U, LoadSaveWithoutData}) {
        RunResample(*iff, chunk, options);
        RunPulseAndCollectorBlocks(*iff, chunk, options, size);
        RunCompressionTest(*iff, chunk, options);
    }
    RunEMISettings(*iff, chunk, data, size);
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool registered = [] {
        kelvara::RegisterRangeVariantType();
        kelvara::RegisterProcessingWorkers();
        // Collectors read their series folder from the settings: one of the fuzzer's own.
        char folder[] = "/tmp/kelvara-fuzz-XXXXXX";
        if (::mkdtemp(folder) != nullptr) {
            kelvara::SetAppIniFileName(kelvara::Utf8ToWide(std::string(folder) + "/Kelvara.ini"));
        }
        return true;
    }();
    (void)registered;
    kelvara::Run(data, size);
    return 0;
}
