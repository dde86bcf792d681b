#pragma once

#include "foundation/EventInvoke.h"
#include "foundation/TOwnInterfacedObject.h"

#include <cstdint>
#include <span>
#include <type_traits>

namespace kelvara {

// A sink of the event interface `IEvents` on `Base` (TBaseOneSink or TBaseMultiSink): it
// offers IEvents in its interface table, connects to a source's point of IEvents or else of
// its dispatch twin, and hands each dispatch call to the IEvents methods that the
// descendant implements (InvokeEvent). Owned and used as Base is.
template <class Base, class IEvents>
class TEventSink : public TInterfaced<Base, IEvents>
{
protected:
    TEventSink()
        : TInterfaced<Base, IEvents>(EventDispIID(std::type_identity<IEvents>()), IEvents::IID)
    {}

    HRESULT DoInvoke(DISPID dispId,
                     const TGUID &,
                     LCID,
                     std::uint16_t,
                     TDispParams &params,
                     std::span<const std::int32_t> argMap,
                     Variant *,
                     void *,
                     std::uint32_t *) final
    {
        return InvokeEvent(static_cast<IEvents &>(*this), TEventCall{dispId, params, argMap});
    }

    // Runs a handler for an IEvents method: S_OK, or E_UNEXPECTED when it raises.
    template <class F>
    static HRESULT Answer(F &&handler) noexcept
    {
        try {
            handler();
            return S_OK;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    // Fires `handler`, when it is set, for an event of `item` with the sink as Sender: the
    // handlers of sinks on many items take the item after the Sender, those of sinks on one
    // item do not.
    template <class THandler, class... TValues>
    void FireItemEvent(const THandler &handler, IInterface *item, TValues... values)
    {
        if (!handler) {
            return;
        }
        if constexpr (std::is_invocable_v<const THandler &, TObject *, IInterface *, TValues...>) {
            handler(this, item, values...);
        } else {
            handler(this, values...);
        }
    }
};

} // namespace kelvara
