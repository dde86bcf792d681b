/*
 * Creates the table and dispatch hide points once in the constructor and hands both to
 * FireHideEvents, together with the controller, whenever a hide is announced.
 */
#include "foundation/TConnectionPointsAndHide.h"

#include "foundation/IHide.h"
#include "foundation/THideEventsSrc.h"

namespace kelvara {

TConnectionPointsAndHide::TConnectionPointsAndHide(IInterface *controller)
    : TConnectionPoints(controller)
    , FVTableEvents(CreateConnectionPoint(IHideEvents::IID))
    , FDispEvents(CreateConnectionPoint(IJXHideEvents::IID))
{}

void TConnectionPointsAndHide::HideNotify() noexcept
{
    FireHideEvents(Controller(), *FVTableEvents, *FDispEvents);
}

} // namespace kelvara
