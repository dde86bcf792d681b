#pragma once

#include "platform/com/TConnectionPoints.h"

namespace kelvara {

// A connection-point container that holds the two hide points itself, for objects that
// create their container only when a sink first asks for it.
class TConnectionPointsAndHide : public TConnectionPoints
{
public:
    explicit TConnectionPointsAndHide(IInterface *controller);

    // Fires the hide notification over the two hide points.
    void HideNotify() noexcept;

private:
    TConnectionPoint *FVTableEvents;
    TConnectionPoint *FDispEvents;
};

} // namespace kelvara
