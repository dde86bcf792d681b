/*
 * Announces enabled and visible changes to two kinds of listeners. Both public methods pass their
 * vtable method and their dispatch id to Fire, which calls the vtable sinks first and the dispatch
 * sinks second.
 */
#include "foundation/TJxInterfaceItemEventsSrc.h"

#include "foundation/EventFiring.h"
#include "foundation/IInterfaceItemEvents.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

TJxInterfaceItemEventsSrc::TJxInterfaceItemEventsSrc(IInterface *controller,
                                                     TConnectionPoints &connectionPoints)
    : TCustomEventSrc(
        controller, connectionPoints, IInterfaceItemEvents::IID, IJXInterfaceItemEvents::IID)
{}

void TJxInterfaceItemEventsSrc::DoEnabledChanged(bool newState) noexcept
{
    Fire(&IInterfaceItemEvents::OnEnabledChanged,
         IJXInterfaceItemEvents::DispIdOnEnabledChanged,
         newState);
}

void TJxInterfaceItemEventsSrc::DoVisibleChanged(bool newState) noexcept
{
    Fire(&IInterfaceItemEvents::OnVisibleChanged,
         IJXInterfaceItemEvents::DispIdOnVisibleChanged,
         newState);
}

void TJxInterfaceItemEventsSrc::Fire(TEventMethod method, DISPID dispId, bool newState) noexcept
{
    // One strong reference to the controller serves both rounds, so a listener cannot end it
    // halfway.
    const TComPtr<IInterface> source(Controller());
    const VARIANT_BOOL state = newState ? VARIANT_TRUE : VARIANT_FALSE;
    FireVTableEvent<IInterfaceItemEvents>(VTableEvents(), [&](IInterfaceItemEvents &sink) {
        return (sink.*method)(source.Get(), state);
    });
    FireDispatchEventWith(DispEvents(), dispId, [&] {
        // The state stands before the source, the reverse of the vtable call, because dispatch
        // arguments are stored last to first.
        return std::array<Variant, 2>{Variant(newState), Variant(source)};
    });
}

} // namespace kelvara
