#pragma once

#include "processing/workers/TCustomWorkerMinMaxDetector.h"

namespace kelvara {

// Holds the largest value of every element across records (maximum hold), optionally
// falling off towards newer, lower values: with FallOffFactor F the held value h moves to
// h + F·(v − h) for a lower value v, so a peak decays geometrically and F = 1 follows the
// input.
class TWorkerMaxDetector : public TCustomWorkerMinMaxDetector
{
protected:
    std::int32_t CheckInput(IArrayNew *a, double gain, double offset) override;
    // A Float64 record into a Float64 kept array, as Combine takes it.
    void CombineValues(
        double *kept, const double *raw, std::int32_t count, double gain, double offset) override;
    // Integer kept arrays take records of their own type (raw values); Float32 takes
    // Float32; Float64 takes every number type but UInt64. Other pairs raise
    // EJXDUnsupportedInputOutputDataTypeCombination, a kept type outside these
    // EJXDUnsupportedOutputDataType.
    void Combine(IArrayNew *a, TComPtr<IArrayNew> &result, double &gain, double &offset) override;
};

} // namespace kelvara
