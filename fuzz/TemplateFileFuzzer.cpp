// libFuzzer target for the files a user picks or drops: the input is written as a file and
// read as a measurement template (compatibility with a clone of a demonstration CS31
// oscilloscope) and as a generator file (loaded into a demonstration generator from the
// first chunk and from the chunk at position 12). The first byte picks the shape: bit 0
// wraps the rest into an "INST" form inside a "DESK" form, as templates hold it; bit 1 adds
// a "TINI" ini text beside it. Any crash, sanitizer report or leak is a finding, and so is
//  - an exception from the compatibility check, which never raises;
//  - an exception other than the program's own from the generator load.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=TemplateFileFuzzer, not part of the test
// run.
#include "FuzzChunks.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "common/StringConversionRoutines.h"
#include "files/objects/ObjectFiles.h"
#include "files/templates/TemplateCompatibility.h"
#include "generator/model/TDemoFG.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/demo/TDemoHW.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/ProgramClock.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "platform/system/IKeepAwakeService.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kelvara {
namespace {

using fuzz::Chunk;
using fuzz::Finding;

class TQuietKeepAwake final : public IKeepAwakeService
{
public:
    bool RequestAwake(bool) override { return true; }
    void ReleaseAwake() override {}
};

// The libraries on a manual loop and a folder of its own, set up once for the whole run.
const std::filesystem::path &Folder()
{
    static const std::filesystem::path folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "kelvara-fuzz-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            Finding("no temporary folder");
        }
        auto *loop = new TManualMessageLoop();
        SetCurrentMessageLoop(loop);
        SetProgramClock(loop);
        RegisterRangeVariantType();
        RegisterInstruments(std::make_unique<TQuietKeepAwake>());
        RegisterInstrumentsDemo();
        const std::filesystem::path ini = std::filesystem::path(name) / "Kelvara.ini";
        std::ofstream(ini) << "[Generator]\nStart after load=loadstate\n";
        SetAppIniFileName(Utf8ToWide(ini.string()));
        return std::filesystem::path(name);
    }();
    return folder;
}

void Check(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return;
    }
    const std::uint8_t mode = data[0];
    std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    if (mode & 1) {
        std::string top = Chunk("RIFF", "INST" + bytes);
        if (mode & 2) {
            top = Chunk("TINI", "[Instrument]\r\nEMI=0\r\n[Channels]\r\nAllowDCVFallbackFromACV=1\r\n")
                  + top;
        }
        bytes = Chunk("RIFF", "DESK" + top);
    }
    const std::filesystem::path path = Folder() / "template.jxs";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const WideString file = Utf8ToWide(path.string());

    // Made once and kept to the end of the process (static destruction would end them after
    // the attachment list); each input gets a clone of its own, which the check changes.
    static const TComPtr<IInterface> &scopeHold =
        *new TComPtr<IInterface>(CreateObject<TDemoHW>(u"CS31")->Self());
    static const TComPtr<IInterface> &generatorHold =
        *new TComPtr<IInterface>(CreateObject<TDemoFG>(u"CS31")->Self());
    const TComPtr<IInstrument> clone = Query<IInstrument>(scopeHold.Get())->Clone();
    try {
        (void)CheckTemplateCompatible(file, clone.Get());
    } catch (...) {
        Finding("the compatibility check raised");
    }
    if (clone) {
        clone->SetRemainingMeasureCount(0);
    }

    const TComPtr<IFunctionGenerator> generator = Query<IFunctionGenerator>(generatorHold.Get());
    for (const std::uint32_t position : {0u, 12u}) {
        try {
            (void)LoadObjectFromFile(generatorHold.Get(), file, position, 0);
        } catch (const Exception &) {
            // A documented failure.
        } catch (...) {
            Finding("a generator load raised a foreign exception");
        }
        TComPtr<IFGSettings> settings;
        generator->GetCurrent(settings);
        if (settings) {
            settings->Stop();
        }
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Check(data, size);
    return 0;
}
