#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>

namespace kelvara {

// The sum of count raw elements from position start, as a double. Integer elements up to 32
// bits add up exactly in 64-bit integers, Int64 and UInt64 in 128-bit integers; Float32 and
// Float64 in doubles over several accumulators. Types without a numeric value give 0.
double SumRawElements(TJXVarType elementType,
                      const void *data,
                      std::int32_t start,
                      std::int32_t count) noexcept;

} // namespace kelvara
