#include "foundation/TJxInterfaceItemEventsSinkMulti.h"

#include "common/OleCheck.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

TJxInterfaceItemEventsSinkMulti::TJxInterfaceItemEventsSinkMulti()
    : TInterfaced(IJXInterfaceItemEvents::IID, IInterfaceItemEvents::IID)
{}

TJxInterfaceItemEventsSinkMulti::~TJxInterfaceItemEventsSinkMulti()
{
    try {
        DisconnectAll();
    } catch (...) {
        // A hook that raises cannot stop the sink's end.
    }
}

HRESULT TJxInterfaceItemEventsSinkMulti::OnEnabledChanged(IInterface *source, VARIANT_BOOL newState)
{
    try {
        DoEnabledChanged(source, newState);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT TJxInterfaceItemEventsSinkMulti::OnVisibleChanged(IInterface *source, VARIANT_BOOL newState)
{
    try {
        DoVisibleChanged(source, newState);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void TJxInterfaceItemEventsSinkMulti::DoEnabledChanged(IInterface *source, VARIANT_BOOL newState)
{
    if (OnInterfaceItemEnabledChanged) {
        OnInterfaceItemEnabledChanged(this, source, newState != 0);
    }
}

void TJxInterfaceItemEventsSinkMulti::DoVisibleChanged(IInterface *source, VARIANT_BOOL newState)
{
    if (OnInterfaceItemVisibleChanged) {
        OnInterfaceItemVisibleChanged(this, source, newState != 0);
    }
}

HRESULT TJxInterfaceItemEventsSinkMulti::DoInvoke(DISPID dispId,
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
