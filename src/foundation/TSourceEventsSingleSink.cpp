#include "foundation/TSourceEventsSingleSink.h"

#include "foundation/EventInvoke.h"

namespace kelvara {

TSourceEventsSingleSink::TSourceEventsSingleSink()
    : TInterfaced(IJXSourceEvents::IID, ISourceEvents::IID)
{}

TSourceEventsSingleSink::~TSourceEventsSingleSink()
{
    try {
        Disconnect();
    } catch (...) {
        // A hook that raises cannot stop the sink's end.
    }
}

HRESULT TSourceEventsSingleSink::OnChanging(IInterface *source)
{
    try {
        if (OnSourceChanging) {
            OnSourceChanging(this, source);
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT TSourceEventsSingleSink::OnChanged(IInterface *source, std::uint32_t changes)
{
    try {
        PretendChanges(source, changes);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void TSourceEventsSingleSink::PretendChanges(IInterface *source, std::uint32_t changes)
{
    if (OnSourceChanged) {
        OnSourceChanged(this, source, changes);
    }
}

HRESULT TSourceEventsSingleSink::DoInvoke(DISPID dispId,
                                          const TGUID &,
                                          LCID,
                                          std::uint16_t,
                                          TDispParams &params,
                                          std::span<const std::int32_t> argMap,
                                          Variant *,
                                          void *,
                                          std::uint32_t *)
{
    return InvokeSourceEvents(*this, dispId, params, argMap);
}

} // namespace kelvara
