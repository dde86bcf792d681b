#pragma once

#include "foundation/ValueRecords.h"
#include "platform/vector/RealDft.h"
#include "processing/workers/MixedRadixFFT.h"

#include <cstdint>

namespace kelvara {

enum class TFourierMethod : std::uint8_t { efmInternal, efmFFTW, efmIPP };
enum class TInternalFourierMethod : std::uint8_t { ifmNone, ifmPowersOfTwo, ifmPFA, ifmDFT };

// The forward DFT of N real samples into complex bins, X[k] = Σ x[n]·e^(−2πi·k·n/N),
// unscaled: the caller applies its own scale. The caller points it at a real input array
// and a complex output array (they may be the same memory), sets Count and calls Execute;
// the transformer plans once per length and array pair and keeps the plan.
//
// Methods: efmIPP (the default; its name is kept for the callers) runs the vector layer's
// real DFT and writes bins 0 … N div 2; efmInternal runs the program's own routines (radix 2
// for powers of two up to 2^20, else the mixed-radix FFT, else the direct DFT) and writes N
// bins, the direct DFT only bins 0 … N div 2 − 1. efmFFTW is not offered: the setter ignores
// it.
//
// The transformer does not check the caller's sizes: the input must hold Count doubles and
// the output DestComplexLengthMinimum complex values. Owned by one worker or block; one
// thread at a time.
class TFourierTransformer
{
public:
    TFourierTransformer() = default;
    TFourierTransformer(const TFourierTransformer &) = delete;
    TFourierTransformer &operator=(const TFourierTransformer &) = delete;
    ~TFourierTransformer() = default;

    // A transformer for one run: sets it up, executes and frees it, also when Execute raises.
    static void Perform(const double *srcReal, TComplexDouble *destComplex, std::int32_t count);

    const double *GetSrcReal() const noexcept { return FSrcReal; }
    // A different pointer drops the plan.
    void SetSrcReal(const double *value) noexcept;
    TComplexDouble *GetDestComplex() const noexcept { return FDestComplex; }
    // A different pointer drops the plan.
    void SetDestComplex(TComplexDouble *value) noexcept;
    std::int32_t GetCount() const noexcept { return FCount; }
    // A different count drops the plan and the internal choice.
    void SetCount(std::int32_t value) noexcept;
    TFourierMethod GetFourierMethod() const noexcept { return FFourierMethod; }
    // Ignores an equal value and efmFFTW; otherwise drops the plan and the internal choice.
    void SetFourierMethod(TFourierMethod value) noexcept;
    // The routine chosen for the current count under efmInternal; ifmNone until the first
    // Execute after a change of count or method.
    TInternalFourierMethod GetInternalMethod() const noexcept { return FInternalMethod; }

    // The complex output values the caller provides: N for efmInternal, (N + 1) div 2 + 1 for
    // efmFFTW, N div 2 + 1 for efmIPP. Raises Exception "TFourierTransformer unknown method"
    // for any other value.
    std::int32_t GetDestComplexLengthMinimum() const;

    // Plans for the current count and arrays, when not planned yet, without transforming:
    // under efmIPP the layer plans in the background, so a caller that asks early can fill
    // the input meanwhile. Raises as Execute does for the planning steps. Nothing for
    // Count ≤ 0.
    void Prepare();
    // The transform. Nothing for Count ≤ 0. Under efmIPP a failing size query, planning or
    // transform raises Exception "ippsDFTGetSize_R_64f returned error %d",
    // "ippsDFTInit_R_64f returned error %d" or "ippsDFTFwd_RToCCS_64f returned error %d" with
    // the layer's status, drops the plan and leaves the output undefined. Any method other
    // than the two raises "TFourierTransformer unknown/unsupported method".
    void Execute();

private:
    void FreePlan() noexcept;
    void ChooseInternalMethod() noexcept;

    const double *FSrcReal = nullptr;
    TComplexDouble *FDestComplex = nullptr;
    std::int32_t FCount = 0;
    TFourierMethod FFourierMethod = TFourierMethod::efmIPP;
    TInternalFourierMethod FInternalMethod = TInternalFourierMethod::ifmNone;
    TPFAPlan FPFAPlan;
    // The layer's plan for FCount and the two arrays; empty when not planned.
    TRealDftPlan FPlan;
};

} // namespace kelvara
