/*
 * Computes the forward DFT of a real array by one of two routes: a plan from the vector layer, or
 * the program's own radix-2, mixed-radix or direct routines. The setters only store values and
 * discard what the change makes stale; Prepare rebuilds it on demand and Execute calls Prepare
 * itself. The layer's plan depends on length, both arrays and method, while the internal routine
 * depends on length and method alone, so swapping buffers keeps that choice.
 */
#include "processing/workers/TFourierTransformer.h"

#include "platform/rtl/Exception.h"
#include "processing/workers/SpectrumRoutines.h"

#include <string>
#include <string_view>

namespace kelvara {
namespace {

[[noreturn]] void RaiseStatus(std::string_view call, int status)
{
    throw Exception(std::string(call) + " returned error " + std::to_string(status));
}

// Inclusive limit for radix 2: 0x100000 is 1048576 points, so 2097152, though a power of two, goes
// on to the mixed-radix attempt.
constexpr std::int32_t LargestPowerOfTwoLength = 0x100000;

} // namespace

// The transformer lives on the stack, so its plan is released on return or when Execute throws. It
// runs with the default method, so destComplex needs count / 2 + 1 values.
void TFourierTransformer::Perform(const double *srcReal,
                                  TComplexDouble *destComplex,
                                  std::int32_t count)
{
    TFourierTransformer transformer;
    transformer.SetSrcReal(srcReal);
    transformer.SetDestComplex(destComplex);
    transformer.SetCount(count);
    transformer.Execute();
}

void TFourierTransformer::SetSrcReal(const double *value) noexcept
{
    if (value != FSrcReal) {
        FSrcReal = value;
        FreePlan();
    }
}

void TFourierTransformer::SetDestComplex(TComplexDouble *value) noexcept
{
    if (value != FDestComplex) {
        FDestComplex = value;
        FreePlan();
    }
}

// The internal choice is reset with the plan because FPFAPlan was built for the old length;
// ifmNone makes the next Prepare choose again.
void TFourierTransformer::SetCount(std::int32_t value) noexcept
{
    if (value != FCount) {
        FCount = value;
        FInternalMethod = TInternalFourierMethod::ifmNone;
        FreePlan();
    }
}

void TFourierTransformer::SetFourierMethod(TFourierMethod value) noexcept
{
    if (value == FFourierMethod || value == TFourierMethod::efmFFTW) {
        return;
    }
    FFourierMethod = value;
    FreePlan();
    FInternalMethod = TInternalFourierMethod::ifmNone;
}

// With FCount 7 the results are 7, 5 and 4 in the order of the cases; with 8 they are 8, 5 and 5.
std::int32_t TFourierTransformer::GetDestComplexLengthMinimum() const
{
    switch (FFourierMethod) {
    case TFourierMethod::efmInternal:
        return FCount;
    case TFourierMethod::efmFFTW:
        return (FCount + 1) / 2 + 1;
    case TFourierMethod::efmIPP:
        return FCount / 2 + 1;
    }
    throw Exception(std::string_view("TFourierTransformer unknown method"));
}

void TFourierTransformer::FreePlan() noexcept
{
    FPlan = TRealDftPlan();
}

void TFourierTransformer::ChooseInternalMethod() noexcept
{
    const std::int32_t n = FCount;
    // A power of two has a single set bit, so n & (n - 1) clears it to 0: 1024 & 1023 is 0, but 12
    // & 11 is 8. Zero would pass too, which Prepare rules out by returning early for counts up to
    // 0.
    if (n <= LargestPowerOfTwoLength && (n & (n - 1)) == 0) {
        FInternalMethod = TInternalFourierMethod::ifmPowersOfTwo;
    } else if (PFAPlanInit(n, FPFAPlan)) {
        FInternalMethod = TInternalFourierMethod::ifmPFA;
    } else {
        FInternalMethod = TInternalFourierMethod::ifmDFT;
    }
}

void TFourierTransformer::Prepare()
{
    if (FCount <= 0) {
        return;
    }
    if (FFourierMethod == TFourierMethod::efmInternal) {
        if (FInternalMethod == TInternalFourierMethod::ifmNone) {
            ChooseInternalMethod();
        }
        return;
    }
    // A plan that is still held matches the current settings, since each setter that changes one
    // drops it.
    if (FFourierMethod != TFourierMethod::efmIPP || FPlan) {
        return;
    }
    // The layer's plans need no buffers of the caller's: the size query stays for its
    // status, and the plan comes from the layer's cache (made by its planner when new).
    TRealDftSizes sizes;
    if (const int status = RealDftGetSize(FCount, sizes); status != RealDftOk) {
        RaiseStatus("ippsDFTGetSize_R_64f", status);
    }
    FPlan = PrepareRealDft(FCount, FSrcReal, reinterpret_cast<const double *>(FDestComplex));
    if (!FPlan) {
        // An empty plan carries no status, so one is derived here: a missing array is reported as
        // such, anything else as no plan.
        RaiseStatus("ippsDFTInit_R_64f",
                    FSrcReal && FDestComplex ? RealDftNoPlan : RealDftNullArray);
    }
}

void TFourierTransformer::Execute()
{
    if (FCount <= 0) {
        return;
    }
    switch (FFourierMethod) {
    case TFourierMethod::efmInternal:
        Prepare();
        switch (FInternalMethod) {
        case TInternalFourierMethod::ifmPowersOfTwo:
            // The samples are widened into the output first, and the following steps then work in
            // place there. The radix-2 pass expects bit-reversed order, so BitReverse has to come
            // before it.
            RealToComplex(FSrcReal, FDestComplex, FCount);
            BitReverse(FDestComplex, FCount);
            FFTRadix2(FDestComplex, FCount);
            break;
        case TInternalFourierMethod::ifmPFA:
            RealToComplex(FSrcReal, FDestComplex, FCount);
            PFAExecute(FDestComplex, FDestComplex, FCount, FPFAPlan);
            break;
        case TInternalFourierMethod::ifmDFT:
        // Prepare has already replaced ifmNone by this point; the label shares the direct DFT,
        // which works for any length.
        case TInternalFourierMethod::ifmNone:
            DFTReal(FSrcReal, FDestComplex, FCount);
            break;
        }
        return;
    case TFourierMethod::efmIPP: {
        Prepare();
        // In place the layer's plan works within the caller's DestComplexLengthMinimum
        // values, so no temporary output area is needed.
        const int status =
            RealDftForward(FPlan, FSrcReal, reinterpret_cast<double *>(FDestComplex));
        if (status != RealDftOk) {
            // Dropping the plan before raising makes a later Execute plan afresh instead of
            // reusing the one that failed.
            FreePlan();
            RaiseStatus("ippsDFTFwd_RToCCS_64f", status);
        }
        return;
    }
    case TFourierMethod::efmFFTW:
        break;
    }
    throw Exception(std::string_view("TFourierTransformer unknown/unsupported method"));
}

} // namespace kelvara
