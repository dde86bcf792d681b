#include "foundation/TJxInterfaceItemEventsSinkSingle.h"

#include "common/OleCheck.h"
#include "platform/rtl/Variant.h"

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
    const auto state = [&] {
        return Arg(params, argMap, 1).AsBoolean() ? VARIANT_TRUE : VARIANT_FALSE;
    };
    switch (dispId) {
    case IJXInterfaceItemEvents::DispIdOnEnabledChanged:
        OleCheck(OnEnabledChanged(Arg(params, argMap, 0).AsInterface().Get(), state()));
        return S_OK;
    case IJXInterfaceItemEvents::DispIdOnVisibleChanged:
        OleCheck(OnVisibleChanged(Arg(params, argMap, 0).AsInterface().Get(), state()));
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace kelvara
