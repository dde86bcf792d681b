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

void FillInt8(void *data, std::int32_t count, std::int8_t value);
void FillInt16(void *data, std::int32_t count, std::int16_t value);
void FillInt32(void *data, std::int32_t count, std::int32_t value);
void FillInt64(void *data, std::int32_t count, std::int64_t value);
void FillUInt8(void *data, std::int32_t count, std::uint8_t value);
void FillUInt16(void *data, std::int32_t count, std::uint16_t value);
void FillUInt32(void *data, std::int32_t count, std::uint32_t value);
void FillUInt64(void *data, std::int32_t count, std::uint64_t value);
void FillFloat32(void *data, std::int32_t count, float value);
void FillFloat64(void *data, std::int32_t count, double value);

} // namespace kelvara
