#pragma once

#include "data/objects/JXDataInterfaces.h"

namespace kelvara {

// Sample-and-hold resampling by a ratio of the sample rate: Round(n * ratio) samples, sample
// j holding the input sample floor(j / ratio) after the first. The result keeps the input's
// kind, element type, unit, range, flags and time stamp; its first index is the input's
// first index times the ratio, rounded, so a linear base (which becomes one with step / ratio
// and the same start) still gives each sample its time. Data over any other base comes back
// without base. Ratio 1 gives data itself; nil for nil data, data without array, a ratio that
// is not a finite positive number and a result longer than 2^31 - 1 samples. Never raises.
TComPtr<IJXData> ResampleConstant(IJXData *data, double ratio);

} // namespace kelvara
