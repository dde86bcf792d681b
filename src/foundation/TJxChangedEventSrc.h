#pragma once

#include "foundation/TCustomEventSrc.h"

namespace kelvara {

// The changed event of a property item or attribute, in its owner's connection-point
// container (IChangedEvent and IJXChangedEvent points). Owned by the item.
class TJxChangedEventSrc : public TCustomEventSrc
{
public:
    TJxChangedEventSrc(IInterface *controller, TConnectionPoints &connectionPoints);

    // Tells every sink, interface-table sinks first, that the item changed.
    void DoChanged() noexcept;
};

} // namespace kelvara
