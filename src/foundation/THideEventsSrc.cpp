/*
 * Reports the hiding of an object synchronously to the sinks of its two hide points. HideNotify
 * supplies its own identity and points to FireHideEvents, which can also be called directly with
 * another pair of points.
 */
#include "foundation/THideEventsSrc.h"

#include "foundation/EventFiring.h"
#include "foundation/IHide.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

THideEventsSrc::THideEventsSrc(IInterface *controller, TConnectionPoints &connectionPoints)
    : TCustomEventSrc(controller, connectionPoints, IHideEvents::IID, IJXHideEvents::IID)
{}

void THideEventsSrc::HideNotify() noexcept
{
    FireHideEvents(Controller(), VTableEvents(), DispEvents());
}

void FireHideEvents(IInterface *identity,
                    const TConnectionPoint &vtableEvents,
                    const TConnectionPoint &dispEvents) noexcept
{
    // Holds one reference across both rounds, so the identity stays valid while sinks release
    // theirs.
    const TComPtr<IInterface> source(identity);
    FireVTableEvent<IHideEvents>(vtableEvents,
                                 [&](IHideEvents &sink) { return sink.OnHiding(source.Get()); });
    FireDispatchEventWith(dispEvents, IJXHideEvents::DispIdOnHiding, [&] {
        return std::array<Variant, 1>{Variant(source)};
    });
}

} // namespace kelvara
