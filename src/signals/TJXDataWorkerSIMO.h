#pragma once

#include "signals/TJXDataWorkerIO.h"

namespace kelvara {

// A worker with one input and any number of results, counted per call. It neither takes
// nested input apart nor keeps stream state: the work reads the input's flags itself.
class TJXDataWorkerSIMO : public TJXDataInterfaced<TJXDataWorkerIO, IJXDataWorkerSIMO>
{
public:
    TJXDataWorkerSIMO() noexcept;

    // Every slot that is not nil is nil when the work starts, and again, the exception passed
    // on, when a hook raises. The hooks run only for an input.
    void Process(IJXData *input, std::span<const PIJXData> outputs) override;

    // Whether the class offers an empty result; processing blocks ask before they call
    // GetEmptyResult.
    virtual bool HasEmptyResult();
    // The result of output nOutputIndex that stands for the absence of data. Raises
    // EAbstractError unless the class offers one.
    virtual TComPtr<IJXData> GetEmptyResult(std::int32_t nOutputIndex);
};

// Names the many-output worker class a processing block makes (see NewWorker).
using TJXDataWorkerSIMOClass = TComPtr<TJXDataWorkerSIMO> (*)();

} // namespace kelvara
