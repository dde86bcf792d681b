#pragma once

#include "chunkfiles/IIFFStream.h"
#include "foundation/CommonInterfaces.h"
#include "foundation/TObject.h"
#include "platform/messages/TJxTimerOneShot.h"
#include "platform/rtl/TMemIniFile.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TCustomFG;
class TIFFStream;
class TJxInterfaceItemListObjectForward;

// Adds to a generator a function it does not have itself, standing between the generator's
// current settings and the generator: its hooks see every read and write before and after
// the generator handles it (a hook answering true has handled the call), it is told of
// every change, registers its own items in the generator's item list, and keeps its
// published properties in the section named after its class of the generator's "INIS"
// text. Parameter changes ask for an update, which runs after a quiet second (or at once
// with FForceImmediateUpdate), once for requests made while updates are held.
// Owned by its generator's extension list. Main thread.
class TCustomGeneratorExtension : public TObject
{
public:
    // `owner` may be nil: the extension then has no generator and no item list.
    explicit TCustomGeneratorExtension(TCustomFG *owner);
    ~TCustomGeneratorExtension() override;

    void BeginUpdate() noexcept { ++FUpdateCount; }
    void EndUpdate();
    void RequestUpdate();

    virtual void GeneratorChanged(std::uint64_t aChanges);
    virtual bool
    HookBeforeGetFGCurrent(TSettingIndex aSetting, std::int64_t &value, HRESULT &hrResult);
    virtual bool
    HookAfterGetFGCurrent(TSettingIndex aSetting, std::int64_t &value, HRESULT &hrResult);
    virtual bool
    HookBeforeSetFGCurrent(TSettingIndex aSetting, std::int64_t &value, HRESULT &hrResult);
    virtual bool
    HookAfterSetFGCurrent(TSettingIndex aSetting, std::int64_t &value, HRESULT &hrResult);

    // LoadData with updates held (released also when loading raises).
    virtual void LoadFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);
    virtual void SaveToIFFStream(TIFFStream *aIFF,
                                 PChunkItem &aChunk,
                                 bool &bParentChunk,
                                 std::uint32_t dwOptions);

    TCustomFG *Generator() const noexcept { return FGenerator; }

protected:
    // The work after a parameter change; nothing here.
    virtual void DoUpdate() {}
    virtual void LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);
    virtual void SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);
    // Runs on the settings text before the properties are read; nothing here.
    virtual void BeforeLoadIni(TMemIniFile &aIni);
    virtual void LoadFromIni(TMemIniFile &aIni);
    virtual void SaveToIni(TMemIniFile &aIni);

    TCustomFG *FGenerator;
    TJxInterfaceItemListObjectForward *FGeneratorInterfaceItems;
    // Counted references that live as long as the extension (its workers).
    std::vector<TComPtr<IInterface>> FReferencedItems;
    bool FForceImmediateUpdate = false;

private:
    void Update();

    std::int32_t FUpdateCount = 0;
    bool FUpdateNeeded = false;
    TJxTimerDelay FTimerDelay;
};

} // namespace kelvara
