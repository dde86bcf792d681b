#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>

namespace kelvara {

// The smallest integer element type that holds [aMin, aMax], signed types first: vtInt8,
// vtUInt8, vtInt16, vtUInt16, vtInt32, then vtUInt32, else vtInt64. Each test looks only at
// aMin's lower and aMax's upper bound (callers pass aMin <= aMax).
TJXVarType JXVarTypeForRange(std::int64_t aMin, std::int64_t aMax) noexcept;

// The element type that holds the values of both a and b; vtUndefined when they belong to
// different families (Booleans, numbers, index types, section types, and each reference
// type and vtRecord alone) or cannot share one type (a signed integer with a float).
TJXVarType CommonJXVarType(TJXVarType a, TJXVarType b) noexcept;

} // namespace kelvara
