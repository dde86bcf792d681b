#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IInterfaceItemEvents.h"
#include "foundation/TItemEventSink.h"

namespace kelvara {

// Listens to the enabled and visible events of one interface item and fires the matching
// event (Sender = the sink, the new state). Owned by its creator. Main thread only.
class TJxInterfaceItemEventsSinkSingle : public TItemEventSink<IInterfaceItemEvents>
{
public:
    // Connects at once when `item` is not nil (raising the connection error on failure).
    explicit TJxInterfaceItemEventsSinkSingle(IInterface *item = nullptr);

    TNotifyBool OnInterfaceItemEnabledChanged;
    TNotifyBool OnInterfaceItemVisibleChanged;

    // Call DoEnabledChanged and DoVisibleChanged; a raising handler gives E_UNEXPECTED.
    HRESULT OnEnabledChanged(IInterface *source, VARIANT_BOOL newState) override;
    HRESULT OnVisibleChanged(IInterface *source, VARIANT_BOOL newState) override;

protected:
    virtual void DoEnabledChanged(IInterface *source, VARIANT_BOOL newState);
    virtual void DoVisibleChanged(IInterface *source, VARIANT_BOOL newState);
};

} // namespace kelvara
