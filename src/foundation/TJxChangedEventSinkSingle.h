#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IChangedEvent.h"
#include "foundation/TItemEventSink.h"
#include "foundation/TJxChangedEventSinkOf.h"

namespace kelvara {

// Listens to the changed event of one item and fires OnChanged (Sender = the sink).
// Owned by its creator. Main thread only.
class TJxChangedEventSinkSingle
    : public TJxChangedEventSinkOf<TItemEventSink<IChangedEvent>, TNotifyEvent>
{
public:
    // Connects at once when `item` is not nil (raising the connection error on failure).
    explicit TJxChangedEventSinkSingle(IInterface *item = nullptr) { SetIFace(item); }
};

} // namespace kelvara
