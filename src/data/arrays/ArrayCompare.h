#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>

namespace kelvara {

// Compares the first count elements of two runs: 0 when all are equal, otherwise a non-zero
// value from the first pair that differs. Never raises. Int8, Int16, UInt8, UInt16 (also
// Bool8, Bool16) give a - b; Int32 and UInt32 a - b modulo 2^32 as a signed value; Int64
// and UInt64 -1 or 1 by order; floats are equal when a == b or both are NaN, else -1 when
// a < b and 1 otherwise. Index and section types compare as their fields, interface slots
// by identity, records (recordSize bytes each) byte by byte.
std::int32_t CompareValues(const void *data1,
                           const void *data2,
                           TJXVarType elementType,
                           std::int32_t count,
                           std::int32_t recordSize = 0);

} // namespace kelvara
