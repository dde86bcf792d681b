#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>

namespace kelvara {

// The smallest (largest) of the count elements from position start (counted from 0) as a
// double; 0 for count <= 0. Signed kinds compare as signed, unsigned kinds (also Bool8,
// Bool16 and UInt64) as unsigned, index types as their field; a NaN element raises
// EInvalidOp. Types without a numeric value (sections, interfaces, records) give 0.
double
ArrayMinValue(TJXVarType elementType, const void *data, std::int32_t count, std::int32_t start);
double
ArrayMaxValue(TJXVarType elementType, const void *data, std::int32_t count, std::int32_t start);

// Both in one pass over the elements.
void ArrayMinMaxValue(TJXVarType elementType,
                      const void *data,
                      std::int32_t count,
                      std::int32_t start,
                      double &min,
                      double &max);

// The same over the count elements from position 0 as a 64-bit integer: integers extended
// (UInt64 read as Int64), float extremes rounded, halves to even; a float extreme that is
// infinite or beyond the signed 64-bit range raises EInvalidOp.
std::int64_t ArrayMinValueInt64(TJXVarType elementType, const void *data, std::int32_t count);
std::int64_t ArrayMaxValueInt64(TJXVarType elementType, const void *data, std::int32_t count);
void ArrayMinMaxValueInt64(TJXVarType elementType,
                           const void *data,
                           std::int32_t count,
                           std::int64_t &min,
                           std::int64_t &max);

// The kernels of one element kind T (Int8 to UInt64, Float32, Float64), instantiated for those
// ten: the extreme of count elements from position start; 0 for count <= 0. MinMax gives both
// in one pass.
template <class T>
class TExtremeKernels
{
public:
    static T Min(const void *data, std::int32_t count, std::int32_t start);
    static T Max(const void *data, std::int32_t count, std::int32_t start);
    static void MinMax(const void *data, std::int32_t count, std::int32_t start, T &min, T &max);
};

} // namespace kelvara
