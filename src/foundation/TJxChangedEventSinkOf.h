#pragma once

#include "foundation/IChangedEvent.h"

namespace kelvara {

// The changed-event sink on `TSink` (a TEventSink of IChangedEvent on one or many items): fires
// OnChanged, a `THandler`, with the sink as Sender and, when the handler takes it, the item
// that changed. The base of TJxChangedEventSinkMulti and TJxChangedEventSinkSingle. Owned by
// its creator. Main thread only.
template <class TSink, class THandler>
class TJxChangedEventSinkOf : public TSink
{
public:
    // The OnChanged event (the name is also the event interface's method).
    const THandler &GetOnChanged() const noexcept { return FOnChanged; }
    void SetOnChanged(const THandler &handler) noexcept { FOnChanged = handler; }

    // Calls DoChanged; a raising handler gives E_UNEXPECTED.
    HRESULT OnChanged(IInterface *source) override
    {
        return this->Answer([&] { DoChanged(source); });
    }

protected:
    virtual void DoChanged(IInterface *source) { this->FireItemEvent(FOnChanged, source); }

private:
    THandler FOnChanged;
};

} // namespace kelvara
