#pragma once

#include "foundation/IChangedEvent.h"
#include "foundation/Structs.h"
#include "foundation/TBaseMultiSink.h"
#include "foundation/TOwnInterfacedObject.h"

namespace kelvara {

// Listens to the changed events of any number of items (added with Connect, removed with
// Disconnect) and fires OnChanged (Sender = the sink, the item that changed).
// Owned by its creator. Main thread only.
class TJxChangedEventSinkMulti : public TInterfaced<TBaseMultiSink, IChangedEvent>
{
public:
    TJxChangedEventSinkMulti();
    ~TJxChangedEventSinkMulti() override;

    // The OnChanged event (the name is also the event interface's method).
    const TNotifyIUnknown &GetOnChanged() const noexcept { return FOnChanged; }
    void SetOnChanged(const TNotifyIUnknown &handler) noexcept { FOnChanged = handler; }

    // Calls DoChanged; a raising handler gives E_UNEXPECTED.
    HRESULT OnChanged(IInterface *source) override;

protected:
    virtual void DoChanged(IInterface *source);
    HRESULT DoInvoke(DISPID dispId,
                     const TGUID &iid,
                     LCID localeId,
                     std::uint16_t flags,
                     TDispParams &params,
                     std::span<const std::int32_t> argMap,
                     Variant *result,
                     void *excepInfo,
                     std::uint32_t *argErr) override;

private:
    TNotifyIUnknown FOnChanged;
};

} // namespace kelvara
