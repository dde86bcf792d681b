/*
 * Keeps the list of signals in use and turns joining and ending into events. Add enters a signal
 * in FSignals and reports it. Leaving runs the other way, from the reference list's OnObjectHiding
 * through ObjectHiding to DoSignalRemoved, so Clear only asks signals to hide and lets that path
 * report them. Saving and loading borrow a temporary TCustomSignalGroup as container, and loading
 * ends in Add. The free functions at the end manage one shared instance.
 */
#include "signals/TActiveSignals.h"

#include "foundation/IHide.h"
#include "foundation/TObjectReferences.h"
#include "signals/TCustomMSMO.h"

namespace kelvara {

namespace {

TActiveSignals *gActiveSignals = nullptr;

} // namespace

TActiveSignals::TActiveSignals(IInterface *controller)
    : TOwnInterfacedObject(controller)
    , FSignals(new TObjectReferences(/*keepAlive=*/false))
{
    FSignals->OnObjectHiding = TNotifyIUnknown(this, &TActiveSignals::ObjectHiding);
}

TActiveSignals::~TActiveSignals()
{
    // Detached first, so that freeing the list cannot call back into an object already being
    // destroyed.
    FSignals->OnObjectHiding = {};
    FSignals->Free();
}

void TActiveSignals::Add(ISignal *aSignal)
{
    if (aSignal == nullptr) {
        return;
    }
    FSignals->Add(aSignal);
    DoSignalAdded(aSignal);
}

bool TActiveSignals::IsInList(IInterface *aObject) const
{
    // One object can have a different pointer for each interface; querying for IInterface gives
    // the one that identifies it. Entries are compared as stored, so FSignals must hold identity
    // pointers.
    const TComPtr<IInterface> identity = aObject != nullptr ? Query<IInterface>(aObject) : nullptr;
    if (!identity) {
        return false;
    }
    for (std::int32_t i = 0; i < FSignals->Count(); ++i) {
        if (FSignals->Objects(i) == identity.Get()) {
            return true;
        }
    }
    return false;
}

TComPtr<ISignal> TActiveSignals::GetSignal(std::int32_t nIndex) const
{
    if (nIndex < 0 || nIndex >= FSignals->Count()) {
        return nullptr;
    }
    return Query<ISignal>(FSignals->Objects(nIndex));
}

std::int32_t TActiveSignals::GetCount() const noexcept
{
    return FSignals->Count();
}

void TActiveSignals::Clear()
{
    while (FSignals->Count() > 0) {
        IInterface *first = FSignals->Objects(0);
        const std::int32_t before = FSignals->Count();
        if (const TComPtr<IHideNotify> hide = Query<IHideNotify>(first)) {
            hide->HideNotify();
        }
        // Hiding normally shortens the list, which makes index 0 the next signal: 3 entries become
        // 2 and the loop goes on. Still 3 with the same first entry would repeat forever, hence
        // the break. The pointer may be stale by now, so it is only compared.
        if (FSignals->Count() >= before && FSignals->Objects(0) == first) {
            break;
        }
    }
}

std::uint32_t TActiveSignals::SaveToIFFStream(TIFFStream *aIFF,
                                              PChunkItem &aChunk,
                                              bool &bParentChunk,
                                              std::uint32_t dwOptions)
{
    const TComPtr<IMSMO> hold(CreateObject<TCustomSignalGroup>());
    auto *group = static_cast<TCustomSignalGroup *>(hold.Get());
    group->BeginUpdate();
    for (std::int32_t i = 0; i < FSignals->Count(); ++i) {
        if (const TComPtr<ISignal> signal = Query<ISignal>(FSignals->Objects(i))) {
            group->Add(signal.Get());
        }
    }
    group->EndUpdate();
    const std::uint32_t result = group->SaveToIFFStream(aIFF, aChunk, bParentChunk, dwOptions);
    group->Clear();
    return result;
}

std::uint32_t
TActiveSignals::LoadFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const TComPtr<IMSMO> hold(CreateObject<TCustomSignalGroup>());
    auto *group = static_cast<TCustomSignalGroup *>(hold.Get());
    const std::uint32_t result = group->LoadFromIFFStream(aIFF, aChunk, dwOptions);
    FSkippedClasses = group->SkippedClasses();
    // Strong references: FSignals holds weak ones and the group is emptied next, so these keep the
    // loaded signals alive until Add has announced them.
    std::vector<TComPtr<ISignal>> signals;
    for (std::int32_t i = 0; i < group->GetSubObjectCount(); ++i) {
        if (const TComPtr<ISignal> signal = Query<ISignal>(group->GetSubObject(i).Get())) {
            signals.push_back(signal);
        }
    }
    group->Clear();
    for (const TComPtr<ISignal> &signal : signals) {
        Add(signal.Get());
    }
    return result;
}

void TActiveSignals::DoSignalAdded(IInterface *aSignal)
{
    if (OnSignalAdded) {
        OnSignalAdded(this, aSignal);
    }
}

void TActiveSignals::DoSignalRemoved(IInterface *aSignal)
{
    if (OnSignalRemoved) {
        OnSignalRemoved(this, aSignal);
    }
}

void TActiveSignals::ObjectHiding(TObject * /*sender*/, IInterface *object)
{
    // Falls back to the pointer received, so a removal is reported even when the object no longer
    // answers ISignal.
    const TComPtr<ISignal> signal = Query<ISignal>(object);
    DoSignalRemoved(signal ? static_cast<IInterface *>(signal.Get()) : object);
}

TActiveSignals &GetActiveSignals()
{
    if (gActiveSignals == nullptr) {
        gActiveSignals = CreateObject<TActiveSignals>();
    }
    return *gActiveSignals;
}

TActiveSignals *FindActiveSignals() noexcept
{
    return gActiveSignals;
}

void FreeActiveSignals() noexcept
{
    // Resetting the pointer makes a second call do nothing and lets a later GetActiveSignals start
    // a new, empty list.
    if (gActiveSignals != nullptr) {
        gActiveSignals->Free();
        gActiveSignals = nullptr;
    }
}

} // namespace kelvara
