/*
 * Creates a pair of connection points in a container it only borrows and frees them on
 * destruction, so that container must outlive the source.
 */
#include "foundation/TCustomEventSrc.h"

#include "platform/com/TConnectionPoints.h"

namespace kelvara {

TCustomEventSrc::TCustomEventSrc(IInterface *controller,
                                 TConnectionPoints &connectionPoints,
                                 const TGUID &vtableIID,
                                 const TGUID &dispIID)
    : FController(controller)
    , FConnectionPoints(connectionPoints)
    , FVTableEvents(connectionPoints.CreateConnectionPoint(vtableIID))
    , FDispEvents(connectionPoints.CreateConnectionPoint(dispIID))
{}

TCustomEventSrc::~TCustomEventSrc()
{
    // Freed in the reverse order of their creation.
    FConnectionPoints.FreeConnectionPoint(FDispEvents);
    FConnectionPoints.FreeConnectionPoint(FVTableEvents);
}

} // namespace kelvara
