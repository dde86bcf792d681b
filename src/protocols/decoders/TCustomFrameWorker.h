#pragma once

#include "signals/TJXDataWorkerSISO.h"

#include <cstdint>

namespace kelvara {

class IArrayNew;

// What the frame stages of a bus decoder share. The input is one frame of Boolean words
// (vtBool16) or an array of frames (vtIJXArray); the stage makes the array of its result,
// which goes out over the input's base with its flags and time stamp, outside a stream not
// continuing one. No input gives no result; other element types and input without an array
// raise EJXDUnsupportedInputDataType. A stage numbers its results on across the blocks of a
// stream from FLastHigh, which InvalidateCache forgets. One thread at a time, as every
// worker.
class TCustomFrameWorker : public TJXDataWorkerSISO
{
public:
    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }

protected:
    // The array of the result for the input's array: one frame, or frames when bFrameArray.
    // bEnds: the block ends its stream.
    virtual TComPtr<IArrayNew> FramesResult(IArrayNew *array, bool bFrameArray, bool bEnds) = 0;
    void DoWork() final;

    // The high index of the last numbered result of the running stream; -1 before one.
    std::int64_t FLastHigh = -1;
};

} // namespace kelvara
