#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>

namespace kelvara::histogram {

// Adds one to counts[b - nLow] for every value x of values[0..nCount - 1] whose bin
// b = round-half-even(x x factor + shift) lies in nLow..nHigh; values that are not finite
// and bins outside are skipped. One member per input type (the signed integers, UInt8 to
// UInt32, Float32, Float64) and count type (UInt8, UInt16, UInt32, Int64), instantiated in
// TWorkerHistogramKernels.cpp.
template <class TValue, class TCount>
void CountBins(const TValue *values,
               std::int32_t nCount,
               double factor,
               double shift,
               TCount *counts,
               std::int64_t nLow,
               std::int64_t nHigh) noexcept;

// The smallest and largest finite value of values[0..nCount - 1] as doubles; false (min
// and max untouched) when there is none.
template <class TValue>
bool FiniteMinMax(const TValue *values, std::int32_t nCount, double &min, double &max) noexcept;

// Whether CountBins has members for input type.
bool IsCountableType(TJXVarType type) noexcept;

// CountBins for the element types of the raw arrays; nothing for other types.
void CountBinsOf(TJXVarType valueType,
                 const void *values,
                 std::int32_t nCount,
                 double factor,
                 double shift,
                 TJXVarType countType,
                 void *counts,
                 std::int64_t nLow,
                 std::int64_t nHigh) noexcept;
// FiniteMinMax for the element type of a raw array; false for other types.
bool FiniteMinMaxOf(TJXVarType valueType,
                    const void *values,
                    std::int32_t nCount,
                    double &min,
                    double &max) noexcept;

} // namespace kelvara::histogram
