#pragma once

#include "data/objects/JXDataInterfaces.h"
#include "platform/rtl/TEnumSet.h"

#include <cstdint>

namespace kelvara {

// FillGeneratorSamples: no first index given.
inline constexpr std::int64_t NoFirstIndex = INT64_MIN;

enum TResampleOption : std::uint8_t { roPlace, roKeepUnbased };
using TResampleOptions = TEnumSet<TResampleOption, 2>;

// Values on an index or section base, spread onto a regular grid over the index space of
// that base's own base. The grid covers that base's whole range when the values end with
// their base and the range fits a 32-bit length, else the positions the values use. With
// roPlace the cells between values take fillValue (in data's units, clamped to the element
// type's range), continuous data on an index base holds each value up to the next; without
// roPlace every cell is 0. A scaled view or gain/offset array view comes back over the grid.
// data itself for data over a linear axis or a plain section of one, and, with
// roKeepUnbased, for unbased data; nil for data it cannot place (not numeric, no base with
// an array, no linear axis below the base, an unknown base kind, an element type without
// kernel, a base that does not cover the values, no values).
TComPtr<IJXData> ResampleToLinearBase(IJXData *data, double fillValue, TResampleOptions options);

// data as one flat array of elementType for a generator: nested data packed over its index
// range, a view's gain and offset applied, index or integer section data as a marker (1,
// 65535 for vtBool16) at each of its positions. data itself when it has no array or already
// holds elementType; nil when its values cannot be converted or it has no index range.
TComPtr<IJXData> BuildGeneratorData(IJXData *data, TJXVarType elementType);

// Writes at most count elements of elementType at dst: data's values (scaling applied) at
// the indices from first on (NoFirstIndex: from data's first index), fillValue where data
// has none; nested elements one after the other. Answers how many positions it wrote.
// Raises EJXDMissingInputRangeSection for data without index range and no first index,
// EJXDUnsupportedInputDataType ("Unsupported data.") for data without array, with index or
// integer section elements, or whose values cannot be converted to elementType.
std::int64_t FillGeneratorSamples(IJXData *data,
                                  void *dst,
                                  TJXVarType elementType,
                                  std::int32_t count,
                                  std::int64_t first,
                                  double fillValue);

} // namespace kelvara
