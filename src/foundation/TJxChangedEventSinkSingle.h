#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IChangedEvent.h"
#include "foundation/TItemEventSink.h"

namespace kelvara {

// Listens to the changed event of one item and fires OnChanged (Sender = the sink).
// Owned by its creator. Main thread only.
class TJxChangedEventSinkSingle : public TItemEventSink<IChangedEvent>
{
public:
    // Connects at once when `item` is not nil (raising the connection error on failure).
    explicit TJxChangedEventSinkSingle(IInterface *item = nullptr);

    // The OnChanged event (the name is also the event interface's method).
    const TNotifyEvent &GetOnChanged() const noexcept { return FOnChanged; }
    void SetOnChanged(const TNotifyEvent &handler) noexcept { FOnChanged = handler; }

    // Calls DoChanged; a raising handler gives E_UNEXPECTED.
    HRESULT OnChanged(IInterface *source) override;

protected:
    virtual void DoChanged(IInterface *source);

private:
    TNotifyEvent FOnChanged;
};

} // namespace kelvara
