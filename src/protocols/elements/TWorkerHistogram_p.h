#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>

namespace kelvara::histogram {

// The elements of a raw array: Count values of element type Type from Data on.
struct TRawValues
{
    TJXVarType Type = vtUndefined;
    const void *Data = nullptr;
    std::int32_t Count = 0;
};

// Where a value x is counted: in bin b = round-half-even(x x Factor + Shift), when b lies in
// Low..High.
struct TBinMapping
{
    double Factor = 1;
    double Shift = 0;
    std::int64_t Low = 0;
    std::int64_t High = -1;
};

// Whether CountBinsOf and FiniteMinMaxOf take values of this type: the signed integers,
// UInt8 to UInt32, Float32 and Float64.
bool IsCountableType(TJXVarType type) noexcept;

// Adds one to counts[b - bins.Low] for every value whose bin b lies in the mapping's range;
// values that are not finite and bins outside are skipped. Counts of UInt8, UInt16, UInt32
// or Int64; nothing for other value or count types.
void CountBinsOf(const TRawValues &values,
                 const TBinMapping &bins,
                 TJXVarType countType,
                 void *counts) noexcept;
// The smallest and largest finite value as doubles; false (min and max untouched) when there
// is none or the type is not countable.
bool FiniteMinMaxOf(const TRawValues &values, double &min, double &max) noexcept;

} // namespace kelvara::histogram
