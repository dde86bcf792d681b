#pragma once

#include "platform/com/IDispatch.h"

#include <cstdint>
#include <span>

namespace kelvara {

class IChangedEvent;
class IHideEvents;
class IInterfaceItemEvents;
class ISourceEvents;

// Hand a dispatch call of an event interface to the sink's methods of its vtable twin, so
// that one-source and many-source sinks answer dispatch points alike. Each answers
// DISP_E_MEMBERNOTFOUND for a DISPID it does not know and raises the failure result of the
// called method.
HRESULT InvokeChangedEvent(IChangedEvent &sink,
                           DISPID dispId,
                           const TDispParams &params,
                           std::span<const std::int32_t> argMap);
HRESULT InvokeHideEvents(IHideEvents &sink,
                         DISPID dispId,
                         const TDispParams &params,
                         std::span<const std::int32_t> argMap);
HRESULT InvokeInterfaceItemEvents(IInterfaceItemEvents &sink,
                                  DISPID dispId,
                                  const TDispParams &params,
                                  std::span<const std::int32_t> argMap);
HRESULT InvokeSourceEvents(ISourceEvents &sink,
                           DISPID dispId,
                           const TDispParams &params,
                           std::span<const std::int32_t> argMap);

} // namespace kelvara
