#include "foundation/TOwnInterfacedObject.h"

#include "platform/rtl/SoftCheck.h"

namespace kelvara {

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
        if (FAggregatedRefs.fetch_sub(1) == 1 && FAwaitsLastRelease.exchange(false)) {
            delete this;
        }
        return controller->_Release();
    }
    std::int32_t count = FRefCount.fetch_sub(1) - 1;
    if (count == 0) {
        if (FAwaitsLastRelease.exchange(false)) {
            delete this;
        } else if (!FDestroying) {
            Free();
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
    FAwaitsLastRelease.store(true);
    // Whoever brings the count to 0 from here deletes, once; releases made by the
    // destructors then find the flag cleared.
    if (count.fetch_sub(1) == 1 && FAwaitsLastRelease.exchange(false)) {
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
