#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IInterfaceItemEvents.h"
#include "foundation/TBaseMultiSink.h"
#include "foundation/TEventSink.h"

namespace kelvara {

// Listens to the enabled and visible events of any number of interface items and fires the
// matching event (Sender = the sink, the item, the new state). Owned by its creator. Main
// thread only.
class TJxInterfaceItemEventsSinkMulti : public TEventSink<TBaseMultiSink, IInterfaceItemEvents>
{
public:
    TJxInterfaceItemEventsSinkMulti() = default;

    TNotifyIUnknownBool OnInterfaceItemEnabledChanged;
    TNotifyIUnknownBool OnInterfaceItemVisibleChanged;

    // Call DoEnabledChanged and DoVisibleChanged; a raising handler gives E_UNEXPECTED.
    HRESULT OnEnabledChanged(IInterface *source, VARIANT_BOOL newState) override;
    HRESULT OnVisibleChanged(IInterface *source, VARIANT_BOOL newState) override;

protected:
    virtual void DoEnabledChanged(IInterface *source, VARIANT_BOOL newState);
    virtual void DoVisibleChanged(IInterface *source, VARIANT_BOOL newState);
};

} // namespace kelvara
