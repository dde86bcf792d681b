#pragma once

#include "instruments/settings/HWInterfaces.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"

namespace kelvara {

// Short names for the setting indices of instruments, their triggers and channels.
namespace ins = instrument_index;
namespace trg = instrument_trigger_index;
namespace chn = channel_index;

} // namespace kelvara
