#pragma once

#include "platform/com/TGUID.h"

namespace kelvara {

// The class identifier of the meter sink in the registry of signal classes: commands that
// put a meter on a source make it through the registry by this identifier.
extern const TGUID CLSID_TSinkMeter;

} // namespace kelvara
