// libFuzzer target for the settings of the writing sinks loaded from chunks from outside:
// the input is a chunk stream whose first container is loaded into a disk writer ("SIWR",
// "FINA" and the chunk of its stream format), a sound sink ("SSND") and an automatic saver
// ("AUDI", "FINA"), each then saved and loaded again into a second one, with the program's
// texts loaded. The stream formats
// register their own readers here as they come; the MAT stream format, which keeps no
// settings, comes first and is the one a new writer selects; the binary ("WRBS"), CSV
// ("WRCS") and WAVE ("WRWS") formats follow. Any crash or sanitizer report is a finding, and
// so is
//  - a load raising anything but the program's own exceptions;
//  - a format index outside the registered formats, file-name options with neither a
//    number nor a stamp, a negative size limit or an effective limit above the format's;
//  - a format setting outside its limits after a load;
//  - a disk writer that does not save and load back to the same settings;
//  - a sound sink on a device that does not exist, or an automatic saver with no file-name
//    option, or either not loading back to the same settings.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=FileFormatChunksFuzzer, not part of the
// test run.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/RangeVariant.h"
#include "display/meters/output/TSinkAutoDisk.h"
#include "display/meters/output/TSinkWavSnd.h"
#include "files/TBINStreamFormat.h"
#include "files/TCSVStreamFormat.h"
#include "files/TCustomStreamFormat.h"
#include "files/TMATStreamFormat.h"
#include "files/TSinkDiskWriter.h"
#include "files/TWAVStreamFormat.h"
#include "support/CatalogueTexts.h"

#include <cstdint>

namespace kelvara {
namespace {

using fuzz::Finding;

// A format that never writes; only its settings matter here.
class TInertFormat : public TCustomStreamFormat
{
public:
    using TCustomStreamFormat::TCustomStreamFormat;
    bool CreateFile(std::int32_t, const WideString &) override { return false; }
    void CloseFile(std::int32_t) override {}
    bool IsFileOpen(std::int32_t) override { return false; }
    bool OpenChunk(std::int32_t) override { return false; }
    bool AppendToChunk(std::int32_t) override { return false; }
    bool IsChunkOpen(std::int32_t) override { return false; }
};

// A format with settings of its own: one 32-bit value in chunk "FZST".
class TFuzzFormat final : public TInertFormat
{
public:
    explicit TFuzzFormat(TSinkDiskWriter &writer)
        : TInertFormat(writer)
    {
        FExtension = u"fz";
        FMaxSourcesPerFile = 0;
        FMaxChunksPerFile = 0;
        FMaxFileSize = 4294967295LL;
    }
    static WideString FormatName() { return u"Fuzz"; }
    static std::int32_t FileTypeID() { return 7; }
    WideString Format() const override { return FormatName(); }
    std::int32_t GetFileTypeID() const override { return FileTypeID(); }
    std::uint32_t LoadSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t) override
    {
        Value = TIFFHelper(aIFF, aChunk).ReadLongInt(TFourChars::FromText("FZST"), Value);
        return 0;
    }
    std::uint32_t SaveSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t) override
    {
        TIFFHelper(aIFF, aChunk).WriteLongInt(TFourChars::FromText("FZST"), Value, true);
        return 0;
    }

    std::int32_t Value = 0;
};

class TPlainFormat final : public TInertFormat
{
public:
    using TInertFormat::TInertFormat;
    static WideString FormatName() { return u"Plain"; }
    static std::int32_t FileTypeID() { return 8; }
    WideString Format() const override { return FormatName(); }
    std::int32_t GetFileTypeID() const override { return FileTypeID(); }
};

constexpr std::int32_t FormatCount = 6;

// The settings of the formats that keep some, as one comparable text.
std::string FormatSettings(TCustomStreamFormat *format)
{
    if (auto *bin = dynamic_cast<TBINStreamFormat *>(format)) {
        if (BINDataTypeIndex(bin->OutputDataType()) < 0) {
            Finding("a binary output type outside the list");
        }
        return "bin " + std::to_string(bin->OutputDataType());
    }
    if (auto *csv = dynamic_cast<TCSVStreamFormat *>(format)) {
        const TCSVOptions &o = csv->Options();
        if (!(ClampedCSVOptions(o) == o)) {
            Finding("CSV options outside their lists");
        }
        return "csv " + std::to_string(o.ColumnSep) + " " + std::to_string(o.DecimalSep) + " "
               + std::to_string(o.SampleNumber) + std::to_string(o.Base) + " "
               + std::to_string(static_cast<int>(o.FloatFormat)) + " " + std::to_string(o.Precision)
               + " " + std::to_string(o.Digits);
    }
    if (auto *wav = dynamic_cast<TWAVStreamFormat *>(format)) {
        const std::uint32_t type = wav->OutputDataType();
        if ((type != 0 && type != 0x4000 && type != 0x800 && type != 0x1000 && type != 0x2000)
            || wav->MaxResolution() < 1 || wav->MaxResolution() > 64) {
            Finding("WAVE settings outside their limits");
        }
        return "wav " + std::to_string(type) + " " + std::to_string(wav->MaxResolution()) + " "
               + std::to_string(wav->FrequencySetting());
    }
    return {};
}

struct TSettings
{
    std::int32_t Format;
    bool AllSources, AllChunks;
    std::int64_t Limit;
    std::uint64_t Options;
    WideString Name;
    bool operator==(const TSettings &) const = default;
};

TSettings SettingsOf(TSinkDiskWriter &writer)
{
    return {writer.GetFormatIndex(), writer.GetAllSourcesInOne(), writer.GetAllChunksInOne(),
            writer.GetUserFileSizeLimit(), writer.GetFileNameOptions().Bits(), writer.GetBaseFileName()};
}

void Load(TSinkDiskWriter &writer, TIFFStream &iff, PChunkItem chunk)
{
    try {
        (void)writer.LoadFromIFFStream(&iff, chunk, 0);
    } catch (const Exception &) {
    }
}

void Check(TSinkDiskWriter &writer)
{
    if (writer.GetFormatIndex() < 0 || writer.GetFormatIndex() >= FormatCount) {
        Finding("a format index outside the formats");
    }
    if (writer.GetFileNameOptions().Bits() == 0) {
        Finding("file-name options with neither number nor stamp");
    }
    if (writer.GetUserFileSizeLimit() < 0 || writer.FileSizeLimit() > writer.StreamFormat()->MaxFileSize()) {
        Finding("a size limit out of range");
    }
}

// Loads the first container into a new sink of class T, then saves that and loads it into
// another; `same` compares the two.
template <class T, class F>
void RoundTrip(const std::uint8_t *data, std::size_t size, F same)
{
    const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<T>()));
    auto *sink = static_cast<T *>(ref.Get());
    fuzz::LoadChunkStream(data, size, [sink](TIFFStream *iff, PChunkItem root) {
        (void)sink->LoadFromIFFStream(iff, root->pDeeper != nullptr ? root->pDeeper : root, 0);
    });
    TMemoryStream copyStream;
    TIFFStream *copy = CreateObject<TIFFStream>(&copyStream, false, false);
    PChunkItem saved = copy->Root();
    bool parent = true;
    try {
        (void)sink->SaveToIFFStream(copy, saved, parent, 0);
    } catch (const Exception &) {
        copy->Free();
        return;
    }
    const TComPtr<ISink> againRef(static_cast<ISink *>(CreateObject<T>()));
    auto *again = static_cast<T *>(againRef.Get());
    try {
        (void)again->LoadFromIFFStream(copy, saved, 0);
    } catch (const Exception &) {
        Finding("a saved sink does not load");
    }
    copy->Free();
    same(*sink, *again);
}

void RunOutputSinks(const std::uint8_t *data, std::size_t size)
{
    RoundTrip<TSinkWavSnd>(data, size, [](TSinkWavSnd &sink, TSinkWavSnd &again) {
        if (sink.GetWaveOutID() != SoundDefaultDevice && sink.GetWaveOutID() >= SoundOutput().DeviceCount()) {
            Finding("a sound sink on a device that does not exist");
        }
        if (sink.GetWaveOutID() != again.GetWaveOutID()) {
            Finding("a sound sink does not load back to the same device");
        }
    });
    RoundTrip<TSinkAutoDisk>(data, size, [](TSinkAutoDisk &sink, TSinkAutoDisk &again) {
        if (sink.GetFileNameOptions().Empty()) {
            Finding("an automatic saver with no file-name option");
        }
        if (sink.GetFileNameOptions() != again.GetFileNameOptions()
            || sink.GetBaseFileName() != again.GetBaseFileName()) {
            Finding("an automatic saver does not load back to the same settings");
        }
    });
}

void Run(const std::uint8_t *data, std::size_t size)
{
    RunOutputSinks(data, size);
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, data, size);
    if (!iff) {
        return;
    }
    PChunkItem chunk = iff->Root()->pDeeper != nullptr ? iff->Root()->pDeeper : iff->Root();
    const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TSinkDiskWriter>()));
    auto *writer = static_cast<TSinkDiskWriter *>(ref.Get());
    Load(*writer, *iff, chunk);
    Check(*writer);
    iff->Free();

    TMemoryStream copyStream;
    TIFFStream *copy = CreateObject<TIFFStream>(&copyStream, false, false);
    PChunkItem saved = copy->Root();
    bool parent = true;
    try {
        (void)writer->SaveToIFFStream(copy, saved, parent, 0);
    } catch (const Exception &) {
        copy->Free();
        return;
    }
    const TComPtr<ISink> againRef(static_cast<ISink *>(CreateObject<TSinkDiskWriter>()));
    auto *again = static_cast<TSinkDiskWriter *>(againRef.Get());
    Load(*again, *copy, saved);
    copy->Free();
    TSettings before = SettingsOf(*writer);
    TSettings after = SettingsOf(*again);
    // A refused name stays out of both.
    before.Name = writer->BaseFileNameValid() ? before.Name : WideString();
    after.Name = again->BaseFileNameValid() ? after.Name : WideString();
    if (!(before == after)) {
        Finding("a disk writer does not save and load back to the same settings");
    }
    if (FormatSettings(writer->StreamFormat()) != FormatSettings(again->StreamFormat())) {
        Finding("a stream format's settings do not load back");
    }
    auto *format = dynamic_cast<TFuzzFormat *>(writer->StreamFormat());
    auto *formatAgain = dynamic_cast<TFuzzFormat *>(again->StreamFormat());
    if ((format == nullptr) != (formatAgain == nullptr) || (format != nullptr && format->Value != formatAgain->Value)) {
        Finding("a format's settings do not load back");
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The program's texts, so that the automatic saver's names carry the saved files' own
    // extension.
    kelvara::test::FillTextTablesFromCatalogue();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::RegisterRangeVariantType();
    if (kelvara::StreamFormatClasses().empty()) {
        // The MAT stream format first, as the program registers it, so a writer starts with it.
        kelvara::StreamFormatClasses() = {kelvara::StreamFormatClassOf<kelvara::TMATStreamFormat>(),
                                          kelvara::StreamFormatClassOf<kelvara::TBINStreamFormat>(),
                                          kelvara::StreamFormatClassOf<kelvara::TCSVStreamFormat>(),
                                          kelvara::StreamFormatClassOf<kelvara::TWAVStreamFormat>(),
                                          kelvara::StreamFormatClassOf<kelvara::TFuzzFormat>(),
                                          kelvara::StreamFormatClassOf<kelvara::TPlainFormat>()};
    }
    kelvara::Run(data, size);
    return 0;
}
