#pragma once

#include "data/objects/JXDataInterfaces.h"

#include <cstdint>

namespace kelvara {

// Quick measurements of a data object, each through a fresh worker, so no state survives
// between calls. With a base the result holds one value per section of the base; without,
// one value over all of data. The workers' exceptions pass.

// Per-section minima (maxima) in the data's own raw type with its scaling as a view. With
// bIncludeIncompleteSections the last, incomplete section and one begun before the data count.
TComPtr<IJXData> MeasureMin(IJXData *data, IJXData *base, bool bIncludeIncompleteSections);
TComPtr<IJXData> MeasureMax(IJXData *data, IJXData *base, bool bIncludeIncompleteSections);
// Per-section peak-to-peak values.
TComPtr<IJXData> MeasureTopTop(IJXData *data, IJXData *base);

// data scaled so that its largest magnitude is 1; for a generator whose DAC has nBits bits
// (two's complement) the peak maps to the largest positive code, (2^(nBits-1) - 1) /
// 2^(nBits-1). nBits <= 1 means no DAC correction. data itself when its peak is 0; nil when
// data is neither linear nor numeric or its extremes cannot be measured.
TComPtr<IJXData> NormalizeToPeak(IJXData *data, std::int32_t nBits);

} // namespace kelvara
