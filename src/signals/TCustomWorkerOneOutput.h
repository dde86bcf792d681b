#pragma once

#include "signals/TCustomWorkerIO.h"

namespace kelvara {

// What the worker blocks with one output share, over their worker's class TWorker: the
// worker made from the class a derived block names (none: no worker), the output of the
// class it names (none: the default), and the worker's empty result for that output.
template <class TWorker>
class TCustomWorkerOneOutput : public TCustomWorkerIO
{
public:
    using TWorkerClass = TComPtr<TWorker> (*)();

    explicit TCustomWorkerOneOutput(TWorkerClass aWorkerClass,
                                    TJXDataOutputClass aOutputClass = nullptr,
                                    IInterface *controller = nullptr)
        : TCustomWorkerIO(aOutputClass, controller)
        , FWorkerClass(aWorkerClass)
    {
        if (FWorkerClass) {
            FWorker = FWorkerClass();
        }
    }

protected:
    void CreateSubObjects() override
    {
        TCustomWorkerIO::CreateSubObjects();
        (void)AddOutputOfClass(FOutputClass, -1);
    }
    void OutputEmptyResults() override
    {
        if (FWorker && FWorker->HasEmptyResult()) {
            SetOutputData(0, FWorker->GetEmptyResult().Get());
        }
    }
    TJXDataWorker *WorkerObject() const noexcept override { return FWorker.Get(); }

    TWorkerClass FWorkerClass;
    TComPtr<TWorker> FWorker;
};

} // namespace kelvara
