#pragma once

#include "processing/workers/TCustomWorkerResamplingMethod.h"

#include <cstdint>

namespace kelvara {

// What a linear (or averaging) method carries from one block of a stream into the next.
struct TWorkerResamplingMethodLinearCache
{
    bool bValid = false;
    // The element type of the input that left the carried sample.
    TJXVarType LastElementType = vtUndefined;
    // The shown value (value * gain + offset) of the last input sample of the previous block.
    double dLastInputValue = 0;
    // Its stored root index (index data only).
    std::int64_t nLastInputBaseIndex = 0;
    // The partial sum of an output span that the block's end cut (averaging only).
    double dAccumulated = 0;
};

// Linear resampling: each output is interpolated between the two input samples around its
// position, all arithmetic in double precision. The output holds shown values: Float32 for
// 8- and 16-bit integers and Float32 input, Float64 for the other numbers; UInt64 and
// non-numeric elements give no output. The last sample of a block is carried, so the outputs
// between two blocks of a stream are interpolated without a seam; outputs after a block's
// last sample wait for the next block. Once a block of a stream came as Float64, the rest of
// the stream stays Float64.
class TWorkerResamplingMethodLinear : public TCustomWorkerResamplingMethod
{
public:
    KELVARA_CLASS_GUID("{C2448324-AA65-428B-A778-CF9F358F6663}")

    // input resized by ratio (see TCustomWorkerResamplingMethod::PerformWith).
    static TComPtr<IJXData> Perform(IJXData *input, double ratio) noexcept
    {
        return PerformWith<TWorkerResamplingMethodLinear>(input, ratio);
    }

    void InvalidateCache() override;

protected:
    TJXVarType GetOutputElementType(TJXVarType aInputType, double aGain, double aOffset) override;
    std::int64_t ResampleArray(IArrayNew *aInput,
                               IJXData *aIndexBase,
                               IArrayNew *aOutput,
                               void *aOutputData,
                               double &aGain,
                               double &aOffset) override;

public:
    // Everything a kernel is given.
    struct TKernelArgs
    {
        const void *In;
        const void *Indices; // stored root indices aligned to In; nil on a regular axis
        std::int64_t nInLow;
        std::int64_t nCount;
        void *Out;
        std::int64_t nOutLow;
        std::int64_t nOutLength;
        double Ratio;
        double Gain;
        double Offset;
        TWorkerResamplingMethodLinearCache *Cache;
        // Where a kernel that keeps the extremes of what it wrote puts them; may be nil.
        TWrittenExtremes *Extremes;
    };
    // The kernel for the input and output element types and the index width (0 for a regular
    // axis, 32 or 64); nil where there is none. A derived method runs its own kernels through
    // the same dispatch.
    using TKernel = std::int64_t (*)(const TKernelArgs &args);

protected:
    virtual TKernel FindKernel(TJXVarType aInputType, TJXVarType aOutputType, int nIndexBits);
    // Runs the kernel FindKernel gives for the arrays, as ResampleArray does.
    std::int64_t RunKernel(IArrayNew *aInput,
                           IJXData *aIndexBase,
                           IArrayNew *aOutput,
                           void *aOutputData,
                           double &aGain,
                           double &aOffset);

    TWorkerResamplingMethodLinearCache FCache;
};

} // namespace kelvara
