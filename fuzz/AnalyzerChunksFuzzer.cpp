// libFuzzer target for the protocol analysers loaded from chunks from outside: the input is a
// chunk stream whose first container is loaded into a UART analyser (without window), with
// and without sample data; the posted end of the load is delivered; a source is connected
// and fed one block; the analyser is saved and loaded again. Any crash or sanitizer report is
// a finding, and so is
//  - a load raising anything but the program's own exceptions, or leaving changes held;
//  - a loaded configuration with a field out of its range (bit rate -1 or 1 … 10^9, data
//    bits 5 … 8, parity 0 … 4, stop bits 1 … 2, polarity 0 … 1, a finite mid level) or a
//    frame length that does not follow from it;
//  - a saved analyser whose configurations do not load back equal, or a saved "SERC" that
//    is not 18 bytes;
//  - loaded configurations left waiting once the end of the load was delivered.
// The I2C analyser adds its runs here. Built by scripts/fuzz-chunks with
// KELVARA_FUZZER=AnalyzerChunksFuzzer, not part of the test run.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "signals/TCustomSource.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

// A source of a few float samples taken from the input.
class TFuzzSource : public TCustomSource
{
public:
    explicit TFuzzSource(IInterface *controller = nullptr)
        : TCustomSource(controller)
    {
        SetDataTypeSI(dtFloat64);
        SetSampleFrequency(1e6);
        SetResolution(64);
    }
    void SetBlock(std::vector<double> samples)
    {
        Samples = std::move(samples);
        SetDataSize(static_cast<std::int64_t>(Samples.size()));
    }
    void Announce(std::uint32_t changes) { Changed(changes); }
    void *GetDataPointer() override { return Samples.empty() ? nullptr : Samples.data(); }

    std::vector<double> Samples;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TFuzzSource>(); }
};

void CheckConfig(const TSerialAnalyzerSettings1 &c)
{
    const bool rate = c.BitRate == -1 || (c.BitRate >= 1 && c.BitRate <= 1000000000);
    if (!rate || c.DataBits < 5 || c.DataBits > 8 || c.Parity > 4 || c.StopBits < 1
        || c.StopBits > 2 || c.SignalType > stInverted || !std::isfinite(c.MidLevel)
        || c.Length != c.DataBits + c.StopBits + (c.Parity != 0 ? 1 : 0)) {
        Finding("a loaded UART configuration is out of range");
    }
}

void RunSerialAnalyzer(TManualMessageLoop &loop,
                       TIFFStream &iff,
                       PChunkItem chunk,
                       std::uint32_t options,
                       const std::uint8_t *data,
                       std::size_t size)
{
    const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TSinkSerialAnalyzer>()));
    auto *sink = static_cast<TSinkSerialAnalyzer *>(ref.Get());
    (void)fuzz::LoadSignal(*sink, iff, chunk, options);
    CheckConfig(sink->DefaultConfig());
    const TComPtr<TFuzzSource> source(CreateObject<TFuzzSource>());
    std::vector<double> samples(std::min<std::size_t>(size / sizeof(double), 256));
    if (!samples.empty()) {
        std::memcpy(samples.data(), data, samples.size() * sizeof(double));
    }
    source->SetBlock(samples);
    if (sink->ConnectSource(source.Get()) >= 0) {
        CheckConfig(sink->Line(0)->Config);
        source->Announce(ChangeNewData | ChangeStreamContinues);
    }
    loop.ProcessMessages();
    if (sink->PendingLoadedConfigs() != 0) {
        Finding("loaded UART configurations wait after the end of the load");
    }
    const TComPtr<ISink> copyRef(static_cast<ISink *>(CreateObject<TSinkSerialAnalyzer>()));
    auto *copy = static_cast<TSinkSerialAnalyzer *>(copyRef.Get());
    fuzz::SaveAndLoad(
        *sink,
        options,
        [&](TIFFStream *saved, PChunkItem savedChunk) {
            for (PChunkItem child = savedChunk->pDeeper; child != nullptr; child = child->pLower) {
                if (child->sTypeID == TFourChars::FromText("INP ")) {
                    TIFFHelper fields(saved, child);
                    if (fields.Contains(TFourChars::FromText("SERC"))
                        && fields.GetSize(TFourChars::FromText("SERC")) != 18) {
                        Finding("a saved SERC is not 18 bytes");
                    }
                }
            }
            (void)fuzz::LoadSignal(*copy, *saved, savedChunk, options);
        },
        "a loaded UART analyser does not save");
    if (!(copy->DefaultConfig() == sink->DefaultConfig())) {
        Finding("the UART defaults do not load back equal");
    }
    const TComPtr<TFuzzSource> second(CreateObject<TFuzzSource>());
    if (sink->LineCount() > 0 && copy->ConnectSource(second.Get()) >= 0) {
        const TSerialAnalyzerSettings1 &a = copy->Line(0)->Config;
        const TSerialAnalyzerSettings1 &b = sink->Line(0)->Config;
        if (!(a == b)) {
            Finding("a UART line configuration does not load back equal");
        }
    }
    loop.ProcessMessages();
    (void)copy->DisconnectSources();
    (void)sink->DisconnectSources();
}

void Run(const std::uint8_t *data, std::size_t size)
{
    TManualMessageLoop loop;
    SetCurrentMessageLoop(&loop);
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, data, size);
    if (iff) {
        PChunkItem chunk = iff->Root()->pDeeper != nullptr ? iff->Root()->pDeeper : iff->Root();
        for (const std::uint32_t options : {0U, LoadSaveWithoutData}) {
            RunSerialAnalyzer(loop, *iff, chunk, options, data, size);
        }
        iff->Free();
    }
    SetCurrentMessageLoop(nullptr);
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::RegisterRangeVariantType();
    kelvara::Run(data, size);
    return 0;
}
