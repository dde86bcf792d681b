#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IInterfaceItemEvents.h"
#include "foundation/TBaseMultiSink.h"
#include "foundation/TEventSink.h"
#include "foundation/TJxInterfaceItemEventsSinkOf.h"

namespace kelvara {

// Listens to the enabled and visible events of any number of interface items and fires the
// matching event (Sender = the sink, the item, the new state). Owned by its creator. Main
// thread only.
class TJxInterfaceItemEventsSinkMulti
    : public TJxInterfaceItemEventsSinkOf<TEventSink<TBaseMultiSink, IInterfaceItemEvents>,
                                          TNotifyIUnknownBool>
{
public:
    TJxInterfaceItemEventsSinkMulti() = default;
};

} // namespace kelvara
