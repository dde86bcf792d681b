/*
 * Pairs a reference to one interface item with a sink for its state events, and points both at the
 * same item.
 */
#include "ui/base/TInterfaceItemBinding.h"

#include "foundation/TJxInterfaceItemEventsSinkSingle.h"
#include "foundation/TObjectRef.h"

namespace kelvara {

TInterfaceItemBinding::TInterfaceItemBinding(const TNotifyEvent &onHiding,
                                             const TNotifyBool &onEnabled,
                                             const TNotifyBool &onVisible)
    : FItemRef(new TObjectRef(nullptr, /*keepAlive=*/true))
    , FEventsSink(std::make_unique<TJxInterfaceItemEventsSinkSingle>())
{
    // The handlers are set while no item is bound, so the first SetIFace finds them in place.
    FItemRef->OnObjectHiding = onHiding;
    FEventsSink->OnInterfaceItemEnabledChanged = onEnabled;
    FEventsSink->OnInterfaceItemVisibleChanged = onVisible;
}

TInterfaceItemBinding::~TInterfaceItemBinding()
{
    // The sink goes first, so no state event reaches the owner while the reference is being
    // released.
    FEventsSink.reset();
    FItemRef->Free();
}

IInterface *TInterfaceItemBinding::IFace() const noexcept
{
    return FItemRef->IFace();
}

void TInterfaceItemBinding::SetIFace(IInterface *item)
{
    FItemRef->SetIFace(item);
    FEventsSink->SetIFace(item);
}

void TInterfaceItemBinding::StopEvents()
{
    // Leaves FItemRef alone, so IFace can still return the item after this call.
    FEventsSink->SetIFace(nullptr);
}

} // namespace kelvara
