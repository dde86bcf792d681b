#pragma once

#include "foundation/TBaseOneSink.h"
#include "foundation/TEventSink.h"

namespace kelvara {

// A sink of the event interface `IEvents` on one interface item at a time: the base of the
// single-item sinks. Owned by its creator. Main thread only.
template <class IEvents>
class TItemEventSink : public TEventSink<TBaseOneSink, IEvents>
{
public:
    IInterface *IFace() const noexcept { return this->Source(); }
    // Ends the current connection, then connects to `item` unless it is nil (raising the
    // connection error on failure).
    void SetIFace(IInterface *item)
    {
        this->Disconnect();
        if (item) {
            this->Connect(item);
        }
    }
};

} // namespace kelvara
