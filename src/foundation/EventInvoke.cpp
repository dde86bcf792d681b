#include "foundation/EventInvoke.h"

#include "common/OleCheck.h"
#include "foundation/IChangedEvent.h"
#include "foundation/IHide.h"
#include "foundation/IInterfaceItemEvents.h"
#include "foundation/ISourceEvents.h"
#include "foundation/TBaseOneSink.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

namespace {

IInterface *SourceArg(const TDispParams &params, std::span<const std::int32_t> argMap)
{
    return DispatchArg(params, argMap, 0).AsInterface().Get();
}

} // namespace

HRESULT InvokeChangedEvent(IChangedEvent &sink,
                           DISPID dispId,
                           const TDispParams &params,
                           std::span<const std::int32_t> argMap)
{
    if (dispId != IJXChangedEvent::DispIdOnChanged) {
        return DISP_E_MEMBERNOTFOUND;
    }
    OleCheck(sink.OnChanged(SourceArg(params, argMap)));
    return S_OK;
}

HRESULT InvokeHideEvents(IHideEvents &sink,
                         DISPID dispId,
                         const TDispParams &params,
                         std::span<const std::int32_t> argMap)
{
    if (dispId != IJXHideEvents::DispIdOnHiding) {
        return DISP_E_MEMBERNOTFOUND;
    }
    OleCheck(sink.OnHiding(SourceArg(params, argMap)));
    return S_OK;
}

HRESULT InvokeInterfaceItemEvents(IInterfaceItemEvents &sink,
                                  DISPID dispId,
                                  const TDispParams &params,
                                  std::span<const std::int32_t> argMap)
{
    const auto state = [&] {
        return DispatchArg(params, argMap, 1).AsBoolean() ? VARIANT_TRUE : VARIANT_FALSE;
    };
    switch (dispId) {
    case IJXInterfaceItemEvents::DispIdOnEnabledChanged:
        OleCheck(sink.OnEnabledChanged(SourceArg(params, argMap), state()));
        return S_OK;
    case IJXInterfaceItemEvents::DispIdOnVisibleChanged:
        OleCheck(sink.OnVisibleChanged(SourceArg(params, argMap), state()));
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT InvokeSourceEvents(ISourceEvents &sink,
                           DISPID dispId,
                           const TDispParams &params,
                           std::span<const std::int32_t> argMap)
{
    switch (dispId) {
    case IJXSourceEvents::DispIdOnChanging:
        OleCheck(sink.OnChanging(SourceArg(params, argMap)));
        return S_OK;
    case IJXSourceEvents::DispIdOnChanged:
        OleCheck(
            sink.OnChanged(SourceArg(params, argMap),
                           static_cast<std::uint32_t>(DispatchArg(params, argMap, 1).AsInteger())));
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace kelvara
