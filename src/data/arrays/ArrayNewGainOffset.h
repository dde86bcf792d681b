#pragma once

#include "data/arrays/ArrayNewInterfaces.h"

namespace kelvara {

// The one way to make a gain/offset view: an array whose element i is source element i *
// gain + offset. Gain 1 and offset 0 answer `source` itself (any element type). With bMerge,
// a view over one of the ten plain numeric types is folded into one view over its source
// (new gain g1 * gain, new offset o1 * gain + offset, in double), again down to the source
// itself when the scalings cancel. Otherwise a Single view for Float32, Int8, UInt8, Int16 and
// UInt16 sources (gain and offset rounded to single) and a Double view for the rest; element
// types that no view reads fail with "Cannot convert <type> to Float64.".
TComPtr<IArrayNew>
CreateArrayGainOffset(IArrayNew *source, double gain, double offset, bool bMerge);

// The view factories by the source's element type (ten numbers, four index records); a
// Float32 (Float64) source with gain 1 and offset 0 is answered itself. Other types raise
// Exception "Cannot convert <type> to Float32." ("... Float64.").
TComPtr<IArrayNew> CreateArrayGainOffsetFloat32(IArrayNew *source, float gain, float offset);
TComPtr<IArrayNew> CreateArrayGainOffsetFloat64(IArrayNew *source, double gain, double offset);

} // namespace kelvara
