#pragma once

#include "data/objects/JXDataInterfaces.h"

namespace kelvara {

// Index data (32-bit indices, in data's index space, increasing) of data's peaks, or
// valleys, standing on data's base; nil for data that is not numeric, has no array, has
// indices beyond 32 bits or elements of another type than Int8..Int64, UInt8..UInt32,
// Float32, Float64. A scaled view is searched in its plain values, the hysteresis carried
// over by the view's gain. Never raises.
TComPtr<IJXData> DetectExtremes(IJXData *data, bool bValleys, double hysteresis);

} // namespace kelvara
