#pragma once

#include "signals/IJXDataIterator.h"
#include "signals/TJXDataWorkerMIO.h"

#include <span>
#include <vector>

namespace kelvara {

// What nested mode keeps for one input.
struct TNestedCacheItem
{
    TComPtr<IJXData> Data;
    // Spare room kept beside Data by the joining routine.
    TComPtr<IJXData> DataCapacity;
    // Walks the leaves of Data; stays from call to call.
    TComPtr<IJXDataIterator> DataIterator;
};

// A worker with several inputs, counted per call, and one result. Unless the work handles
// nesting itself, nested inputs are taken apart: the work then runs once per pass over the
// leaves of all inputs together (leaf k of every input, nil for an input with fewer leaves),
// and the results of the passes are joined while each continues the stream of the one
// before. Once it has seen nested input the worker stays in this mode; plain inputs are then
// a single pass.
class TJXDataWorkerMISO : public TJXDataInterfaced<TJXDataWorkerMIO, IJXDataWorkerMISO>
{
public:
    TJXDataWorkerMISO() noexcept;

    // result is nil when every input is nil (or there is none; no hook runs then), and nil,
    // the exception passed on, after any exception (also when passes before it gave results).
    void Process(TComPtr<IJXData> &result, std::span<const TComPtr<IJXData>> inputs) override;
    // One plain run on inputs as they are: no work and a nil result when every input is nil
    // or synchronising gives nothing. Stream state is the work's business: it reads the
    // flags itself.
    void ProcessInputs(TComPtr<IJXData> &result, std::span<const TComPtr<IJXData>> inputs);

    // Whether the class offers an empty result; processing blocks ask before they call
    // GetEmptyResult.
    virtual bool HasEmptyResult();
    // The result that stands for the absence of data. Raises EAbstractError unless the class
    // offers one.
    virtual TComPtr<IJXData> GetEmptyResult();

protected:
    std::vector<TNestedCacheItem> FNestedCache;

private:
    void ProcessNested(TComPtr<IJXData> &result, std::span<const TComPtr<IJXData>> inputs);
    void ReleaseNestedData() noexcept;
};

// Names the multi-input worker class a processing block makes (see NewWorker).
using TJXDataWorkerMISOClass = TComPtr<TJXDataWorkerMISO> (*)();

} // namespace kelvara
