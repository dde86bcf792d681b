#pragma once

#include "chunkfiles/TIFFStream.h"
#include "foundation/EventMethodTypes.h"
#include "foundation/ISignal.h"
#include "foundation/TOwnInterfacedObject.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TObjectReferences;

// The signal objects in use: the user's measuring setup. Holds its signals weakly; a signal
// leaves the list only when it ends, announced by OnSignalRemoved before it goes. Every Add
// is announced by OnSignalAdded, also of a signal already listed (which is listed once).
// The program's one list comes from GetActiveSignals; tests may make their own.
// Main thread only.
class TActiveSignals : public TOwnInterfacedObject
{
public:
    KELVARA_CLASS_GUID("{3F77CA8A-4FAD-4FE4-93C1-F502FF1F2E4B}")

    explicit TActiveSignals(IInterface *controller = nullptr);
    ~TActiveSignals() override;

    // Nil is ignored.
    void Add(ISignal *aSignal);
    // Compared by identity.
    bool IsInList(IInterface *aObject) const;
    // Nil outside 0 .. Count-1.
    TComPtr<ISignal> GetSignal(std::int32_t nIndex) const;
    std::int32_t GetCount() const noexcept;
    // Ends every signal, first to last. Stops when ending the first one does not take it out
    // of the list (it is ending already).
    void Clear();

    // Saves every signal, with the connections between them, as one group container.
    virtual std::uint32_t SaveToIFFStream(TIFFStream *aIFF,
                                          PChunkItem &aChunk,
                                          bool &bParentChunk,
                                          std::uint32_t dwOptions);
    // Loads a saved group and adds its signals, announcing each. Sub-objects that could not be
    // created are skipped; their class GUIDs are in SkippedClasses afterwards.
    virtual std::uint32_t
    LoadFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);
    const std::vector<TGUID> &SkippedClasses() const noexcept { return FSkippedClasses; }

    TNotifyIUnknown OnSignalAdded;
    TNotifyIUnknown OnSignalRemoved;

protected:
    virtual void DoSignalAdded(IInterface *aSignal);
    virtual void DoSignalRemoved(IInterface *aSignal);

private:
    void ObjectHiding(TObject *sender, IInterface *object);

    TObjectReferences *FSignals;
    std::vector<TGUID> FSkippedClasses;
};

// The program's list, made on first use.
TActiveSignals &GetActiveSignals();
// The program's list when it was made; nil otherwise (it then holds no signal).
TActiveSignals *FindActiveSignals() noexcept;
// Shut-down: frees the program's list.
void FreeActiveSignals() noexcept;

} // namespace kelvara
