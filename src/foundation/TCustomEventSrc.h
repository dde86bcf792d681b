#pragma once

#include "foundation/TObject.h"
#include "platform/com/TGUID.h"

#include <span>

namespace kelvara {

class IInterface;
class TConnectionPoint;
class TConnectionPoints;
class Variant;

// Base of the event sources that live in an object's connection-point container: one point
// for the event interface called through the interface table and one for its dispatch
// twin, created in that order and freed with the source. Sinks are told the object's
// identity (the controller, not counted). Main thread only.
class TCustomEventSrc : public TObject
{
public:
    ~TCustomEventSrc() override;

    IInterface *Controller() const noexcept { return FController; }

protected:
    TCustomEventSrc(IInterface *controller,
                    TConnectionPoints &connectionPoints,
                    const TGUID &vtableIID,
                    const TGUID &dispIID);

    const TConnectionPoint &VTableEvents() const noexcept { return *FVTableEvents; }
    const TConnectionPoint &DispEvents() const noexcept { return *FDispEvents; }

private:
    IInterface *FController;
    TConnectionPoints &FConnectionPoints;
    TConnectionPoint *FVTableEvents;
    TConnectionPoint *FDispEvents;
};

} // namespace kelvara
