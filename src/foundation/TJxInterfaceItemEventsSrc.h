#pragma once

#include "foundation/IInterfaceItemEvents.h"
#include "foundation/TCustomEventSrc.h"

namespace kelvara {

// The enabled and visible events of an interface item, in its owner's connection-point
// container (IInterfaceItemEvents and IJXInterfaceItemEvents points). Owned by the item.
class TJxInterfaceItemEventsSrc : public TCustomEventSrc
{
public:
    TJxInterfaceItemEventsSrc(IInterface *controller, TConnectionPoints &connectionPoints);

    void DoEnabledChanged(bool newState) noexcept;
    void DoVisibleChanged(bool newState) noexcept;

private:
    using TEventMethod = HRESULT (IInterfaceItemEvents::*)(IInterface *, VARIANT_BOOL);
    void Fire(TEventMethod method, DISPID dispId, bool newState) noexcept;
};

} // namespace kelvara
