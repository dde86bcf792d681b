#include "foundation/TJxInterfaceItemEventsSinkMulti.h"

#include "foundation/EventInvoke.h"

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
    return InvokeInterfaceItemEvents(*this, dispId, params, argMap);
}

} // namespace kelvara
