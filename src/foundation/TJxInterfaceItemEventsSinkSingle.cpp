#include "foundation/TJxInterfaceItemEventsSinkSingle.h"

#include "foundation/EventInvoke.h"

namespace kelvara {

TJxInterfaceItemEventsSinkSingle::TJxInterfaceItemEventsSinkSingle(IInterface *item)
    : TInterfaced(IJXInterfaceItemEvents::IID, IInterfaceItemEvents::IID)
{
    SetIFace(item);
}

TJxInterfaceItemEventsSinkSingle::~TJxInterfaceItemEventsSinkSingle()
{
    try {
        Disconnect();
    } catch (...) {
        // A hook that raises cannot stop the sink's end.
    }
}

void TJxInterfaceItemEventsSinkSingle::SetIFace(IInterface *item)
{
    Disconnect();
    if (item) {
        Connect(item);
    }
}

HRESULT TJxInterfaceItemEventsSinkSingle::OnEnabledChanged(IInterface *source,
                                                           VARIANT_BOOL newState)
{
    try {
        DoEnabledChanged(source, newState);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT TJxInterfaceItemEventsSinkSingle::OnVisibleChanged(IInterface *source,
                                                           VARIANT_BOOL newState)
{
    try {
        DoVisibleChanged(source, newState);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void TJxInterfaceItemEventsSinkSingle::DoEnabledChanged(IInterface *, VARIANT_BOOL newState)
{
    if (OnInterfaceItemEnabledChanged) {
        OnInterfaceItemEnabledChanged(this, newState != 0);
    }
}

void TJxInterfaceItemEventsSinkSingle::DoVisibleChanged(IInterface *, VARIANT_BOOL newState)
{
    if (OnInterfaceItemVisibleChanged) {
        OnInterfaceItemVisibleChanged(this, newState != 0);
    }
}

HRESULT TJxInterfaceItemEventsSinkSingle::DoInvoke(DISPID dispId,
                                                   const TGUID &,
                                                   LCID,
                                                   std::uint16_t,
                                                   TDispParams &params,
                                                   std::span<const std::int32_t> argMap,
                                                   Variant *,
                                                   void *,
                                                   std::uint32_t *)
{
    return InvokeInterfaceItemEvents(*this, dispId, params, argMap);
}

} // namespace kelvara
