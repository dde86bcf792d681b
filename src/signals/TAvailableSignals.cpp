/*
 * Keeps a catalogue of signal classes and creates objects from it by GUID. It fills in two stages:
 * RegisterSignalClass collects rows in gRegistrationTable, then RegisterAvailableSignals resolves
 * the captions and passes each row to AddLocalSignal. CreateSignal relies on Find, and both
 * loading from a chunk and asking for a class name build on CreateSignal. A row added after the
 * second stage stays unknown to the registry until that stage runs again.
 */
#include "signals/TAvailableSignals.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/TextTable.h"
#include "foundation/IHide.h"
#include "signals/SignalChunkIDs.h"

#include <cstring>

namespace kelvara {

namespace {

std::vector<TRegisterLocalSignalInfo> gRegistrationTable;
TAvailableSignals *gAvailableSignals = nullptr;

} // namespace

void RegisterSignalClass(const TSignalClass &aClassType,
                         std::uint32_t dwNameID,
                         std::uint32_t dwType,
                         std::int32_t nImageIndex,
                         std::vector<WideString> aTags,
                         bool bCreatableOnly)
{
    // The empty third value is sName, so a row made here with dwNameID 0 ends up with an empty
    // caption.
    gRegistrationTable.push_back(
        {aClassType, dwNameID, {}, dwType, nImageIndex, std::move(aTags), bCreatableOnly});
}

const std::vector<TRegisterLocalSignalInfo> &SignalRegistrationTable() noexcept
{
    return gRegistrationTable;
}

const TInternalSignalInfo *TAvailableSignals::Find(const TGUID &aClassGUID) const noexcept
{
    for (const TInternalSignalInfo &info : FSignals) {
        if (std::memcmp(&info.ClassGUID, &aClassGUID, sizeof(TGUID)) == 0) {
            return &info;
        }
    }
    return nullptr;
}

TComPtr<ISignal> TAvailableSignals::CreateSignal(const TGUID &aClassGUID) const
{
    const TInternalSignalInfo *info = Find(aClassGUID);
    if (info == nullptr || info->nLocationIndex != 0 || info->ClassType.Create == nullptr) {
        return nullptr;
    }
    return info->ClassType.Create();
}

TComPtr<ISignal> TAvailableSignals::CreateSignalFromIFFStream(TIFFStream *aIFF,
                                                              PChunkItem aChunk,
                                                              std::uint32_t dwOptions)
{
    TIFFHelper fields(aIFF, aChunk);
    if (fields.GetSize(SignalChunkClassID) < sizeof(TGUID)) {
        return nullptr;
    }
    const TGUID guid = fields.ReadGUID(SignalChunkClassID, TGUID{});
    if (TComPtr<ISignal> signal = CreateSignal(guid)) {
        (void)signal->LoadFromIFFStream(aIFF, aChunk, dwOptions);
        return signal;
    }
    // Reached also for a listed class that CreateSignal could not make, not just for an unknown
    // GUID.
    if (OnCreateSignalFromIFFStream) {
        return OnCreateSignalFromIFFStream(this, aIFF, aChunk, dwOptions);
    }
    return nullptr;
}

std::string TAvailableSignals::GetSignalClassName(const TGUID &aClassGUID) const
{
    // The class name is the object's own; a short-lived instance tells it.
    const TComPtr<ISignal> signal = CreateSignal(aClassGUID);
    if (!signal) {
        return {};
    }
    // The cast goes from the interface across to the object's TObject part, found at run time; an
    // object without one yields an empty name.
    const auto *object = dynamic_cast<const TObject *>(signal.Get());
    std::string name = object != nullptr ? object->ClassName() : std::string{};
    // Ended as every signal ends: an object that holds parts of its own (a window, a worker)
    // would otherwise outlive the reference, and keep its number from the user's objects.
    if (const TComPtr<IHide> hide = Query<IHide>(signal.Get())) {
        hide->Hide();
    }
    return name;
}

void TAvailableSignals::AddLocalSignal(const TSignalClass &aClassType,
                                       const WideString &aName,
                                       std::uint32_t aType,
                                       std::int32_t aImageIndex,
                                       const std::vector<WideString> & /*aTags*/,
                                       bool bCreatableOnly)
{
    // A repeated GUID changes nothing and fires no event, so running RegisterAvailableSignals
    // twice leaves the first entries as they are.
    if (Find(aClassType.ClassGUID) != nullptr) {
        return;
    }
    // Appending may move the vector's storage: pointers from Find and references from Signals must
    // not be kept across this call. The 0 is nLocationIndex, the value CreateSignal requires.
    FSignals.push_back(
        {aClassType.ClassGUID, aName, aType, 0, aClassType, aImageIndex, bCreatableOnly});
    if (OnSignalAdded) {
        OnSignalAdded(this);
    }
}

TAvailableSignals &GetAvailableSignals()
{
    if (gAvailableSignals == nullptr) {
        gAvailableSignals = CreateObject<TAvailableSignals>();
    }
    return *gAvailableSignals;
}

void RegisterAvailableSignals()
{
    TAvailableSignals &registry = GetAvailableSignals();
    for (const TRegisterLocalSignalInfo &info : gRegistrationTable) {
        // The caption is resolved once and stored as text, so a later change of the text table
        // does not reach existing entries.
        const WideString caption = info.dwNameID != 0 ? UITexts.GetItem(info.dwNameID) : info.sName;
        registry.AddLocalSignal(
            info.ClassType, caption, info.dwType, info.nImageIndex, info.Tags, info.bCreatableOnly);
    }
}

void FreeAvailableSignals() noexcept
{
    if (gAvailableSignals != nullptr) {
        gAvailableSignals->Free();
        gAvailableSignals = nullptr;
    }
    // Emptied even when no registry was made. A new start-up must call RegisterSignalClass again
    // before RegisterAvailableSignals has anything to add.
    gRegistrationTable.clear();
}

} // namespace kelvara
