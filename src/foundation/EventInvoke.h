#pragma once

#include "platform/com/IDispatch.h"

#include <cstdint>
#include <span>
#include <type_traits>

namespace kelvara {

class IChangedEvent;
class IHideEvents;
class IInterfaceItemEvents;
class ISourceEvents;

// One dispatch call of an event: the member, the arguments and their index map.
struct TEventCall
{
    DISPID DispId;
    const TDispParams &Params;
    std::span<const std::int32_t> ArgMap;
};

// Hand a dispatch call of an event interface to the sink's methods of its vtable twin, so
// that sinks answer dispatch points and vtable points alike. Each answers
// DISP_E_MEMBERNOTFOUND for a DISPID it does not know and raises the failure result of the
// called method.
HRESULT InvokeEvent(IChangedEvent &sink, const TEventCall &call);
HRESULT InvokeEvent(IHideEvents &sink, const TEventCall &call);
HRESULT InvokeEvent(IInterfaceItemEvents &sink, const TEventCall &call);
HRESULT InvokeEvent(ISourceEvents &sink, const TEventCall &call);

// The identifier of the dispatch twin of an event interface.
const TGUID &EventDispIID(std::type_identity<IChangedEvent>) noexcept;
const TGUID &EventDispIID(std::type_identity<IHideEvents>) noexcept;
const TGUID &EventDispIID(std::type_identity<IInterfaceItemEvents>) noexcept;
const TGUID &EventDispIID(std::type_identity<ISourceEvents>) noexcept;

} // namespace kelvara
