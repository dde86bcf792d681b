// libFuzzer target for everything a generator reads from a chunk file: the input is a chunk
// tree that becomes the children of a "RIFF" container, loaded into a demonstration CS31
// generator with its sweep and its trigger inputs and no generator window. The first byte
// picks the container type ("AWG ", "SRC " or "WAVE") and whether the load skips the
// samples (load option 0x1000). After each load the generator saves itself into a new
// stream, which is loaded back. Any crash, sanitizer report or leak is a finding, and so is
//  - an exception other than the program's own from a load or a save;
//  - a save after any load that raises at all.
// Built and run by KELVARA_FUZZER=GeneratorContainerFuzzer scripts/fuzz-chunks, not part of
// the test run.
#include "FuzzChunks.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "common/StringConversionRoutines.h"
#include "generator/extensions/TGeneratorExtensionSweep.h"
#include "generator/model/IFGSettings.h"
#include "generator/model/TDemoFG.h"
#include "instruments/InstrumentsRegistration.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/ProgramClock.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "support/NoKeepAwake.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kelvara {
namespace {

using fuzz::Chunk;
using fuzz::Finding;

// The libraries on a manual loop, and the generator, made once for the whole run (kept to
// the end of the process: static destruction would end it after the attachment list).
TManualMessageLoop &Loop()
{
    static TManualMessageLoop &loop = *[] {
        std::string name = (std::filesystem::temp_directory_path() / "kelvara-fuzz-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            Finding("no temporary folder");
        }
        auto *manual = new TManualMessageLoop();
        SetCurrentMessageLoop(manual);
        SetProgramClock(manual);
        RegisterRangeVariantType();
        RegisterInstruments(std::make_unique<testing::TNoKeepAwake>());
        RegisterGeneratorSweep({});
        const std::filesystem::path ini = std::filesystem::path(name) / "Kelvara.ini";
        std::ofstream(ini) << "[Generator]\nStart after load=never\n";
        SetAppIniFileName(Utf8ToWide(ini.string()));
        return manual;
    }();
    return loop;
}

IFunctionGenerator &Generator()
{
    static const TComPtr<IInterface> &hold =
        *new TComPtr<IInterface>(CreateObject<TDemoFG>(u"CS31")->Self());
    return *Query<IFunctionGenerator>(hold.Get());
}

std::uint32_t Load(IIFFLoadSave &target, TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    try {
        return target.LoadFromIFFStream(&iff, chunk, options);
    } catch (const Exception &) {
        return 0;
    } catch (...) {
        Finding("a load raised a foreign exception");
    }
}

// The longest arbitrary waveform that is saved and loaded again.
constexpr std::uint32_t RoundTripSamples = 1u << 18;

// The generator's container as it was saved when the generator was made.
const std::string &FreshContainer(IIFFLoadSave &target)
{
    static const std::string bytes = [&] {
        TMemoryStream saved;
        TIFFStream *out = CreateObject<TIFFStream>(&saved, false, false);
        PChunkItem chunk = out->Root();
        bool parent = true;
        (void)target.SaveToIFFStream(out, chunk, parent, 0);
        out->Free();
        return std::string(reinterpret_cast<const char *>(saved.Memory()),
                           static_cast<std::size_t>(saved.Size()));
    }();
    return bytes;
}

// Loads the first container of the chunk stream in `bytes` into the generator; false when
// the bytes are no chunk stream.
bool LoadBytes(IIFFLoadSave &target, const std::string &bytes, std::uint32_t options)
{
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, bytes.data(), bytes.size());
    if (iff == nullptr) {
        return false;
    }
    if (PChunkItem top = iff->Root()->pDeeper) {
        (void)Load(target, *iff, top, options);
    }
    iff->Free();
    return true;
}

void Check(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return;
    }
    static const char *const types[] = {"AWG ", "SRC ", "WAVE"};
    const std::uint8_t mode = data[0];
    const std::uint32_t options = (mode & 4) ? 0x1000u : 0u;
    const std::string bytes = Chunk(
        "RIFF", types[(mode & 3) % 3] + std::string(reinterpret_cast<const char *>(data + 1), size - 1));
    (void)Loop();
    IFunctionGenerator &generator = Generator();
    const TComPtr<IIFFLoadSave> target = Query<IIFFLoadSave>(&generator);

    // Each input meets the generator as it was made. A load keeps what its container does
    // not set (settings, the arbitrary length), so an input without settings or without
    // samples (0x1000) would otherwise take over a waveform of millions of samples from an
    // earlier one and save and load it again: the run slowed down and grew with each such
    // waveform it met.
    (void)LoadBytes(*target, FreshContainer(*target), 0);
    if (!LoadBytes(*target, bytes, options)) {
        return;
    }

    // What was loaded saves and loads again. A save writes the whole arbitrary length (zeros
    // where no samples were loaded) and the load reads it back: at the generator's longest,
    // 64 M samples, that takes seconds in this build, and a run that met such an input spent
    // its time there. A longer length is cut first; the save and the load take the same paths.
    TComPtr<IFGSettings> settings;
    generator.GetCurrent(settings);
    try {
        if (settings && settings->GetDataSizeArbitrary() > RoundTripSamples) {
            settings->SetDataSizeArbitrary(RoundTripSamples);
        }
    } catch (const Exception &) {
    }
    TMemoryStream saved;
    TIFFStream *out = CreateObject<TIFFStream>(&saved, false, false);
    PChunkItem chunk = out->Root();
    bool parent = true;
    try {
        (void)target->SaveToIFFStream(out, chunk, parent, 0);
    } catch (...) {
        out->Free();
        Finding("saving a loaded generator raised");
    }
    (void)Load(*target, *out, chunk, 0);
    out->Free();
    Loop().ProcessMessages();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Check(data, size);
    return 0;
}
