#pragma once

#include "signals/TJXDataWorkerMIO.h"

#include <span>

namespace kelvara {

// A worker with several inputs and several results, both counted per call. It does not take
// nested input apart; with FSyncInputs the work sees the synchronised inputs.
class TJXDataWorkerMIMO : public TJXDataInterfaced<TJXDataWorkerMIO, IJXDataWorkerMIMO>
{
public:
    // Every slot that is not nil is nil when the work starts, stays nil when synchronising
    // gives nothing (no hook runs then), and is nil again, the exception passed on, after any
    // exception.
    void Process(std::span<const TComPtr<IJXData>> inputs,
                 std::span<const PIJXData> outputs) override;

    // Whether the class offers an empty result; processing blocks ask before they call
    // GetEmptyResult.
    virtual bool HasEmptyResult();
    // The result of output nOutputIndex that stands for the absence of data. Raises
    // EAbstractError unless the class offers one.
    virtual TComPtr<IJXData> GetEmptyResult(std::int32_t nOutputIndex);
};

} // namespace kelvara
