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
//  - loaded configurations left waiting once the end of the load was delivered after a source
//    was connected; on half the inputs the end is delivered before the source connects, as a
//    box that a later object of the load shows lets it through, and the configurations then
//    wait for that source.
// The same container goes into an I2C analyser, with and without sample data, which is fed one
// block on two sources, saved and loaded again; findings are a loaded bus voltage that does
// not save and load back the same, a saved "VOLT" that is not 8 bytes or is there for 3.3 V.
// The input read as text is loaded as an address-name file: every entry must be an address
// 8 … 1023 in the list's form, the list sorted, and a saved list must load back with the same
// addresses. Built by scripts/fuzz-chunks with KELVARA_FUZZER=AnalyzerChunksFuzzer, not part
// of the test run.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TMemIniFile.h"
#include "protocols/decoders/TSinkI2CAnalyzer.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "signals/TCustomSource.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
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
    if (size % 2 != 0) {
        const std::size_t loaded = sink->PendingLoadedConfigs();
        loop.ProcessMessages();
        if (sink->PendingLoadedConfigs() != loaded) {
            Finding("loaded UART configurations went before a source took them");
        }
    }
    const bool connected = sink->ConnectSource(source.Get()) >= 0;
    if (connected) {
        CheckConfig(sink->Line(0)->Config);
        source->Announce(ChangeNewData | ChangeStreamContinues);
    }
    loop.ProcessMessages();
    if (connected && sink->PendingLoadedConfigs() != 0) {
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

bool SameVoltage(double a, double b) noexcept
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

void RunI2CAnalyzer(TIFFStream &iff,
                    PChunkItem chunk,
                    std::uint32_t options,
                    const std::uint8_t *data,
                    std::size_t size)
{
    const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TSinkI2CAnalyzer>()));
    auto *sink = static_cast<TSinkI2CAnalyzer *>(ref.Get());
    (void)fuzz::LoadSignal(*sink, iff, chunk, options);
    const TComPtr<TFuzzSource> scl(CreateObject<TFuzzSource>());
    const TComPtr<TFuzzSource> sda(CreateObject<TFuzzSource>());
    std::vector<double> samples(std::min<std::size_t>(size / sizeof(double), 256));
    if (!samples.empty()) {
        std::memcpy(samples.data(), data, samples.size() * sizeof(double));
    }
    scl->SetBlock(samples);
    std::reverse(samples.begin(), samples.end());
    sda->SetBlock(samples);
    if (sink->ConnectSource(scl.Get()) >= 0 && sink->ConnectSource(sda.Get()) >= 0) {
        scl->HoldChanges(true);
        sda->HoldChanges(true);
        scl->Announce(ChangeNewData);
        sda->Announce(ChangeNewData);
        scl->ReleaseChanges();
        sda->ReleaseChanges();
    }
    const TComPtr<ISink> copyRef(static_cast<ISink *>(CreateObject<TSinkI2CAnalyzer>()));
    auto *copy = static_cast<TSinkI2CAnalyzer *>(copyRef.Get());
    fuzz::SaveAndLoad(
        *sink,
        options,
        [&](TIFFStream *saved, PChunkItem savedChunk) {
            TIFFHelper fields(saved, savedChunk);
            const TFourChars volt = TFourChars::FromText("VOLT");
            if (fields.Contains(volt)
                && (fields.GetSize(volt) != 8 || sink->GetVoltage() == TSinkI2CAnalyzer::DefaultVoltage)) {
                Finding("a saved VOLT is not 8 bytes or stands for the default");
            }
            (void)fuzz::LoadSignal(*copy, *saved, savedChunk, options);
        },
        "a loaded I2C analyser does not save");
    if (!SameVoltage(copy->GetVoltage(), sink->GetVoltage())) {
        Finding("the I2C bus voltage does not load back the same");
    }
    (void)copy->DisconnectSources();
    (void)sink->DisconnectSources();
}

void RunAddressNames(const std::uint8_t *data, std::size_t size)
{
    TMemIniFile ini;
    ini.SetText(Utf8ToWide(std::string_view(reinterpret_cast<const char *>(data), size)));
    TI2CAddressNames names;
    names.Load(ini);
    std::set<WideString> addresses;
    const WideString *previous = nullptr;
    for (const TI2CAddressName &entry : names.Items()) {
        std::int32_t value = -1;
        if (entry.Address.size() < 3
            || !TryStrToInt(u"$" + entry.Address.substr(entry.Address.size() - 3), value)
            || value < TI2CAddressNames::MinAddress || value > TI2CAddressNames::MaxAddress
            || entry.Address != TI2CAddressNames::AddressText(static_cast<std::uint32_t>(value))) {
            Finding("an address name is no address 8 ... 1023 in the list's form");
        }
        if (previous != nullptr && entry.Address < *previous) {
            Finding("the address names are not sorted");
        }
        previous = &entry.Address;
        addresses.insert(entry.Address);
    }
    TMemIniFile saved;
    names.Save(saved);
    TI2CAddressNames loaded;
    loaded.Load(saved);
    std::set<WideString> back;
    for (const TI2CAddressName &entry : loaded.Items()) {
        back.insert(entry.Address);
    }
    if (back != addresses) {
        Finding("saved address names do not load back with the same addresses");
    }
}

void Run(const std::uint8_t *data, std::size_t size)
{
    RunAddressNames(data, size);
    TManualMessageLoop loop;
    SetCurrentMessageLoop(&loop);
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, data, size);
    if (iff) {
        PChunkItem chunk = iff->Root()->pDeeper != nullptr ? iff->Root()->pDeeper : iff->Root();
        for (const std::uint32_t options : {0U, LoadSaveWithoutData}) {
            RunSerialAnalyzer(loop, *iff, chunk, options, data, size);
            RunI2CAnalyzer(*iff, chunk, options, data, size);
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
