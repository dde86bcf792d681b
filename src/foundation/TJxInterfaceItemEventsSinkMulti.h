#pragma once

#include "foundation/IInterfaceItemEvents.h"
#include "foundation/Structs.h"
#include "foundation/TBaseMultiSink.h"
#include "foundation/TOwnInterfacedObject.h"

namespace kelvara {

// Listens to the enabled and visible events of any number of interface items and fires the
// matching event (Sender = the sink, the item, the new state). Owned by its creator. Main
// thread only.
class TJxInterfaceItemEventsSinkMulti : public TInterfaced<TBaseMultiSink, IInterfaceItemEvents>
{
public:
    TJxInterfaceItemEventsSinkMulti();
    ~TJxInterfaceItemEventsSinkMulti() override;

    TNotifyIUnknownBool OnInterfaceItemEnabledChanged;
    TNotifyIUnknownBool OnInterfaceItemVisibleChanged;

    // Call DoEnabledChanged and DoVisibleChanged; a raising handler gives E_UNEXPECTED.
    HRESULT OnEnabledChanged(IInterface *source, VARIANT_BOOL newState) override;
    HRESULT OnVisibleChanged(IInterface *source, VARIANT_BOOL newState) override;

protected:
    virtual void DoEnabledChanged(IInterface *source, VARIANT_BOOL newState);
    virtual void DoVisibleChanged(IInterface *source, VARIANT_BOOL newState);
    HRESULT DoInvoke(DISPID dispId,
                     const TGUID &iid,
                     LCID localeId,
                     std::uint16_t flags,
                     TDispParams &params,
                     std::span<const std::int32_t> argMap,
                     Variant *result,
                     void *excepInfo,
                     std::uint32_t *argErr) override;
};

} // namespace kelvara
