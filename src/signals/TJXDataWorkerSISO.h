#pragma once

#include "signals/TJXDataWorkerIO.h"

namespace kelvara {

class IRecordInfo;

// A worker with one input and one result: the common kind (measurements, resampling,
// filters, decoders). Process takes nested input apart unless the work handles nesting
// itself, and drives the stream state from the flags of the input: InvalidateCache before a
// block that does not continue a stream and after a block that ends one.
class TJXDataWorkerSISO : public TJXDataInterfaced<TJXDataWorkerIO, IJXDataWorkerSISO>
{
public:
    TJXDataWorkerSISO() noexcept;

    // result is nil when the work starts, and nil, the exception passed on, after any
    // exception. A nil input gives a nil result without work unless FWorkHandlesEmptyInput.
    // Nested input (elements of type vtIJXData, also under a scaled view) gives nested data
    // of the input's kind with one result per element, each element scaled by the view and
    // processed in a call of its own; with FPackNested that result is flattened.
    void Process(TComPtr<IJXData> &result, IJXData *input) override;

    // Whether the class offers an empty result; processing blocks ask before they call
    // GetEmptyResult.
    virtual bool HasEmptyResult();
    // The result that stands for the absence of data. Raises EAbstractError unless the class
    // offers one.
    virtual TComPtr<IJXData> GetEmptyResult();

protected:
    // Flatten a nested result into one data object of FPackElementType (records of
    // FPackRecordInfo for vtRecord), its base joined from the elements' bases.
    bool FPackNested = false;
    TJXVarType FPackElementType = vtUndefined;
    // Not counted; the record description outlives the worker.
    IRecordInfo *FPackRecordInfo = nullptr;
    // Run the work for a nil input too; the stream state stays as it is then.
    bool FWorkHandlesEmptyInput = false;

private:
    TComPtr<IJXData> ProcessNested(IJXData *input);
};

// Names the single-input worker class a processing block makes (see NewWorker).
using TJXDataWorkerSISOClass = TComPtr<TJXDataWorkerSISO> (*)();

} // namespace kelvara
