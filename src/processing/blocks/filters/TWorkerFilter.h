#pragma once

#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/JXDataExceptions.h"
#include "processing/blocks/filters/IFilterCoefficients.h"
#include "signals/TJXDataWorkerSISO.h"

#include <cstdint>

namespace kelvara {

KELVARA_DECLARE_EXCEPTION_MSG(EJXDInvalidFilterCoefficients,
                              EJXDInvalidSettings,
                              "Invalid coefficients!");

// The filter memory: the last NB-1 input values and the last NA-1 output values, oldest
// first, both of the worker's float type and in physical units.
struct TCacheFilter
{
    TComPtr<IArrayNew> InputMemory;
    TComPtr<IArrayNew> OutputMemory;
};

// The coefficients in use; the pointers are valid while a block is computed.
struct TFilterCoefficientsCache
{
    TComPtr<IArrayNew> Numerators;
    const double *pNumerators = nullptr;
    std::int32_t nNumeratorCount = 0;
    TComPtr<IArrayNew> Denominators;
    const double *pDenominators = nullptr;
    std::int32_t nDenominatorCount = 0;
};

// y[i] for one block: the difference equation over raw samples x (physical value
// gain·x + offset) with the memories of the previous block, summed in double in a fixed
// order (input memory terms with k descending, the block's own inputs with k ascending, then
// the output memory terms and the block's own outputs likewise subtracted) and rounded to F
// when stored. Instantiated for the nine number types up to 32-bit unsigned and Int64.
template <class T, class F>
void FilterKernel(const T *x,
                  const F *inputMemory,
                  const F *outputMemory,
                  F *y,
                  std::int32_t n,
                  const TFilterCoefficientsCache &c,
                  double gain,
                  double offset) noexcept;

// A recursive (IIR) filter of any order over equidistant numeric data, its memory carried
// across the blocks of a stream. The coefficients come from a design (IFilterCoefficients)
// for the input's sample duration; a design that hands out new coefficients restarts the
// filter from rest. The result is Float32 for integers up to 16 bits and Float32, Float64
// for the others; UInt64 and non-number elements are refused. Without a design, for input
// that is not numeric or not on a linear base, the result stays empty. One thread at a time,
// as every worker.
class TWorkerFilter : public TJXDataWorkerSISO
{
public:
    IFilterCoefficients *GetFilterCoefficients() const { return FFilterCoefficients.Get(); }
    // A different design clears the stream state, so the next block starts from rest.
    void SetFilterCoefficients(IFilterCoefficients *value);

    bool HasEmptyResult() override { return true; }
    // Numeric data without array and with the unit "?".
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    // Raises EJXDInvalidFilterCoefficients when the design has no coefficients and
    // EJXDUnsupportedInputDataType for element types without kernel.
    void DoWork() override;

private:
    TComPtr<IFilterCoefficients> FFilterCoefficients;
    TCacheFilter FCache;
    TFilterCoefficientsCache FFilterCoefficientsCache;
};

} // namespace kelvara
