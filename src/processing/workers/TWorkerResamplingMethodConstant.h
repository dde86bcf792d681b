#pragma once

#include "processing/workers/TCustomWorkerResamplingMethod.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvara {

// The value a sample-and-hold method carries from the last indexed block of a stream into the
// next: the element's bytes in LastElementType, taken under the scaling dLastGain, dLastOffset
// (shown value = value * gain + offset).
struct TWorkerResamplingMethodConstantCache
{
    bool bValid = false;
    TJXVarType LastElementType = vtUndefined;
    double dLastGain = 1;
    double dLastOffset = 0;
    std::vector<std::byte> LastValue;
    // Keeps a carried reference (interface and record elements) alive between blocks.
    TComPtr<IArrayNew> LastElementOwner;
};

// Sample-and-hold resampling: output m takes the input sample with the largest index not
// above m / R. Elements are copied as they are stored, so the output keeps the input's
// element type and scaling; up-sampling fills runs of equal values per input sample. Over
// index data (samples at chosen root indices, for example change points) the last sample of
// a block is held into the next block of a stream, up to the end of the block's section.
//
// When a later block of a stream comes in another representation (type, gain or offset), the
// carried value is re-expressed in it: floating-point input takes it as a shown value,
// integer input keeps an integer type when the value is a whole number there (widening the
// type when it must), else floating point. Such a block is written in the output type:
// floating-point output as shown values, integers as raw values of the block's scaling.
class TWorkerResamplingMethodConstant : public TCustomWorkerResamplingMethod
{
public:
    KELVARA_CLASS_GUID("{FF1289AA-6E46-4F2C-BD80-CD1084320E16}")

    ~TWorkerResamplingMethodConstant() override;

    // input resized by ratio (see TCustomWorkerResamplingMethod::PerformWith).
    static TComPtr<IJXData> Perform(IJXData *input, double ratio) noexcept
    {
        return PerformWith<TWorkerResamplingMethodConstant>(input, ratio);
    }

    void InvalidateCache() override;

    const TWorkerResamplingMethodConstantCache &Cache() const noexcept { return FCache; }

protected:
    TJXVarType GetOutputElementType(TJXVarType aInputType, double aGain, double aOffset) override;
    std::int64_t ResampleArray(IArrayNew *aInput,
                               IJXData *aIndexBase,
                               IArrayNew *aOutput,
                               void *aOutputData,
                               double &aGain,
                               double &aOffset) override;

private:
    std::int64_t ResampleIndexed(
        IArrayNew *aInput, IJXData *aIndexBase, IArrayNew *aOutput, double &aGain, double &aOffset);

    TWorkerResamplingMethodConstantCache FCache;
};

} // namespace kelvara
