#pragma once

#include "foundation/ISourceEvents.h"
#include "foundation/TBaseOneSink.h"
#include "foundation/TEventSink.h"

namespace kelvara {

// Listens to the change notification of one source (Connect, Disconnect) and passes each
// OnChanging and OnChanged on (Sender = the sink). Owned by its creator. Main thread only.
class TSourceEventsSingleSink : public TEventSink<TBaseOneSink, ISourceEvents>
{
public:
    TSourceEventsSingleSink() = default;

    TChangingEvent OnSourceChanging;
    TChangedEvent OnSourceChanged;

    // Pass the event on; a raising handler gives E_UNEXPECTED.
    HRESULT OnChanging(IInterface *source) override;
    HRESULT OnChanged(IInterface *source, std::uint32_t changes) override;
    // Fires OnSourceChanged as if `source` had reported `changes`.
    void PretendChanges(IInterface *source, std::uint32_t changes);
};

} // namespace kelvara
