#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>

namespace kelvara {

// Writes value into the first count elements at data. The value is converted to the
// element kind once, before anything is written: integers (and vtBool8, vtBool16 and the
// integer index types) take the low bits of value rounded to a signed 64-bit integer,
// halves to even; Float32 value rounded once. A NaN, an infinity or a value beyond the
// signed 64-bit range for an integer kind raises EInvalidOp, a value beyond the single range
// for Float32 raises EOverflow; the data stays untouched then. Section, interface and record
// types are not written.
void FillValues(void *data, TJXVarType elementType, std::int32_t count, double value);

} // namespace kelvara
