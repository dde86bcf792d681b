#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IChangedEvent.h"
#include "foundation/TBaseMultiSink.h"
#include "foundation/TEventSink.h"
#include "foundation/TJxChangedEventSinkOf.h"

namespace kelvara {

// Listens to the changed events of any number of items (added with Connect, removed with
// Disconnect) and fires OnChanged (Sender = the sink, the item that changed).
// Owned by its creator. Main thread only.
class TJxChangedEventSinkMulti
    : public TJxChangedEventSinkOf<TEventSink<TBaseMultiSink, IChangedEvent>, TNotifyIUnknown>
{
public:
    TJxChangedEventSinkMulti() = default;
};

} // namespace kelvara
