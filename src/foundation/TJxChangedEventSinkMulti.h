#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IChangedEvent.h"
#include "foundation/TBaseMultiSink.h"
#include "foundation/TEventSink.h"

namespace kelvara {

// Listens to the changed events of any number of items (added with Connect, removed with
// Disconnect) and fires OnChanged (Sender = the sink, the item that changed).
// Owned by its creator. Main thread only.
class TJxChangedEventSinkMulti : public TEventSink<TBaseMultiSink, IChangedEvent>
{
public:
    TJxChangedEventSinkMulti() = default;

    // The OnChanged event (the name is also the event interface's method).
    const TNotifyIUnknown &GetOnChanged() const noexcept { return FOnChanged; }
    void SetOnChanged(const TNotifyIUnknown &handler) noexcept { FOnChanged = handler; }

    // Calls DoChanged; a raising handler gives E_UNEXPECTED.
    HRESULT OnChanged(IInterface *source) override;

protected:
    virtual void DoChanged(IInterface *source);

private:
    TNotifyIUnknown FOnChanged;
};

} // namespace kelvara
