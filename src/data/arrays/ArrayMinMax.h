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

// The same over the count elements from position 0 as a 64-bit integer: integers extended
// (UInt64 read as Int64), float extremes rounded, halves to even; a float extreme that is
// infinite or beyond the signed 64-bit range raises EInvalidOp.
std::int64_t ArrayMinValueInt64(TJXVarType elementType, const void *data, std::int32_t count);
std::int64_t ArrayMaxValueInt64(TJXVarType elementType, const void *data, std::int32_t count);

#define KELVARA_EXTREME_KINDS(M)                                                                   \
    M(Int8, std::int8_t)                                                                           \
    M(Int16, std::int16_t)                                                                         \
    M(Int32, std::int32_t)                                                                         \
    M(Int64, std::int64_t)                                                                         \
    M(UInt8, std::uint8_t)                                                                         \
    M(UInt16, std::uint16_t)                                                                       \
    M(UInt32, std::uint32_t)                                                                       \
    M(UInt64, std::uint64_t)                                                                       \
    M(Float32, float)                                                                              \
    M(Float64, double)

// The kernels Min<T> and Max<T>: the extreme of count elements from position start; 0 for
// count <= 0.
#define KELVARA_EXTREME_DECLARE(K, T)                                                              \
    T Min##K(const void *data, std::int32_t count, std::int32_t start);                            \
    T Max##K(const void *data, std::int32_t count, std::int32_t start);
KELVARA_EXTREME_KINDS(KELVARA_EXTREME_DECLARE)
#undef KELVARA_EXTREME_DECLARE

} // namespace kelvara
