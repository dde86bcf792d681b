#pragma once

#include "foundation/IInterfaceItemEvents.h"
#include "foundation/Structs.h"
#include "foundation/TBaseOneSink.h"
#include "foundation/TOwnInterfacedObject.h"

namespace kelvara {

// Listens to the enabled and visible events of one interface item and fires the matching
// event (Sender = the sink, the new state). Owned by its creator. Main thread only.
class TJxInterfaceItemEventsSinkSingle : public TInterfaced<TBaseOneSink, IInterfaceItemEvents>
{
public:
    // Connects at once when `item` is not nil (raising the connection error on failure).
    explicit TJxInterfaceItemEventsSinkSingle(IInterface *item = nullptr);
    ~TJxInterfaceItemEventsSinkSingle() override;

    IInterface *IFace() const noexcept { return Source(); }
    void SetIFace(IInterface *item);

    TNotifyBool OnInterfaceItemEnabledChanged;
    TNotifyBool OnInterfaceItemVisibleChanged;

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
