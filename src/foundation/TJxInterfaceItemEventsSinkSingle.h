#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IInterfaceItemEvents.h"
#include "foundation/TItemEventSink.h"
#include "foundation/TJxInterfaceItemEventsSinkOf.h"

namespace kelvara {

// Listens to the enabled and visible events of one interface item and fires the matching
// event (Sender = the sink, the new state). Owned by its creator. Main thread only.
class TJxInterfaceItemEventsSinkSingle
    : public TJxInterfaceItemEventsSinkOf<TItemEventSink<IInterfaceItemEvents>, TNotifyBool>
{
public:
    // Connects at once when `item` is not nil (raising the connection error on failure).
    explicit TJxInterfaceItemEventsSinkSingle(IInterface *item = nullptr) { SetIFace(item); }
};

} // namespace kelvara
