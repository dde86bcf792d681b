#pragma once

#include "signals/TJXDataWorkerSISO.h"

#include <cstdint>

namespace kelvara {

// What the derivative carries from one block of a stream to the next: the last raw sample
// (plus the offset of the view it came under) and its position in an index base.
struct TCacheDifferentiate
{
    // The next block may continue from the carried sample.
    bool bValid = false;
    // The sample is held as an integer for integer inputs up to 32 bits, so that the first
    // element of a continued block is the same exact difference the element kernels give;
    // as a double for the other inputs.
    bool bInteger = false;
    std::int64_t nLastInteger = 0;
    double dLastFloat = 0;
    // The offset of the scaled view the sample came under.
    double dLastOffset = 0;
    std::int64_t nLastIndex = 0;
};

// The derivative of a signal: the backward difference of successive samples, divided by the
// distance of their positions and scaled to the physical unit per unit of the base (volt per
// second on a time axis in seconds). A block that does not continue a stream loses its first
// sample, which has no predecessor; a continued block starts from the last sample of the
// block before. Integer inputs without an index base give the exact differences one size
// wider (Int8 into Int16, Int32 and UInt32 into Int64) under a scaled view with the factor
// and the unit; Int64 gives Float64; an index base gives float results. UInt64 and
// non-number elements are refused. One thread at a time, as every worker.
class TWorkerDifferentiate : public TJXDataWorkerSISO
{
public:
    void InvalidateCache() override;

    bool HasEmptyResult() override { return true; }
    // Numeric data without array, element type Float32, unit "?".
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    // Raises EJXDUnsupportedInputData for input that is not numeric and
    // EJXDUnsupportedInputDataType for element types without a derivative.
    void DoWork() override;

private:
    TCacheDifferentiate FCache;
};

} // namespace kelvara
