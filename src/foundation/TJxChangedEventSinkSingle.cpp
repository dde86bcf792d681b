#include "foundation/TJxChangedEventSinkSingle.h"

#include "foundation/EventInvoke.h"

namespace kelvara {

TJxChangedEventSinkSingle::TJxChangedEventSinkSingle(IInterface *item)
    : TInterfaced(IJXChangedEvent::IID, IChangedEvent::IID)
{
    SetIFace(item);
}

TJxChangedEventSinkSingle::~TJxChangedEventSinkSingle()
{
    try {
        Disconnect();
    } catch (...) {
        // A hook that raises cannot stop the sink's end.
    }
}

void TJxChangedEventSinkSingle::SetIFace(IInterface *item)
{
    Disconnect();
    if (item) {
        Connect(item);
    }
}

HRESULT TJxChangedEventSinkSingle::OnChanged(IInterface *source)
{
    try {
        DoChanged(source);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void TJxChangedEventSinkSingle::DoChanged(IInterface *)
{
    if (FOnChanged) {
        FOnChanged(this);
    }
}

HRESULT TJxChangedEventSinkSingle::DoInvoke(DISPID dispId,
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
