#include "foundation/TOwnInterfacedObject.h"

#include "platform/rtl/SoftCheck.h"

namespace kelvara {

namespace {

// Whether a release that brought the count to 0 deletes the object: Free has run while
// references remained and no other release has claimed the deletion. Only Free sets the
// flag, before it gives back its own reference, so a release that finds it clear pays no
// exchange.
bool ClaimLastRelease(std::atomic<bool> &awaitsLastRelease) noexcept
{
    return awaitsLastRelease.load() && awaitsLastRelease.exchange(false);
}

} // namespace

TOwnInterfacedObject::TOwnInterfacedObject(IInterface *controller) noexcept
    : FController(controller)
{}

TOwnInterfacedObject::~TOwnInterfacedObject() = default;

HRESULT TOwnInterfacedObject::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    if (FAwaitsLastRelease.load()) {
        // Freed, kept only for references that remain: it answers nothing.
        KELVARA_SOFT_CHECK(false, "interface asked of a freed object");
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    if (GetInterface(iid, obj)) {
        _AddRef();
        return S_OK;
    }
    if (FController) {
        return FController->QueryInterface(iid, obj);
    }
    *obj = nullptr;
    return E_NOINTERFACE;
}

std::int32_t TOwnInterfacedObject::_AddRef() noexcept
{
    if (FController) {
        FAggregatedRefs.fetch_add(1);
        return FController->_AddRef();
    }
    return FRefCount.fetch_add(1) + 1;
}

std::int32_t TOwnInterfacedObject::_Release() noexcept
{
    if (FController) {
        // The reference counted on the controller, which therefore outlives this object.
        IInterface *controller = FController;
        if (FAggregatedRefs.fetch_sub(1) == 1 && ClaimLastRelease(FAwaitsLastRelease)) {
            delete this;
        }
        return controller->_Release();
    }
    std::int32_t count = FRefCount.fetch_sub(1) - 1;
    if (count == 0) {
        if (ClaimLastRelease(FAwaitsLastRelease)) {
            delete this;
        } else if (!FDestroying && !FFreeing) {
            // Ends the object as Free does. The last reference is gone, so no other thread
            // counts on it: the own reference is set rather than added.
            FFreeing = true;
            FRefCount.store(1, std::memory_order_relaxed);
            BeforeDestruction();
            FAwaitsLastRelease.store(true, std::memory_order_relaxed);
            if (FRefCount.fetch_sub(1) == 1) {
                FAwaitsLastRelease.store(false, std::memory_order_relaxed);
                delete this;
            }
        }
    }
    return count;
}

TComPtr<IInterface> TOwnInterfacedObject::GetController() noexcept
{
    return TComPtr<IInterface>(FController);
}

void TOwnInterfacedObject::Free() noexcept
{
    if (FFreeing) {
        return;
    }
    FFreeing = true;
    // A reference of its own keeps the object while holders let go during the hide
    // notification; giving it back below deletes the object once nothing else holds it.
    std::atomic<std::int32_t> &count = FController ? FAggregatedRefs : FRefCount;
    count.fetch_add(1);
    BeforeDestruction();
    // Published to other threads by the release of the own reference below: whoever brings
    // the count to 0 after it reads the flag through that count.
    FAwaitsLastRelease.store(true, std::memory_order_relaxed);
    if (count.fetch_sub(1) == 1) {
        // The own reference was the last, so no release can claim the deletion; releases
        // made by the destructors find the flag cleared.
        FAwaitsLastRelease.store(false, std::memory_order_relaxed);
        delete this;
    }
}

void TOwnInterfacedObject::BeforeDestruction() noexcept
{
    MarkDestroying();
}

bool TOwnInterfacedObject::GetInterface(const TGUID &iid, void **obj) noexcept
{
    if (iid == IInterface::IID) {
        *obj = Self();
        return true;
    }
    if (iid == IControlledObject::IID) {
        *obj = static_cast<IControlledObject *>(this);
        return true;
    }
    return false;
}

} // namespace kelvara
