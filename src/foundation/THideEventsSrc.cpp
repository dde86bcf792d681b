#include "foundation/THideEventsSrc.h"

#include "foundation/EventFiring.h"
#include "foundation/IHide.h"

namespace kelvara {

THideEventsSrc::THideEventsSrc(IInterface *controller, TConnectionPoints &connectionPoints)
    : FController(controller)
    , FConnectionPoints(connectionPoints)
    , FVTableEvents(connectionPoints.CreateConnectionPoint(IHideEvents::IID))
    , FDispEvents(connectionPoints.CreateConnectionPoint(IJXHideEvents::IID))
{}

THideEventsSrc::~THideEventsSrc()
{
    FConnectionPoints.FreeConnectionPoint(FDispEvents);
    FConnectionPoints.FreeConnectionPoint(FVTableEvents);
}

void THideEventsSrc::HideNotify() noexcept
{
    FireHideEvents(FController, *FVTableEvents, *FDispEvents);
}

void FireHideEvents(IInterface *identity,
                    const TConnectionPoint &vtableEvents,
                    const TConnectionPoint &dispEvents) noexcept
{
    const TComPtr<IInterface> source(identity);
    FireVTableEvent<IHideEvents>(vtableEvents,
                                 [&](IHideEvents &sink) { return sink.OnHiding(source.Get()); });
    (void)dispEvents;
}

} // namespace kelvara
