#pragma once

#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TTypedTrigger.h"

namespace kelvara {

// The instrument-wide trigger: current and next TInstrumentTriggerSettings over the
// instrument's own trigger put and get functions. Owned by the instrument; main thread.
class TInstrumentTrigger : public TTypedTrigger<IInstrumentTrigger,
                                                IInstrumentTriggerSettings,
                                                TInstrumentTriggerSettings>
{
public:
    KELVARA_CLASS_GUID("{0C6E9B35-A8F2-4D71-93E4-5B2D1F08A6C7}")

    using TTypedTrigger::TTypedTrigger;
};

} // namespace kelvara
