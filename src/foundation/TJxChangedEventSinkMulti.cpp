#include "foundation/TJxChangedEventSinkMulti.h"

#include "foundation/EventInvoke.h"

namespace kelvara {

TJxChangedEventSinkMulti::TJxChangedEventSinkMulti()
    : TInterfaced(IJXChangedEvent::IID, IChangedEvent::IID)
{}

TJxChangedEventSinkMulti::~TJxChangedEventSinkMulti()
{
    try {
        DisconnectAll();
    } catch (...) {
        // A hook that raises cannot stop the sink's end.
    }
}

HRESULT TJxChangedEventSinkMulti::OnChanged(IInterface *source)
{
    try {
        DoChanged(source);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void TJxChangedEventSinkMulti::DoChanged(IInterface *source)
{
    if (FOnChanged) {
        FOnChanged(this, source);
    }
}

HRESULT TJxChangedEventSinkMulti::DoInvoke(DISPID dispId,
                                           const TGUID &,
                                           LCID,
                                           std::uint16_t,
                                           TDispParams &params,
                                           std::span<const std::int32_t> argMap,
                                           Variant *,
                                           void *,
                                           std::uint32_t *)
{
    return InvokeChangedEvent(*this, dispId, params, argMap);
}

} // namespace kelvara
