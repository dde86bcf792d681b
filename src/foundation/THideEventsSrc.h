#pragma once

#include "foundation/TCustomEventSrc.h"

namespace kelvara {

// The hide notification of one object: the IHideEvents point and the IJXHideEvents point
// in the object's connection-point container. Owned by the object; the points go with it.
class THideEventsSrc : public TCustomEventSrc
{
public:
    // `controller` is the identity reported to the sinks (not counted).
    THideEventsSrc(IInterface *controller, TConnectionPoints &connectionPoints);

    // Tells every sink, interface-table sinks first, that the object hides.
    void HideNotify() noexcept;
};

// The hide notification fired over the given pair of hide points.
void FireHideEvents(IInterface *identity,
                    const TConnectionPoint &vtableEvents,
                    const TConnectionPoint &dispEvents) noexcept;

} // namespace kelvara
