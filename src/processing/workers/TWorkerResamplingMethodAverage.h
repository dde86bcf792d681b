#pragma once

#include "processing/workers/TWorkerResamplingMethodLinear.h"

namespace kelvara {

// Averaging resampling: when it lowers the rate (R < 1), each output is the mean of the
// shown input values over the time its sample covers. Output m covers the input positions
// [m / R, (m + 1) / R) and input sample j covers [j, j + 1); a sample cut by a span boundary
// gives each side its share. From R = 1 up it interpolates exactly as the linear method.
//
// Over index data the input is a step function (a sample's value holds up to the next
// sample's index) and each output is its integral over the span. The output types are the
// linear method's; a Float32 output rounds its running sum after every addition. A span cut
// by the end of a block is finished in the next block of the stream through the carried
// partial sum. The first output of a block that starts a stream is the first whole span at
// or after its first sample: earlier samples belong to a span the block does not cover.
class TWorkerResamplingMethodAverage : public TWorkerResamplingMethodLinear
{
public:
    KELVARA_CLASS_GUID("{158659B3-08F9-4236-8AE2-9D19569EE450}")

protected:
    TKernel FindKernel(TJXVarType aInputType, TJXVarType aOutputType, int nIndexBits) override;
};

} // namespace kelvara
