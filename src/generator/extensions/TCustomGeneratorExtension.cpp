/*
 * Groups update requests and moves an extension's properties to and from the settings text kept in
 * a chunk. RequestUpdate calls Update directly while no hold is open; otherwise it sets a flag
 * that the EndUpdate closing the last hold acts on. Update then runs DoUpdate at once or through
 * the timer. Loading parses the whole text and reads the properties from it, while saving merges
 * them into the text already there. The setting hooks here answer false, so a derived class
 * overrides just the ones it needs.
 */
#include "generator/extensions/TCustomGeneratorExtension.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/IniRoutines.h"
#include "generator/model/TCustomFG.h"

namespace kelvara {

namespace {

constexpr TFourChars ExtensionSettingsID = TFourChars::FromText("INIS");

} // namespace

TCustomGeneratorExtension::TCustomGeneratorExtension(TCustomFG *owner)
    : FGenerator(owner)
    , FGeneratorInterfaceItems(owner ? &owner->InterfaceItems() : nullptr)
{
    FTimerDelay.OnTimer = [this] { DoUpdate(); };
}

TCustomGeneratorExtension::~TCustomGeneratorExtension() = default;

// Each BeginUpdate needs one EndUpdate, and holds may nest: after two BeginUpdate calls the first
// EndUpdate leaves the count at 1 and starts nothing. The flag is cleared after Update returns, so
// an exception from an immediate DoUpdate leaves the request pending.
void TCustomGeneratorExtension::EndUpdate()
{
    --FUpdateCount;
    if (FUpdateCount == 0 && FUpdateNeeded) {
        Update();
        FUpdateNeeded = false;
    }
}

void TCustomGeneratorExtension::RequestUpdate()
{
    if (FUpdateCount > 0) {
        FUpdateNeeded = true;
    } else {
        Update();
    }
}

void TCustomGeneratorExtension::Update()
{
    if (FForceImmediateUpdate) {
        DoUpdate();
    } else {
        FTimerDelay.Start();
    }
}

void TCustomGeneratorExtension::GeneratorChanged(std::uint64_t) {}

bool TCustomGeneratorExtension::HookBeforeGetFGCurrent(TSettingIndex, std::int64_t &, HRESULT &)
{
    return false;
}

bool TCustomGeneratorExtension::HookAfterGetFGCurrent(TSettingIndex, std::int64_t &, HRESULT &)
{
    return false;
}

bool TCustomGeneratorExtension::HookBeforeSetFGCurrent(TSettingIndex, std::int64_t &, HRESULT &)
{
    return false;
}

bool TCustomGeneratorExtension::HookAfterSetFGCurrent(TSettingIndex, std::int64_t &, HRESULT &)
{
    return false;
}

void TCustomGeneratorExtension::LoadFromIFFStream(TIFFStream *aIFF,
                                                  PChunkItem aChunk,
                                                  std::uint32_t dwOptions)
{
    BeginUpdate();
    try {
        LoadData(aIFF, aChunk, dwOptions);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCustomGeneratorExtension::SaveToIFFStream(TIFFStream *aIFF,
                                                PChunkItem &aChunk,
                                                bool &,
                                                std::uint32_t dwOptions)
{
    SaveData(aIFF, aChunk, dwOptions);
}

void TCustomGeneratorExtension::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t)
{
    TMemIniFile ini;
    MemIniFileSetText(ini,
                      AnsiToWide(TIFFHelper(aIFF, aChunk).ReadAnsiString(ExtensionSettingsID, {})));
    BeforeLoadIni(ini);
    LoadFromIni(ini);
}

void TCustomGeneratorExtension::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t)
{
    TIFFHelper helper(aIFF, aChunk);
    TMemIniFile ini;
    // Other extensions keep their sections in the same text.
    MemIniFileSetText(ini, AnsiToWide(helper.ReadAnsiString(ExtensionSettingsID, {})));
    SaveToIni(ini);
    const AnsiString text = WideToAnsi(MemIniFileGetText(ini));
    // An empty text removes the entry, so no blank settings stay behind in the chunk.
    if (text.empty()) {
        helper.Remove(ExtensionSettingsID);
    } else {
        helper.WriteAnsiString(ExtensionSettingsID, text, /*replaceIfPresent=*/true);
    }
}

void TCustomGeneratorExtension::BeforeLoadIni(TMemIniFile &) {}

void TCustomGeneratorExtension::LoadFromIni(TMemIniFile &aIni)
{
    ReadObjectProperties(aIni, Utf8ToWide(ClassName()), *this);
}

void TCustomGeneratorExtension::SaveToIni(TMemIniFile &aIni)
{
    // Properties without a setter, such as computed limits, are left out, since loading could not
    // set them.
    WriteObjectProperties(aIni, Utf8ToWide(ClassName()), *this, /*onlyWritable=*/true);
}

} // namespace kelvara
