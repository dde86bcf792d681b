#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>

namespace kelvara {

// Which element type holds the values of others, and how element types map to variant
// element types. Stateless; vtUndefined answers where no type fits. The larger of two types
// is the later one in the enumeration.

// The signed integer type that holds t: the signed types themselves, vtUInt8 -> vtInt16,
// vtUInt16 -> vtInt32, vtUInt32 and vtUInt64 -> vtInt64.
TJXVarType SignedJXVarTypeFor(TJXVarType t) noexcept;
// vtFloat32 for the 8- and 16-bit integers and vtFloat32; vtFloat64 for the 32- and 64-bit
// integers and vtFloat64.
TJXVarType FloatJXVarTypeFor(TJXVarType t) noexcept;
// The float section type of a section type: vtSection32 -> vtSectionFloat32, vtSection64
// -> vtSectionFloat64, the float section types themselves.
TJXVarType SectionFloatJXVarTypeFor(TJXVarType t) noexcept;

// The smallest integer element type that holds [aMin, aMax], signed types first: vtInt8,
// vtUInt8, vtInt16, vtUInt16, vtInt32, then vtUInt32, else vtInt64. Each test looks only at
// aMin's lower and aMax's upper bound (callers pass aMin <= aMax).
TJXVarType JXVarTypeForRange(std::int64_t aMin, std::int64_t aMax) noexcept;
// The same with unsigned types first: vtUInt8, vtInt8, vtUInt16, vtInt16, vtUInt32, vtInt32,
// else vtInt64; never vtUInt64.
TJXVarType JXVarTypeForRangeUnsigned(std::int64_t aMin, std::int64_t aMax) noexcept;
// The smallest unsigned (signed) integer type of at least `bits` bits; vtUndefined above 64.
TJXVarType UnsignedJXVarTypeForBits(std::uint8_t bits) noexcept;
TJXVarType SignedJXVarTypeForBits(std::uint8_t bits) noexcept;

// The element type that holds the values of both a and b; vtUndefined when they belong to
// different families (Booleans, numbers, index types, section types, and each reference
// type and vtRecord alone) or cannot share one type (a signed integer with a float).
TJXVarType CommonJXVarType(TJXVarType a, TJXVarType b) noexcept;

// Variant element types of the plain numbers, vtBool16 (VT_BOOL) and vtIUnknown
// (VT_UNKNOWN); vtUndefined for every other variant type and VT_EMPTY for every other
// element type, vtUInt64 included.
TJXVarType VarTypeToJXVarType(std::uint16_t varType) noexcept;
std::uint16_t JXVarTypeToVarType(TJXVarType t) noexcept;

} // namespace kelvara
