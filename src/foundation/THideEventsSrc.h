#pragma once

#include "foundation/TObject.h"

namespace kelvara {

class IInterface;
class TConnectionPoint;
class TConnectionPoints;

// The hide notification of one object: the IHideEvents point and the IJXHideEvents point
// in the object's connection-point container. Owned by the object; the points go with it.
class THideEventsSrc : public TObject
{
public:
    // `controller` is the identity reported to the sinks (not counted).
    THideEventsSrc(IInterface *controller, TConnectionPoints &connectionPoints);
    ~THideEventsSrc() override;

    // Tells every sink, interface-table sinks first, that the object hides.
    void HideNotify() noexcept;

private:
    IInterface *FController;
    TConnectionPoints &FConnectionPoints;
    TConnectionPoint *FVTableEvents;
    TConnectionPoint *FDispEvents;
};

// The same firing over the given pair of hide points.
void FireHideEvents(IInterface *identity,
                    const TConnectionPoint &vtableEvents,
                    const TConnectionPoint &dispEvents) noexcept;

} // namespace kelvara
