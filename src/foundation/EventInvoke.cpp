/*
 * Turns a dispatch call into a call of the matching typed sink method: the dispatch identifier
 * selects the method, and the arguments are fetched through the call's map. For each event
 * interface an InvokeEvent overload and an EventDispIID overload belong together, the latter
 * naming the dispatch interface whose identifiers the former compares. An unknown identifier is
 * answered before an argument is read.
 */
#include "foundation/EventInvoke.h"

#include "common/OleCheck.h"
#include "foundation/IChangedEvent.h"
#include "foundation/IHide.h"
#include "foundation/IInterfaceItemEvents.h"
#include "foundation/ISourceEvents.h"
#include "foundation/TCustomSink.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

namespace {

const Variant &Arg(const TEventCall &call, std::size_t k)
{
    return DispatchArg(call.Params, call.ArgMap, k);
}

IInterface *SourceArg(const TEventCall &call)
{
    return Arg(call, 0).AsInterface().Get();
}

} // namespace

HRESULT InvokeEvent(IChangedEvent &sink, const TEventCall &call)
{
    if (call.DispId != IJXChangedEvent::DispIdOnChanged) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // OleCheck raises a failed result; whatever success code the sink gives, the caller gets S_OK.
    OleCheck(sink.OnChanged(SourceArg(call)));
    return S_OK;
}

HRESULT InvokeEvent(IHideEvents &sink, const TEventCall &call)
{
    if (call.DispId != IJXHideEvents::DispIdOnHiding) {
        return DISP_E_MEMBERNOTFOUND;
    }
    OleCheck(sink.OnHiding(SourceArg(call)));
    return S_OK;
}

HRESULT InvokeEvent(IInterfaceItemEvents &sink, const TEventCall &call)
{
    // A lambda, so that argument 1 is read only once a known identifier has matched. VARIANT_TRUE
    // is -1, not 1, hence the explicit choice.
    const auto state = [&] { return Arg(call, 1).AsBoolean() ? VARIANT_TRUE : VARIANT_FALSE; };
    switch (call.DispId) {
    case IJXInterfaceItemEvents::DispIdOnEnabledChanged:
        OleCheck(sink.OnEnabledChanged(SourceArg(call), state()));
        return S_OK;
    case IJXInterfaceItemEvents::DispIdOnVisibleChanged:
        OleCheck(sink.OnVisibleChanged(SourceArg(call), state()));
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT InvokeEvent(ISourceEvents &sink, const TEventCall &call)
{
    switch (call.DispId) {
    case IJXSourceEvents::DispIdOnChanging:
        OleCheck(sink.OnChanging(SourceArg(call)));
        return S_OK;
    case IJXSourceEvents::DispIdOnChanged:
        // The cast keeps the low 32 bits, so -1 arrives as 4294967295.
        OleCheck(
            sink.OnChanged(SourceArg(call), static_cast<std::uint32_t>(Arg(call, 1).AsInteger())));
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// The empty tag argument picks the overload by type alone, so the identifier can be asked for
// without a sink object.
const TGUID &EventDispIID(std::type_identity<IChangedEvent>) noexcept
{
    return IJXChangedEvent::IID;
}

const TGUID &EventDispIID(std::type_identity<IHideEvents>) noexcept
{
    return IJXHideEvents::IID;
}

const TGUID &EventDispIID(std::type_identity<IInterfaceItemEvents>) noexcept
{
    return IJXInterfaceItemEvents::IID;
}

const TGUID &EventDispIID(std::type_identity<ISourceEvents>) noexcept
{
    return IJXSourceEvents::IID;
}

} // namespace kelvara
