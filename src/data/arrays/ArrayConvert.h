#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>

namespace kelvara {

// Converts count raw elements from src to dst: dst = src * gain + offset, integer
// destinations rounded (halves to even) as a signed 64-bit value whose low bits are kept.
// True when the pair of types is supported (also when count <= 0); False, with nothing
// written, when it is not. The same type with gain 1 and offset 0 copies the bytes for every
// type (interface references are not counted). src and dst may be the same memory only for
// a destination type no wider than the source type.
// Raises EInvalidOp (NaN, infinity or a value beyond the signed 64-bit range rounded to an
// integer; an invalid operation such as infinity * 0) or EOverflow (a result beyond the
// double range, or the single range for a Float32 destination); the elements before the
// failing one are written, the others are not.
bool ConvertValues(const void *srcData,
                   void *dstData,
                   TJXVarType srcType,
                   TJXVarType dstType,
                   std::int32_t count,
                   double gain,
                   double offset);

} // namespace kelvara
