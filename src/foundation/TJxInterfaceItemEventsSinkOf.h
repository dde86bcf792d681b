#pragma once

#include "foundation/IInterfaceItemEvents.h"

namespace kelvara {

// The sink of the enabled and visible events on `TSink` (a TEventSink of IInterfaceItemEvents
// on one or many items): fires the matching event, a `THandler`, with the sink as Sender, the
// item when the handler takes it, and the new state. The base of
// TJxInterfaceItemEventsSinkMulti and TJxInterfaceItemEventsSinkSingle. Owned by its creator.
// Main thread only.
template <class TSink, class THandler>
class TJxInterfaceItemEventsSinkOf : public TSink
{
public:
    THandler OnInterfaceItemEnabledChanged;
    THandler OnInterfaceItemVisibleChanged;

    // Call DoEnabledChanged and DoVisibleChanged; a raising handler gives E_UNEXPECTED.
    HRESULT OnEnabledChanged(IInterface *source, VARIANT_BOOL newState) override
    {
        return this->Answer([&] { DoEnabledChanged(source, newState); });
    }
    HRESULT OnVisibleChanged(IInterface *source, VARIANT_BOOL newState) override
    {
        return this->Answer([&] { DoVisibleChanged(source, newState); });
    }

protected:
    virtual void DoEnabledChanged(IInterface *source, VARIANT_BOOL newState)
    {
        this->FireItemEvent(OnInterfaceItemEnabledChanged, source, newState != 0);
    }
    virtual void DoVisibleChanged(IInterface *source, VARIANT_BOOL newState)
    {
        this->FireItemEvent(OnInterfaceItemVisibleChanged, source, newState != 0);
    }
};

} // namespace kelvara
